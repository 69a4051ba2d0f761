#include "StoreFile.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "Log.h"

namespace fs = std::filesystem;

namespace brunthe::storefile {

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string errText(sqlite3* db, int rc) {
    std::string s = sqlite3_errstr(rc);
    if (db) {
        const char* m = sqlite3_errmsg(db);
        if (m && s != m) s += std::string(" (") + m + ")";
    }
    return s;
}

// Runs SQL without results; returns the SQLite code.
int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }


void closeDb(sqlite3*& db) {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
}

// The full integrity check (indexes against the table too: a store is small);
// Damaged when the file is not a database, a page is bad or an index disagrees.
OpenResult checkIntegrity(sqlite3* db, std::string& why) {
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr);
    if (rc != SQLITE_OK) {
        why = errText(db, rc);
        sqlite3_finalize(q);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    bool ok = true;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        std::string line = t ? t : "";
        if (line != "ok") {
            ok = false;
            if (why.empty()) why = line;
        }
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) {
        why = errText(db, rc);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    return ok ? OpenResult::Ok : OpenResult::Damaged;
}

// Opens a database file and checks it. Read-only, nothing is changed or created
// (the file is opened as unchangeable when even its log cannot be made).
OpenResult openChecked(const std::string& file, sqlite3*& db, std::string& why, bool wal, bool readOnly) {
    db = nullptr;
    int rc;
    if (readOnly) {
        rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK) rc = exec(db, "SELECT count(*) FROM sqlite_master");
        if (rc != SQLITE_OK) {
            closeDb(db);
            std::string uri = "file:" + file + "?immutable=1";
            rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        }
        if (rc != SQLITE_OK) {
            why = errText(db, rc);
            closeDb(db);
            return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
        }
        sqlite3_extended_result_codes(db, 1);
        OpenResult r = checkIntegrity(db, why);
        if (r != OpenResult::Ok) closeDb(db);
        return r;
    }
    rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = errText(db, rc);
        closeDb(db);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    rc = exec(db, "PRAGMA synchronous=NORMAL");
    if (rc != SQLITE_OK) {
        why = errText(db, rc);
        closeDb(db);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    // The first read of the header happens here: a file that is not a database fails now.
    OpenResult r = checkIntegrity(db, why);
    if (r != OpenResult::Ok) {
        closeDb(db);
        return r;
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        why = "the file cannot be written";
        closeDb(db);
        return OpenResult::Failed;
    }
    // The main file's log mode is set once it is known to be a store (setWal):
    // an odd file is moved aside as it was found.
    if (!wal && (rc = exec(db, "PRAGMA journal_mode=DELETE")) != SQLITE_OK) {
        why = errText(db, rc);
        closeDb(db);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    return OpenResult::Ok;
}

bool setWal(sqlite3* db, std::string& why) {
    int rc = exec(db, "PRAGMA journal_mode=WAL");
    if (rc != SQLITE_OK) why = errText(db, rc);
    return rc == SQLITE_OK;
}

// The number of rows of `sql` (a count query), or -1.
long long countOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* q = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        n = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    return n;
}

// Ok when the prefs table is there; Odd when the file holds no tables or other
// ones (`why` says which).
OpenResult checkTable(sqlite3* db, std::string& why) {
    long long prefs = countOf(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='prefs'");
    if (prefs < 0) {
        why = errText(db, sqlite3_errcode(db));
        return isDamageCode(sqlite3_errcode(db)) ? OpenResult::Damaged : OpenResult::Failed;
    }
    if (prefs > 0) return OpenResult::Ok;
    why = countOf(db, "SELECT count(*) FROM sqlite_master") > 0 ? "it has no prefs table" : "it is empty";
    return OpenResult::Odd;
}

bool createTable(sqlite3* db, std::string& why) {
    if (!setWal(db, why)) return false;
    int rc = exec(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
    if (rc != SQLITE_OK) why = errText(db, rc);
    return rc == SQLITE_OK;
}

namespace {

// A float row's value when it is a number a float holds; nothing when it is
// missing (SQLite keeps a NaN as NULL), not a number, infinite or beyond the
// float range (values up to the rounding limit narrow to FLT_MAX).
std::optional<float> storedFloat(sqlite3_stmt* q, int col) {
    int type = sqlite3_column_type(q, col);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
    double d = sqlite3_column_double(q, col);
    constexpr double kLimit = 0x1.ffffffp+127;  // the first double that rounds to infinity
    if (!(std::fabs(d) < kLimit)) return std::nullopt;
    return static_cast<float>(d);
}

// A short printable form of a row's value for a log line.
std::string shownValue(sqlite3_stmt* q, int col) {
    if (sqlite3_column_type(q, col) == SQLITE_NULL) return "no value";
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, col));
    std::string v = t ? t : "";
    if (v.size() > 24) v = v.substr(0, 24) + "...";
    for (char& c : v)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return v;
}

}  // namespace

