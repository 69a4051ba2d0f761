/*
 * Keeps the fixed store keys in one table and derives from it which keys a first run writes and
 * what each receives. firstRunKeys collects the rows not marked NotWritten, while firstRunValue
 * turns a row into a typed value from the switch and date passed in. The later functions build key
 * names by concatenation without touching the store; flagOn reads it.
 */
#include "StoredKeys.h"

namespace brunthe {

const std::vector<StoredKey>& storedKeyTable() {
    using K = KeyKind;
    using F = FirstRun;
    // Built on the first call and kept until the program ends, so the row pointers findStoredKey
    // returns stay valid. The 0 in the COIN, DAYLATE and MONTHLATE rows is not used: their rule
    // supplies the number.
    static const std::vector<StoredKey> table = {
        {keys::FirstTimePlayGame, K::Int, F::Fixed, 1},
        {keys::ToLevel, K::Int, F::NotWritten, 0},
        {keys::COIN, K::Int, F::Coins, 0},
        {keys::TOTALSTAR, K::Int, F::NotWritten, 0},
        {keys::MUSIC, K::Int, F::Fixed, 1},
        {keys::SOUND, K::Int, F::Fixed, 1},
        {keys::VIBRATION, K::Int, F::Fixed, 0},
        {keys::GAMESPEED, K::Float, F::Fixed, 0.6},
        {keys::JOY_LEFT, K::Int, F::NotWritten, 0},
        {keys::NEVERSHOWAGAIN, K::Int, F::NotWritten, 0},
        {keys::BOOSTER_HEALTH, K::Int, F::Fixed, 1},
        {keys::BOOSTER_STRENGH, K::Int, F::Fixed, 1},
        {keys::BOOSTER_KILL, K::Int, F::Fixed, 1},
        {keys::DAYLATE, K::Int, F::DayOfMonth, 0},
        {keys::MONTHLATE, K::Int, F::Month, 0},
        {keys::DAYCOUNT, K::Int, F::Fixed, 1},
        {keys::WATCHADNUM, K::Int, F::Fixed, 5},
        {keys::WATCHVIDEO, K::Int, F::NotWritten, 0},
        {keys::COUNTVIDEO, K::Int, F::NotWritten, 0},
        {keys::LUCKYSPENT, K::Int, F::NotWritten, 0},
        {keys::MODE_CONTINUE, K::Text, F::NotWritten, 0},
        {keys::LEVEL_CONTINUE, K::Int, F::NotWritten, 0},
        {keys::BESTKILL, K::Int, F::NotWritten, 0},
        {keys::Classic1, K::Int, F::Fixed, 4},
        {keys::Classicunlocked, K::Int, F::Fixed, 1},
        {keys::BOARDS_ADDRESS, K::Text, F::NotWritten, 0},
        {keys::OPT_COLORSAFE, K::Int, F::NotWritten, 0},
        {keys::OPT_LESSFLASH, K::Int, F::NotWritten, 0},
        {keys::OPT_NOSHAKE, K::Int, F::NotWritten, 0},
    };
    return table;
}

const StoredKey* findStoredKey(std::string_view name) {
    for (const auto& k : storedKeyTable())
        if (name == k.name) return &k;
    return nullptr;
}

Store::Value firstRunValue(const StoredKey& k, bool isSucai, LocalDate today) {
    int i = 0;
    switch (k.firstRun) {
        case FirstRun::NotWritten:
        case FirstRun::Fixed: i = static_cast<int>(k.value); break;
        case FirstRun::Coins: i = isSucai ? kSucaiCoins : kFirstRunCoins; break;
        case FirstRun::DayOfMonth: i = today.day; break;
        case FirstRun::Month: i = today.month; break;
    }
    switch (k.kind) {
        // Taken from the row itself, since i has lost the fraction: GAMESPEED's 0.6 would become
        // 0.
        case KeyKind::Float: return static_cast<float>(k.value);
        case KeyKind::Text: return std::string();
        case KeyKind::Int: break;
    }
    return i;
}

std::set<std::string> firstRunKeys() {
    std::set<std::string> out;
    for (const auto& k : storedKeyTable())
        if (k.firstRun != FirstRun::NotWritten) out.insert(k.name);
    return out;
}

// Mode "Classic" with level 1 gives "Classic1", the same entry as the fixed row, so a changed
// format would separate the two.
std::string levelKey(const std::string& modeKey, int level) { return modeKey + std::to_string(level); }

std::string modeUnlockedKey(const std::string& modeKey) { return modeKey + "unlocked"; }

std::string missionKey(const std::string& modeKey, int level, char mission) {
    return levelKey(modeKey, level) + "Mission" + mission;
}

std::string dailyDayKey(const std::string& dayText) { return dayText; }

// An absent key reads 0 and so counts as off.
bool flagOn(const std::string& key) { return Store::getInt(key) == 1; }

}  // namespace brunthe
