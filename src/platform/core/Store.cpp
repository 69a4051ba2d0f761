#include "Store.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "Events.h"
#include "Files.h"
#include "Log.h"
#include "StoreFile.h"

// On disk: <data>/prefs.db, in WAL mode. A save is one transaction, so a process
// killed at any point leaves the previous save or the new one.
//
// The last good copy: <data>/prefs.db.bak, refreshed through SQLite's online
// backup after every open that passed the integrity check and after every
// successful save. The backup writes into the copy inside a transaction of its
// own (rollback journal), so a kill while copying leaves the previous copy,
// which SQLite restores when the copy is next opened. The copy is written
// without fsync: a kill cannot hurt it (the page cache survives the process),
// and a power loss that did is healed at the next open, which rewrites the copy
// from a sound prefs.db; that keeps a save near 0.5 ms. When prefs.db turns out
// damaged at open, it (and its -wal) is moved aside under a name that is never
// reused, and the store is rebuilt from the copy, again through the backup API,
// never by copying bytes (a byte copy would skip a pending rollback of the copy).
// The copy is trusted only when it passes the full integrity check and holds the
// keys every played store holds; a store lacking one of them is restored from a
// trusted copy, as it would otherwise be taken for a first run whose save
// replaces the copy.

namespace fs = std::filesystem;

