/*
 * Keeps ranked scores and small texts in one SQLite connection, db_, which the constructor opens,
 * checks and, if need be, replaces with a fresh file. Writes go through upserts, and submit()
 * reads the player's rank back through row() after its commit. top() and row() apply the same
 * order, score first and then the `reached` counter, so their ranks agree. If no file could be
 * opened db_ stays null, and the methods then report no rows, an empty text or a failed write.
 */
#include "LocalBoards.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "Log.h"

namespace fs = std::filesystem;

namespace brunthe {

namespace {

// `reached` is a counter within a board, not a time: a smaller number means the score was reached
// earlier. The index follows the order that top() sorts by. IF NOT EXISTS lets the whole text run
// at each opening.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL,"
    " score INTEGER NOT NULL, reached INTEGER NOT NULL, PRIMARY KEY(board, player));"
    "CREATE INDEX IF NOT EXISTS scores_rank ON scores(board, score DESC, reached);"
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// A prepared statement that finalises itself.
struct Stmt {
    // Stays null when there is no database or the SQL cannot be prepared; step() then returns
    // SQLITE_MISUSE, which callers handle like any other missing row or failed write.
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt& text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive this
        // call. Parameters count from 1, result columns from 0.
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& num(int i, std::int64_t v) {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    int step() { return s ? sqlite3_step(s) : SQLITE_MISUSE; }
    std::string col(int i) const {
        auto* t = sqlite3_column_text(s, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    std::int64_t colNum(int i) const { return sqlite3_column_int64(s, i); }
};

// quick_check yields the single row "ok" for a sound file. A file that is not a database gives an
// error instead of a row, so it fails here too.
bool healthy(sqlite3* db) {
    Stmt q(db, "PRAGMA quick_check");
    return q.step() == SQLITE_ROW && q.col(0) == "ok";
}

}  // namespace

LocalBoards::LocalBoards(const std::string& path) : path_(path) {
    if (path.empty()) {
        openFile(":memory:");
        return;
    }
    std::error_code ec;
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
    if (openFile(path)) return;
    // Damaged: set aside under a name never reused, start again.
    std::string aside;
    for (int i = 1; i < 1000; ++i) {
        aside = path + ".damaged-" + std::to_string(i);
        if (!fs::exists(aside, ec)) break;
    }
    fs::rename(path, aside, ec);
    // SQLite finds these side files by the database's name, so old ones left here would be taken
    // as belonging to the new file.
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
    Log::error("boards: " + path + " was damaged; kept as " + aside + ", the boards start empty");
    if (!openFile(path)) Log::error("boards: cannot open " + path + "; the boards are not kept");
}

LocalBoards::~LocalBoards() { sqlite3_close(db_); }

bool LocalBoards::openFile(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    // The check runs before the journal mode and schema are written. db_ is set after all three
    // succeed, so a failed attempt leaves it null.
    if (!healthy(db) || sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                                     nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    return true;
}

std::optional<LocalBoardRow> LocalBoards::submit(const std::string& board, const std::string& player,
                                                 const std::string& name, std::int64_t score) {
    if (!db_) return std::nullopt;
    // Takes the write lock at the start, waiting up to the 2000 ms set in openFile() if another
    // connection holds it.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
    // In the update, a bare column means the stored value and `excluded` the new one. Say a player
    // has 50 with reached 3 and the board's highest reached is 7: submitting 80 stores 80 with
    // reached 8, while 50 or 40 leaves 50 and 3. The name is replaced in each case.
    Stmt up(db_,
            "INSERT INTO scores(board, player, name, score, reached)"
            " VALUES(?1, ?2, ?3, ?4, (SELECT COALESCE(MAX(reached), 0) + 1 FROM scores WHERE board = ?1))"
            " ON CONFLICT(board, player) DO UPDATE SET name = excluded.name,"
            " reached = CASE WHEN excluded.score > score THEN excluded.reached ELSE reached END,"
            " score = MAX(score, excluded.score)");
    up.text(1, board).text(2, player).text(3, name).num(4, score);
    if (up.step() != SQLITE_DONE || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message is read before the ROLLBACK, which would replace it with its own result.
        Log::error(std::string("boards: a score was not kept: ") + sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return std::nullopt;
    }
    return row(board, player);
}

std::vector<LocalBoardRow> LocalBoards::top(const std::string& board, int n) const {
    std::vector<LocalBoardRow> out;
    Stmt q(db_, "SELECT player, name, score FROM scores WHERE board = ?1 ORDER BY score DESC, reached LIMIT ?2");
    // SQLite takes a negative LIMIT as no limit, so a negative n is turned into 0 and gives an
    // empty list.
    q.text(1, board).num(2, n < 0 ? 0 : n);
    while (q.step() == SQLITE_ROW)
        out.push_back({static_cast<std::int64_t>(out.size()) + 1, q.col(0), q.col(1), q.colNum(2)});
    return out;
}

std::optional<LocalBoardRow> LocalBoards::row(const std::string& board, const std::string& player) const {
    // The rank is one more than the number of rows ahead. With 90, 80 (reached 1) and 80 (reached
    // 4), the last has one higher score and one earlier tie ahead of it, so it ranks 1 + 1 + 1 =
    // 3.
    Stmt q(db_,
           "SELECT s.name, s.score, (SELECT COUNT(*) FROM scores o WHERE o.board = s.board AND"
           " (o.score > s.score OR (o.score = s.score AND o.reached < s.reached))) + 1"
           " FROM scores s WHERE s.board = ?1 AND s.player = ?2");
    q.text(1, board).text(2, player);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return LocalBoardRow{q.colNum(2), player, q.col(0), q.colNum(1)};
}

std::vector<std::string> LocalBoards::boards() const {
    std::vector<std::string> out;
    Stmt q(db_, "SELECT DISTINCT board FROM scores ORDER BY board");
    while (q.step() == SQLITE_ROW) out.push_back(q.col(0));
    return out;
}

std::string LocalBoards::meta(const std::string& key) const {
    Stmt q(db_, "SELECT value FROM meta WHERE key = ?1");
    q.text(1, key);
    // A missing key and a stored empty text both come back as an empty string.
    return q.step() == SQLITE_ROW ? q.col(0) : std::string();
}

bool LocalBoards::setMeta(const std::string& key, const std::string& value) {
    Stmt q(db_, "INSERT INTO meta(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    q.text(1, key).text(2, value);
    return q.step() == SQLITE_DONE;
}

}  // namespace brunthe
