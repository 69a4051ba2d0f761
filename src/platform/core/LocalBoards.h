#pragma once
// Score boards kept in a SQLite file of their own (boards.db beside prefs.db):
// one best score per player and board, ranked high to low, ties by who reached
// the score first. Every write is one transaction. A file that is not a
// database or is damaged is moved aside and the boards start empty: they hold
// nothing the store does not (the scores are reported again from it).
//
//   scores(board TEXT, player TEXT, name TEXT, score INTEGER, reached INTEGER,
//          PRIMARY KEY(board, player))
//   meta(key TEXT PRIMARY KEY, value TEXT)
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace brunthe {

struct LocalBoardRow {
    std::int64_t rank = 0;  // 1 is the top
    std::string player, name;
    std::int64_t score = 0;
};

class LocalBoards {
public:
    // Opens (or creates) the file at once; "" keeps the boards in memory (tests).
    explicit LocalBoards(const std::string& path);
    ~LocalBoards();
    LocalBoards(const LocalBoards&) = delete;
    LocalBoards& operator=(const LocalBoards&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    // Keeps the higher of the stored and the new score (a lower one changes
    // nothing) and the player's name; the player's row afterwards, or none when
    // the file refused the write.
    std::optional<LocalBoardRow> submit(const std::string& board, const std::string& player, const std::string& name,
                                        std::int64_t score);
    std::vector<LocalBoardRow> top(const std::string& board, int n) const;
    std::optional<LocalBoardRow> row(const std::string& board, const std::string& player) const;
    std::vector<std::string> boards() const;
    // Small texts kept beside the scores (the device player's name).
    std::string meta(const std::string& key) const;
    bool setMeta(const std::string& key, const std::string& value);

private:
    bool openFile(const std::string& file);
    std::string path_;
    ::sqlite3* db_ = nullptr;
};

}  // namespace brunthe