namespace brunthe {

using namespace storefile;

namespace {

struct State {
    bool open = false;
    bool memoryOnly = false;  // no data folder: nothing goes to disk
    std::string dir;
    std::string path;
    sqlite3* db = nullptr;
    std::set<std::string> complete;  // the keys every played store holds (open's completeKeys)
    std::map<std::string, Store::Value> values;
    std::set<std::string> dirty;    // written since the last save
    std::set<std::string> deleted;  // deleted since the last save
    bool clearAll = false;          // deleteAll() since the last save
    bool warnedClosed = false;
    bool readOnly = false;      // loaded, but the disk refuses writes: saves are refused quietly
    bool warnedUnsaved = false;  // the one message that saves cannot happen was given
    bool held = false;           // holdSaves()
    Store::SaveHook hook;
};

State& st() {
    static State s;
    return s;
}

void hook(Store::SaveStage stage) {
    if (st().hook) st().hook(stage);
}

// Copies the whole database `from` into the file `toPath` (replacing its
// content inside one transaction of the destination).
bool backupInto(sqlite3* from, const std::string& toPath, bool withHook, std::string& why) {
    sqlite3* to = nullptr;
    int rc = sqlite3_open_v2(toPath.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = exec(to, "PRAGMA synchronous=OFF");
    if (rc != SQLITE_OK) {
        why = errText(to, rc);
        closeDb(to);
        return false;
    }
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        why = errText(to, sqlite3_errcode(to));
        closeDb(to);
        return false;
    }
    if (withHook) {
        rc = sqlite3_backup_step(b, 1);
        if (rc == SQLITE_OK) hook(Store::SaveStage::BackupHalfWritten);
    }
    if (!withHook || rc == SQLITE_OK) rc = sqlite3_backup_step(b, -1);
    int fin = sqlite3_backup_finish(b);
    bool ok = (rc == SQLITE_DONE && fin == SQLITE_OK);
    if (!ok) why = errText(to, rc == SQLITE_DONE ? fin : rc);
    closeDb(to);
    return ok;
}

std::string bakPath() { return st().path + ".bak"; }

void refreshBackup(bool withHook) {
    std::string why;
    if (!backupInto(st().db, bakPath(), withHook, why))
        Log::warning("store: could not refresh the last good copy " + bakPath() + ": " + why);
}


// Opens the last good copy, or nullptr when there is none or it is unusable (a
// damaged one is moved aside and logged). Opening it also rolls back a copy
// that was cut off half way. `keys` gets its number of rows.
sqlite3* openBackup(const std::string& bak, long long& keys) {
    keys = -1;
    std::error_code ec;
    if (!fs::exists(bak, ec)) return nullptr;
    sqlite3* src = nullptr;
    std::string why;
    OpenResult r = openChecked(bak, src, why, false);
    if (r == OpenResult::Ok) r = checkTable(src, why);
    if (r == OpenResult::Ok) {
        keys = countOf(src, "SELECT count(*) FROM prefs");
        if (keys >= 0) return src;
        why = errText(src, sqlite3_errcode(src));
        r = OpenResult::Damaged;
    }
    closeDb(src);
    Log::error("store: the last good copy " + bak + " is unusable (" + why + ")");
    if (r == OpenResult::Damaged || r == OpenResult::Odd) {
        std::string aside = moveAside(bak);
        if (!aside.empty()) Log::error("store: damaged copy kept as " + aside);
    }
    return nullptr;
}

// Rebuilds `file` from the last good copy. True when the copy was sound.
bool restoreFromBackup(const std::string& file, const std::string& bak) {
    long long keys = 0;
    sqlite3* src = openBackup(bak, keys);
    if (!src) return false;
    std::string why;
    bool ok = backupInto(src, file, false, why);
    closeDb(src);
    if (!ok) Log::error("store: could not restore " + file + " from " + bak + ": " + why);
    return ok;
}

// Rows the last good copy holds, or -1 when there is no usable copy.
long long backupKeys(const std::string& bak) {
    long long keys = -1;
    sqlite3* src = openBackup(bak, keys);
    closeDb(src);
    return keys;
}

bool bindValue(sqlite3_stmt* q, const Store::Value& v) {
    int rc = SQLITE_OK;
    if (auto* i = std::get_if<int>(&v)) {
        rc = sqlite3_bind_text(q, 2, "int", -1, SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(q, 3, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
        rc = sqlite3_bind_text(q, 2, "float", -1, SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(q, 3, Store::decimal(*f));
    } else {
        const auto& s = std::get<std::string>(v);
        rc = sqlite3_bind_text(q, 2, "text", -1, SQLITE_STATIC);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(q, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    return rc == SQLITE_OK;
}

void touch(const std::string& key) {
    st().dirty.insert(key);
    st().deleted.erase(key);
}

}  // namespace

namespace {

// Opens, checks and loads <dir>/prefs.db into the state; the cases where it is
// damaged, odd or missing are handled by the caller.
OpenResult openMain(State& s, std::string& why) {
    OpenResult r = openChecked(s.path, s.db, why, true);
    if (r == OpenResult::Ok) r = checkTable(s.db, why);
    if (r == OpenResult::Ok && !setWal(s.db, why)) r = OpenResult::Failed;
    if (r == OpenResult::Ok) r = loadRows(s.db, s.values, why, s.path);
    if (r != OpenResult::Ok) {
        if (r != OpenResult::Odd) closeDb(s.db);
        s.values.clear();
    }
    return r;
}

// The file exists and the disk refuses to let it be written: read it as it is.
bool openReadOnly(State& s, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(s.path, ec)) return false;
    sqlite3* db = nullptr;
    std::string w;
    OpenResult r = openChecked(s.path, db, w, false, true);
    if (r == OpenResult::Ok) r = checkTable(db, w);
    if (r == OpenResult::Ok) r = loadRows(db, s.values, w, s.path);
    closeDb(db);
    if (r != OpenResult::Ok) {
        s.values.clear();
        return false;
    }
    Log::error("store: " + s.path + " can be read but not written (" + why + "); " +
               std::to_string(s.values.size()) + " keys loaded, this run's progress will not be kept");
    s.readOnly = true;
    s.warnedUnsaved = true;
    return true;
}

// The keys of `complete` that `values` lacks.
std::vector<std::string> lacking(const std::map<std::string, Store::Value>& values,
                                 const std::set<std::string>& complete) {
    std::vector<std::string> out;
    for (const auto& k : complete)
        if (!values.count(k)) out.push_back(k);
    return out;
}

// Holds keys, every complete key among them.
bool isComplete(const std::map<std::string, Store::Value>& values, const std::set<std::string>& complete) {
    return !values.empty() && lacking(values, complete).empty();
}

// The first few names, for a log line.
std::string someNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < 5; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > 5) out += " and " + std::to_string(names.size() - 5) + " more";
    return out;
}

// The last good copy as the open finds it.
struct Copy {
    bool sound = false;    // it opens, passes the integrity check and its rows read
    bool trusted = false;  // sound and complete: the store may be restored from it
    std::map<std::string, Store::Value> values;
};

Copy examineCopy(const State& s) {
    Copy c;
    long long keys = -1;
    sqlite3* src = openBackup(bakPath(), keys);
    if (!src) return c;
    std::string why;
    OpenResult r = loadRows(src, c.values, why, bakPath());
    closeDb(src);
    if (r != OpenResult::Ok) {
        c.values.clear();
        Log::error("store: the last good copy " + bakPath() + " cannot be read (" + why + ")");
        std::string aside = r == OpenResult::Damaged ? moveAside(bakPath()) : "";
        if (!aside.empty()) Log::error("store: damaged copy kept as " + aside);
        return c;
    }
    c.sound = true;
    c.trusted = isComplete(c.values, s.complete);
    return c;
}

// A sound copy that will not be used but holds keys `kept` lacks is moved aside,
// so that no save replaces it.
void keepCopyAside(const State& s, const Copy& c, const std::map<std::string, Store::Value>& kept,
                   bool restoreFailed) {
    if (!c.sound) return;
    bool more = false;
    for (const auto& entry : c.values) more = more || !kept.count(entry.first);
    if (!more) return;
    std::string why = restoreFailed ? "the store could not be restored from it"
                                    : "it lacks " + someNames(lacking(c.values, s.complete)) +
                                          " of the keys every played store holds";
    std::string aside = moveAside(bakPath());
    if (aside.empty())
        Log::error("store: the last good copy " + bakPath() + " is not used (" + why + ") and could not be moved aside");
    else
        Log::error("store: the last good copy " + bakPath() + " is not used (" + why + "); kept as " + aside);
}

// Restores from the last good copy, trusted by the caller. The odd, damaged or
// incomplete file (if any) must already be out of the way.
bool restoreInto(State& s) {
    std::string why;
    if (!restoreFromBackup(s.path, bakPath())) return false;
    OpenResult r = openMain(s, why);
    if (r != OpenResult::Ok) {
        closeDb(s.db);
        s.values.clear();
        Log::error("store: the store restored from " + bakPath() + " does not open (" + why + ")");
        return false;
    }
    return true;
}

// A store that opened but lacks a key every played store holds, or holds none:
// a trusted copy wins over it (a first-run save would otherwise replace the
// copy), the incomplete file kept aside. Returns how the open goes on, or
// nothing when it ends here.
std::optional<OpenResult> settleIncomplete(State& s) {
    Copy c = examineCopy(s);
    if (!c.trusted) {
        keepCopyAside(s, c, s.values, false);
        return OpenResult::Ok;
    }
    std::vector<std::string> gone = lacking(s.values, s.complete);
    std::string what = s.values.empty() ? "it holds no keys"
                                        : "it holds " + std::to_string(s.values.size()) + " keys and lacks " +
                                              someNames(gone);
    closeDb(s.db);
    s.values.clear();
    std::string aside = moveAside(s.path);
    if (aside.empty()) {
        Log::error("store: " + s.path + " is incomplete (" + what +
                   ") and could not be moved aside; progress will not be kept this run");
        s.warnedUnsaved = true;
        return std::nullopt;
    }
    if (!restoreInto(s)) return OpenResult::Damaged;  // start a new file
    Log::error("store: " + s.path + " was incomplete (" + what + "); restored " + std::to_string(s.values.size()) +
               " keys from the last good copy " + bakPath() + ", the incomplete file kept as " + aside);
    return std::nullopt;
}

// The main file's first open. An empty one is not opened at all, so it is kept
// aside exactly as found.
OpenResult firstOpen(State& s, bool existed, std::string& why) {
    std::error_code ec;
    auto bytes = [&](const std::string& f) { return fs::exists(f, ec) ? fs::file_size(f, ec) : 0; };
    if (existed && bytes(s.path) == 0 && bytes(s.path + "-wal") == 0) {
        why = "it is empty";
        return OpenResult::Odd;
    }
    return openMain(s, why);
}

// Empty, missing or not a store: a copy with progress wins over first-run
// defaults. Returns how the open goes on, or nothing when it ends here.
std::optional<OpenResult> settleOdd(State& s, bool existed, std::string& why) {
    closeDb(s.db);
    Copy c = examineCopy(s);
    std::string what = existed ? why : "it is missing";
    if (c.trusted) {
        std::string aside;
        if (existed) {
            aside = moveAside(s.path);
            if (aside.empty()) {
                Log::error("store: " + s.path + " (" + what + ") could not be moved aside; progress will not be kept this run");
                s.warnedUnsaved = true;
                return std::nullopt;
            }
        }
        if (restoreInto(s)) {
            Log::error("store: " + s.path + " was not a store (" + what + "); restored " +
                       std::to_string(s.values.size()) + " keys from the last good copy " + bakPath() +
                       (aside.empty() ? "" : ", the odd file kept as " + aside));
            return std::nullopt;
        }
        return OpenResult::Damaged;  // start a new file
    }
    keepCopyAside(s, c, {}, false);
    // Somebody else's database: never write into it.
    if (why == "it has no prefs table") return OpenResult::Damaged;
    why.clear();
    OpenResult r = openChecked(s.path, s.db, why, true);
    if (r == OpenResult::Ok && !createTable(s.db, why)) r = OpenResult::Failed;
    return r;
}

// A damaged main file is moved aside and a new one started, from the last good
// copy when there is one. False when the run goes on without a kept store.
bool replaceDamaged(State& s, std::string& why) {
    closeDb(s.db);
    s.values.clear();
    std::error_code ec;
    if (fs::exists(s.path, ec)) {
        std::string aside = moveAside(s.path);
        if (aside.empty()) {
            // Never write over a damaged file we could not move.
            Log::error("store: " + s.path + " is damaged (" + why +
                       ") and could not be moved aside; progress will not be kept this run");
            s.warnedUnsaved = true;
            return false;
        }
        Log::error("store: " + s.path + " is damaged (" + why + "); kept as " + aside);
    }
    Copy c = examineCopy(s);
    bool restored = c.trusted && restoreFromBackup(s.path, bakPath());
    if (!restored) keepCopyAside(s, c, {}, c.trusted);
    why.clear();
    OpenResult r = openMain(s, why);
    if (r == OpenResult::Odd && !restored) r = createTable(s.db, why) ? OpenResult::Ok : OpenResult::Failed;
    if (r != OpenResult::Ok) {
        closeDb(s.db);
        s.values.clear();
        Log::error("store: cannot start a new " + s.path + " (" + why + "); progress will not be kept");
        s.warnedUnsaved = true;
        return false;
    }
    if (restored)
        Log::warning("store: started from the last good copy " + bakPath() + " (" + std::to_string(s.values.size()) +
                     " keys)");
    else
        Log::warning("store: no good copy kept; starting empty");
    return true;
}

}  // namespace

void Store::open(const std::string& dataDir, const std::set<std::string>& completeKeys) {
    close();
    State& s = st();
    s.open = true;
    s.warnedClosed = false;
    s.readOnly = false;
    s.warnedUnsaved = false;
    s.dir = dataDir;
    s.complete = completeKeys;
    if (dataDir.empty()) {
        s.memoryOnly = true;
        return;
    }
    s.memoryOnly = false;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir)) {
        // One line: the only one this run gives about the store.
        Log::error("store: cannot create the data folder " + dataDir + (ec ? " (" + ec.message() + ")" : "") +
                   "; progress will not be kept");
        s.warnedUnsaved = true;
        return;
    }
    s.path = Files::join(dataDir, "prefs.db");

