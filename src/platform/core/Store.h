#pragma once
// The persistent key-value store: ints, floats and texts in memory, made durable
// together by save(). A missing key reads 0, 0.0 or the empty text.
//
// Backed by one SQLite file, prefs.db, in the data folder:
//   prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)   kind: 'int' | 'float' | 'text'
// Tools outside the game read that file, so its shape stays.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>

namespace brunthe {

class Store {
public:
    using Value = std::variant<int, float, std::string>;

    // Opens (or creates) <dataDir>/prefs.db and loads every row. A file that is
    // not a database or is damaged is moved aside (never overwritten), logged,
    // and the last good copy is used when one is trusted, else the store starts empty.
    // `completeKeys` are the keys every store the game has run on holds (its
    // first-run keys): a store that lacks one of them, or holds no keys, or is
    // missing, empty or has no prefs table, is restored from a trusted copy the
    // same way (first-run defaults never win over kept progress). A copy is
    // trusted when it passes the full integrity check and holds keys, every
    // complete key among them; a sound copy that is not trusted but holds keys
    // the store lacks is moved aside before a save could replace it. A row whose
    // value cannot be read (a float beyond a float's range, infinite or missing,
    // a row of an unknown kind) is refused and logged: its key reads as missing.
    // A store that can be read but not written is loaded as it is, logged once,
    // and save() then returns false without more lines.
    // An empty dataDir gives a store that lives in memory only (unit tests).
    static void open(const std::string& dataDir, const std::set<std::string>& completeKeys = {});
    // A store in memory that starts holding `contents`, as saved (a replay's
    // store: the recorded run's, and nothing reaches the disk).
    static void openInMemory(const std::map<std::string, Value>& contents);
    static void close();
    static bool isOpen();

    static int getInt(const std::string& key);
    static float getFloat(const std::string& key);
    static std::string getString(const std::string& key);
    static void setInt(const std::string& key, int value);
    static void setFloat(const std::string& key, float value);
    static void setString(const std::string& key, const std::string& value);
    static bool hasKey(const std::string& key);
    static void deleteKey(const std::string& key);
    static void deleteAll();

    // Makes every earlier write durable in one transaction. Returns false (and
    // logs) when the disk refused; the writes stay in memory for the next save.
    static bool save();

    // What is in memory, with what the next save would write, taken and put
    // back as it was (a replayed match must not leave its writes behind).
    struct Memory {
        std::map<std::string, Value> values;
        std::set<std::string> dirty, deleted;
        bool clearAll = false;
    };
    static Memory memory();
    static void restoreMemory(const Memory& m);
    // While held, save() writes nothing and says nothing (true): a replayed
    // match's saves never reach the disk.
    static void holdSaves(bool held);

    // Everything in memory, for the runner's summary and for tests.
    static const std::map<std::string, Value>& all();
    static std::string path();

    // A float as the double of its shortest decimal text (0.6f -> 0.6): how the
    // file and reports show floats, so outside readers see the value written.
    static double decimal(float f);

    // Test hook: called at each stage of a save (see SaveStage) so a test can
    // kill the process at that exact point. Empty by default.
    enum class SaveStage { Begun, HalfWritten, BeforeCommit, Committed, BackupHalfWritten };
    using SaveHook = std::function<void(SaveStage)>;
    static void setSaveHook(SaveHook hook);
};

} // namespace brunthe
