#pragma once
// What a board server serves: its boards with their score ranges, and its limits.
// Built in, or read from a JSON file given with --settings:
//   {"boards": [{"id": "brunthe_totalstars", "max": 100000}, ...],
//    "writesPerMinute": 30, "retryAfterSeconds": 5, "playersPerMinute": 30,
//    "maxConnections": 20000, "idleSeconds": 120, "requestSeconds": 5, "replicasToWait": 0,
//    "maxRooms": 1000, "roomIdleSeconds": 60, "roomPingSeconds": 2, "roomMessagesPerSecond": 240,
//    "relayDelayMs": 0}
#include <cstdint>
#include <string>
#include <vector>

namespace boards {

struct BoardSpec {
    std::string id;
    std::int64_t max = 0;  // scores are 0..max
};

struct BoardSettings {
    std::vector<BoardSpec> boards;
    int writesPerMinute = 30;   // score writes per player per minute
    int retryAfterSeconds = 5;  // the hint given with 503
    int playersPerMinute = 30;  // players created per client address per minute
    int maxConnections = 20000; // open connections; past it a new one gets 503
    int idleSeconds = 120;      // an idle keep-alive connection is closed after this
    int requestSeconds = 5;     // a whole request must arrive within this of its first byte
    int replicasToWait = 0;     // a write is answered once this many replicas have it (WAIT)
    int maxRooms = 1000;              // open rooms; past it a new one is refused
    int roomIdleSeconds = 60;         // a room with nobody connected closes after this
    int roomPingSeconds = 2;          // a quiet room socket is pinged after this, closed after twice this
    int roomMessagesPerSecond = 240;  // messages a room socket may send a second (a second's worth at once)
    int relayDelayMs = 0;             // a test aid: every relayed message waits this long first
    std::size_t maxBodyBytes = 4096;

    static BoardSettings defaults();
    // Fills out from the file; false with the reason when it is not valid.
    static bool load(const std::string& path, BoardSettings& out, std::string& error);
    // The same from the file's text; path only names it in the reason.
    static bool parse(const std::string& text, const std::string& path, BoardSettings& out, std::string& error);

    const BoardSpec* find(const std::string& id) const;
};

}  // namespace boards
