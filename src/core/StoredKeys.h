#pragma once
// Every key of the persistent store: the fixed keys with their type and
// first-run value, and the builders of the keys made from mode keys and level
// numbers. Game code names keys through this file only.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Store.h"
#include "Time.h"

namespace brunthe {

namespace keys {
inline constexpr const char* FirstTimePlayGame = "FirstTimePlayGame";
inline constexpr const char* ToLevel = "ToLevel";
inline constexpr const char* COIN = "COIN";
inline constexpr const char* TOTALSTAR = "TOTALSTAR";
inline constexpr const char* MUSIC = "MUSIC";
inline constexpr const char* SOUND = "SOUND";
inline constexpr const char* VIBRATION = "VIBRATION";
inline constexpr const char* GAMESPEED = "GAMESPEED";  // float
inline constexpr const char* LANGUAGE = "LANGUAGE";    // "zh", "en", "vi"; none: the system's locale
inline constexpr const char* JOY_LEFT = "JOY_LEFT";
inline constexpr const char* NEVERSHOWAGAIN = "NEVERSHOWAGAIN";
inline constexpr const char* BOOSTER_HEALTH = "BOOSTER_HEALTH";
inline constexpr const char* BOOSTER_STRENGH = "BOOSTER_STRENGH";  // spelled so in every store
inline constexpr const char* BOOSTER_KILL = "BOOSTER_KILL";
inline constexpr const char* DAYLATE = "DAYLATE";
inline constexpr const char* MONTHLATE = "MONTHLATE";
inline constexpr const char* DAYCOUNT = "DAYCOUNT";
inline constexpr const char* WATCHADNUM = "WATCHADNUM";
inline constexpr const char* WATCHVIDEO = "WATCHVIDEO";
inline constexpr const char* COUNTVIDEO = "COUNTVIDEO";
// The day the lucky draw's last draw was taken (YYYYMMDD); the draw stays
// spent until another day.
inline constexpr const char* LUCKYSPENT = "LUCKYSPENT";
inline constexpr const char* MODE_CONTINUE = "MODE_CONTINUE";  // text
inline constexpr const char* LEVEL_CONTINUE = "LEVEL_CONTINUE";
inline constexpr const char* BESTKILL = "BESTKILL";
inline constexpr const char* Classic1 = "Classic1";
inline constexpr const char* Classicunlocked = "Classicunlocked";
// The board server's address, "http://HOST:PORT" (text); absent or empty: the
// embedded boards. The --boards flag wins over it.
inline constexpr const char* BOARDS_ADDRESS = "BOARDS_ADDRESS";

// Options beyond the original set, under keys of their own (never written
// at first run, so a missing key means off).
inline constexpr const char* OPT_COLORSAFE = "OPT_COLORSAFE";  // colour-blind-safe side palette
inline constexpr const char* OPT_LESSFLASH = "OPT_LESSFLASH";  // reduced flashing
// The camera's shake on blows, on by default: the key holds 1 when the player
// switched it off (its toggle shows the key inverted).
inline constexpr const char* OPT_NOSHAKE = "OPT_NOSHAKE";
// The mode open from the first run.
inline constexpr const char* FirstModeKey = "Classic";
}  // namespace keys

enum class KeyKind { Int, Float, Text };

// How a key's first-run value is made.
enum class FirstRun {
    NotWritten,  // the first run leaves it absent (reads 0 / 0.0 / "")
    Fixed,       // `value`
    Coins,       // 100, or 99999 with the showcase switch
    DayOfMonth,  // local date's day at first run
    Month,       // local date's month at first run
};

struct StoredKey {
    const char* name;
    KeyKind kind;
    FirstRun firstRun;
    double value;  // the Fixed value (ints and floats)
};

// All fixed keys, in the order of the key table.
const std::vector<StoredKey>& storedKeyTable();
// The entry of a fixed key, or nullptr.
const StoredKey* findStoredKey(std::string_view name);
// The value the first run writes for `k` (only for keys that are written).
Store::Value firstRunValue(const StoredKey& k, bool isSucai, LocalDate today);
// The keys the first run writes: every store the game has run on holds them
// (what the store is opened with as its complete keys).
std::set<std::string> firstRunKeys();

inline constexpr int kSucaiCoins = 99999;
inline constexpr int kFirstRunCoins = 100;

// ---- keys built at run time (plain concatenation, decimal level numbers)
std::string levelKey(const std::string& modeKey, int level);           // "Classic1"
std::string modeUnlockedKey(const std::string& modeKey);               // "Classicunlocked"
// mission 'A', 'B' or 'C': "Classic1MissionA"
std::string missionKey(const std::string& modeKey, int level, char mission);
// The daily panel's day texts are the keys themselves.
std::string dailyDayKey(const std::string& dayText);

// A flag is on exactly when its stored int is 1.
bool flagOn(const std::string& key);

}  // namespace brunthe