    const bool existed = fs::exists(s.path, ec);
    std::string why;
    OpenResult r = firstOpen(s, existed, why);
    if (r == OpenResult::Failed && existed && openReadOnly(s, why)) return;

    if (r == OpenResult::Ok && !isComplete(s.values, s.complete)) {
        std::optional<OpenResult> next = settleIncomplete(s);
        if (!next) return;
        r = *next;
    } else if (r == OpenResult::Odd) {
        std::optional<OpenResult> next = settleOdd(s, existed, why);
        if (!next) return;
        r = *next;
    }
    if (r == OpenResult::Damaged) {
        if (!replaceDamaged(s, why)) return;
    } else if (r == OpenResult::Failed) {
        closeDb(s.db);
        s.values.clear();
        Log::error("store: cannot open " + s.path + " (" + why + "); progress will not be kept");
        s.warnedUnsaved = true;
        return;
    } else if (r == OpenResult::Ok) {
        // The copy follows the store unless it holds more keys (a save killed
        // before its copy was refreshed leaves the copy one save behind).
        long long keep = backupKeys(bakPath());
        if (keep > static_cast<long long>(s.values.size()) && !s.values.empty()) return;
    }
    refreshBackup(false);
}

void Store::close() {
    State& s = st();
    closeDb(s.db);
    s.open = false;
    s.memoryOnly = false;
    s.values.clear();
    s.dirty.clear();
    s.deleted.clear();
    s.clearAll = false;
    s.path.clear();
    s.dir.clear();
}

void Store::openInMemory(const std::map<std::string, Value>& contents) {
    open("");
    st().values = contents;
}

bool Store::isOpen() { return st().open; }

int Store::getInt(const std::string& key) {
    auto it = st().values.find(key);
    if (it == st().values.end()) return 0;
    auto* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

float Store::getFloat(const std::string& key) {
    auto it = st().values.find(key);
    if (it == st().values.end()) return 0.0f;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

std::string Store::getString(const std::string& key) {
    auto it = st().values.find(key);
    if (it == st().values.end()) return {};
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

void Store::setInt(const std::string& key, int value) {
    st().values[key] = value;
    touch(key);
}

void Store::setFloat(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        // SQLite turns NaN into NULL; keep the store readable instead.
        Log::warning("store: non-finite float for " + key + " stored as 0");
        value = 0.0f;
    }
    st().values[key] = value;
    touch(key);
}

void Store::setString(const std::string& key, const std::string& value) {
    st().values[key] = value;
    touch(key);
}

bool Store::hasKey(const std::string& key) { return st().values.count(key) != 0; }

void Store::deleteKey(const std::string& key) {
    st().values.erase(key);
    st().dirty.erase(key);
    st().deleted.insert(key);
}

void Store::deleteAll() {
    st().values.clear();
    st().dirty.clear();
    st().deleted.clear();
    st().clearAll = true;
}

Store::Memory Store::memory() {
    const State& s = st();
    return {s.values, s.dirty, s.deleted, s.clearAll};
}

void Store::restoreMemory(const Memory& m) {
    State& s = st();
    s.values = m.values;
    s.dirty = m.dirty;
    s.deleted = m.deleted;
    s.clearAll = m.clearAll;
}

void Store::holdSaves(bool held) { st().held = held; }

bool Store::save() {
    State& s = st();
    if (s.held) return true;
    if (!s.open) {
        if (!s.warnedClosed) Log::warning("store: save with no store open; nothing written");
        s.warnedClosed = true;
        return false;
    }
    if (s.memoryOnly) {
        // The same line a save to disk gives, so a run in memory logs as one on disk.
        size_t written = s.dirty.size() + s.deleted.size();
        s.dirty.clear();
        s.deleted.clear();
        s.clearAll = false;
        Events::emit("save", {{"keys", s.values.size()}, {"changed", written}});
        return true;
    }
    if (!s.db) {
        // Said once, at open or here.
        if (!s.warnedUnsaved)
            Log::error("store: save failed, " + (s.path.empty() ? s.dir : s.path) + " is not open");
        s.warnedUnsaved = true;
        return false;
    }

    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    std::string why;
    bool ok = false;
    auto fail = [&](int rc) {
        why = errText(s.db, rc);
        return false;
    };
    auto run = [&]() -> bool {
        int rc = exec(s.db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return fail(rc);
        hook(SaveStage::Begun);
        if (s.clearAll && (rc = exec(s.db, "DELETE FROM prefs")) != SQLITE_OK) return fail(rc);
        rc = sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1,
                                &put, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        rc = sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        for (const auto& k : s.deleted) {
            sqlite3_reset(del);
            sqlite3_bind_text(del, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
            if ((rc = sqlite3_step(del)) != SQLITE_DONE) return fail(rc);
        }
        size_t n = 0, half = s.dirty.size() / 2;
        for (const auto& k : s.dirty) {
            if (n++ == half) hook(SaveStage::HalfWritten);
            auto it = s.values.find(k);
            if (it == s.values.end()) continue;
            sqlite3_reset(put);
            sqlite3_clear_bindings(put);
            if (sqlite3_bind_text(put, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
                !bindValue(put, it->second))
                return fail(sqlite3_errcode(s.db));
            if ((rc = sqlite3_step(put)) != SQLITE_DONE) return fail(rc);
        }
        hook(SaveStage::BeforeCommit);
        rc = exec(s.db, "COMMIT");
        if (rc != SQLITE_OK) return fail(rc);
        return true;
    };
    ok = run();
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (!ok) {
        if (!sqlite3_get_autocommit(s.db)) exec(s.db, "ROLLBACK");
        Log::error("store: save to " + s.path + " failed (" + why + "); the changes stay in memory");
        return false;
    }
    size_t written = s.dirty.size() + s.deleted.size();
    s.dirty.clear();
    s.deleted.clear();
    s.clearAll = false;
    hook(SaveStage::Committed);
    refreshBackup(true);
    Events::emit("save", {{"keys", s.values.size()}, {"changed", written}});
    return true;
}

const std::map<std::string, Store::Value>& Store::all() { return st().values; }

std::string Store::path() { return st().path; }

// The double nearest the float's shortest decimal text; it narrows back to the same float.
double Store::decimal(float f) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, f);
    if (ec != std::errc()) return f;
    *end = '\0';
    double d = std::strtod(buf, nullptr);
    return static_cast<float>(d) == f ? d : static_cast<double>(f);
}

void Store::setSaveHook(SaveHook h) { st().hook = std::move(h); }

}  // namespace brunthe
