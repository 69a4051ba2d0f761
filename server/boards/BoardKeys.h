#pragma once
// Where the board server keeps things in Redis, and how a score is stored.
//
//   p:{ID}          hash  name, token (SHA-256 of the player's token, hex)
//   p:{ID}:w        int   writes in the current minute (expires with it)
//   b:{BOARD}       zset  member: player id, score: the encoded score below
//   b:{BOARD}:seq   int   how many times a best was raised on this board
//
// The braces are Redis Cluster hash tags: a player's keys share a slot, and so
// do a board's.
//
// Ties rank by who reached the score first. A stored score is one double that
// holds both, exactly (53 bits): score * 2^32 + (2^32 - 1 - seq), where seq is
// the board's counter taken when the player raised its best. A higher score is
// always larger; at an equal score the earlier raise has the smaller seq and so
// the larger value. "ZADD GT" keeps the larger, so a player's best and the time
// it first reached it are kept by Redis itself. The counter, not a clock, keeps
// the order the same across server copies.
#include <cstdint>
#include <string>

namespace boards {

constexpr double kTieSpan = 4294967296.0;              // 2^32 raises per board
constexpr std::int64_t kMaxScore = (1LL << 21) - 1;    // 21 + 32 bits fit a double's 53

inline std::string playerKey(const std::string& id) { return "p:{" + id + "}"; }
inline std::string writesKey(const std::string& id) { return "p:{" + id + "}:w"; }
inline std::string boardKey(const std::string& board) { return "b:{" + board + "}"; }
inline std::string sequenceKey(const std::string& board) { return "b:{" + board + "}:seq"; }

inline double encodeScore(std::int64_t score, std::uint64_t seq) {
    return static_cast<double>(score) * kTieSpan + (kTieSpan - 1 - static_cast<double>(seq));
}
inline std::int64_t decodeScore(double stored) { return static_cast<std::int64_t>(stored / kTieSpan); }

}  // namespace boards