// Reads every row of `file`. A table of another shape counts as damage; a row
// whose value cannot be read is refused (logged), so its key reads as missing.
OpenResult loadRows(sqlite3* db, std::map<std::string, Store::Value>& out, std::string& why, const std::string& file) {
    out.clear();
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &q, nullptr);
    if (rc != SQLITE_OK) {
        why = errText(db, rc);
        sqlite3_finalize(q);
        return (isDamageCode(rc) || (rc & 0xff) == SQLITE_ERROR) ? OpenResult::Damaged : OpenResult::Failed;
    }
    int skipped = 0;
    int badFloats = 0;
    std::string named;  // the first few refused floats, "KEY (value)"
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        auto* k = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
        if (!k || !kind) {
            ++skipped;
            continue;
        }
        std::string kindS = kind;
        if (kindS == "int") {
            sqlite3_int64 v = sqlite3_column_int64(q, 2);
            if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
            if (v < std::numeric_limits<int>::min()) v = std::numeric_limits<int>::min();
            out[k] = static_cast<int>(v);
        } else if (kindS == "float") {
            if (std::optional<float> f = storedFloat(q, 2)) {
                out[k] = *f;
            } else if (++badFloats <= 5) {
                std::string key = k;
                if (key.size() > 40) key = key.substr(0, 40) + "...";
                named += (named.empty() ? "" : ", ") + key + " (" + shownValue(q, 2) + ")";
            }
        } else if (kindS == "text") {
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
            int n = sqlite3_column_bytes(q, 2);
            out[k] = std::string(t ? t : "", t ? static_cast<size_t>(n) : 0);
        } else {
            ++skipped;
        }
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) {
        why = errText(db, rc);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    if (skipped) Log::warning("store: " + std::to_string(skipped) + " rows of an unknown kind ignored in " + file);
    if (badFloats)
        Log::warning("store: " + file + ": " + std::to_string(badFloats) +
                     " float values out of range refused, their keys read as missing: " + named +
                     (badFloats > 5 ? ", ..." : ""));
    return OpenResult::Ok;
}


namespace {

// A name next to `file` that does not exist yet: file.damaged-<UTC time>[-n].
std::string asideName(const std::string& file) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = file + ".damaged-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int n = 2; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Moves `from` to `to` without ever replacing an existing `to`.
bool moveNoReplace(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);  // fails when `to` exists
    if (!ec) {
        fs::remove(from, ec);
        return true;
    }
    if (fs::exists(to)) return false;
    fs::rename(from, to, ec);  // file systems without hard links
    return !ec;
}

}  // namespace

// Moves a damaged database and its write-ahead log aside; returns the new name or "".
std::string moveAside(const std::string& file) {
    std::string target = asideName(file);
    if (!moveNoReplace(file, target)) return "";
    std::error_code ec;
    // The log belongs to the damaged file: applied to a new file it would damage that too.
    if (fs::exists(file + "-wal", ec)) moveNoReplace(file + "-wal", target + "-wal");
    fs::remove(file + "-shm", ec);  // an index of the log, rebuilt on demand
    return target;
}

}  // namespace brunthe::storefile
