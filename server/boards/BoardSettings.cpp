/*
 * Turns a settings file into a checked BoardSettings value. load reads the whole file and passes
 * its text to parse, which starts from defaults(), replaces what the file names and stops at the
 * first bad entry with a reason. The caller's out is assigned only after the last check, so a
 * refused file leaves it as it was. Keys that parse does not look for are passed over without an
 * error.
 */
#include "BoardSettings.h"

#include <fstream>
#include <sstream>

#include "BoardKeys.h"
#include "JsonLimits.h"

namespace boards {

namespace {

// Accepts 1 to 64 characters of a-z, 0-9, '_' and '-': "best_kills" passes, while "Best" and the
// empty id fail.
bool validId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char ch : id)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-')) return false;
    return true;
}

}  // namespace

BoardSettings BoardSettings::defaults() {
    BoardSettings s;
    // The game's two boards: its total stars and its best endless kill count.
    s.boards = {{"brunthe_totalstars", 100000}, {"brunthe_best_kills", 1000000}};
    return s;
}

const BoardSpec* BoardSettings::find(const std::string& id) const {
    for (auto& b : boards)
        if (b.id == id) return &b;
    return nullptr;
}

bool BoardSettings::load(const std::string& path, BoardSettings& out, std::string& error) {
    std::ifstream in(path);
    // The comma sets error first and then yields false, so reason and result leave in one
    // statement.
    if (!in) return error = "cannot read " + path, false;
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), path, out, error);
}

bool BoardSettings::parse(const std::string& text, const std::string& path, BoardSettings& out, std::string& error) {
    auto j = brunthe::parseJsonWithin(text, 1 << 20, 8);
    if (!j.is_object()) return error = path + ": not a JSON object", false;
    BoardSettings s = defaults();
    if (j.contains("boards")) {
        auto& list = j["boards"];
        if (!list.is_array() || list.empty()) return error = path + ": \"boards\" must be a non-empty list", false;
        // A list in the file replaces the built-in boards rather than adding to them; without a
        // "boards" key the defaults stay.
        s.boards.clear();
        for (auto& b : list) {
            if (!b.is_object() || !b.contains("id") || !b["id"].is_string() || !b.contains("max") ||
                !b["max"].is_number_integer())
                return error = path + ": every board needs \"id\" and \"max\"", false;
            BoardSpec spec{b["id"].get<std::string>(), b["max"].get<std::int64_t>()};
            if (!validId(spec.id)) return error = path + ": board id '" + spec.id + "' is not [a-z0-9_-]", false;
            if (spec.max < 0 || spec.max > kMaxScore)
                return error = path + ": board '" + spec.id + "' max must be 0.." + std::to_string(kMaxScore), false;
            // s.boards holds the entries accepted so far, so the second of two equal ids finds the
            // first one here.
            if (s.find(spec.id)) return error = path + ": board '" + spec.id + "' twice", false;
            s.boards.push_back(spec);
        }
    }
    struct Limit {
        const char* key;
        int* field;
        std::int64_t max;
    };
    // Each row ties a key to its field and highest value. maxBodyBytes has no row, so a file
    // cannot change it.
    const Limit limits[] = {
        {"writesPerMinute", &s.writesPerMinute, 1000000000}, {"retryAfterSeconds", &s.retryAfterSeconds, 3600},
        {"playersPerMinute", &s.playersPerMinute, 1000000000}, {"maxConnections", &s.maxConnections, 1000000},
        {"idleSeconds", &s.idleSeconds, 86400},           {"requestSeconds", &s.requestSeconds, 600},
        {"replicasToWait", &s.replicasToWait, 16},       {"maxRooms", &s.maxRooms, 1000000},
        {"roomIdleSeconds", &s.roomIdleSeconds, 86400},  {"roomPingSeconds", &s.roomPingSeconds, 600},
        {"roomMessagesPerSecond", &s.roomMessagesPerSecond, 1000000}, {"relayDelayMs", &s.relayDelayMs, 10000},
    };
    for (auto& [key, field, max] : limits) {
        if (!j.contains(key)) continue;
        // Only these two may be 0, which means no replicas to wait for and no delay; the rest
        // start at 1, so "maxRooms": 0 is refused. The range is checked in 64 bits before the
        // value is narrowed to int, and every max in the table fits an int.
        const std::int64_t least = field == &s.replicasToWait || field == &s.relayDelayMs ? 0 : 1;
        if (!j[key].is_number_integer() || j[key].get<std::int64_t>() < least || j[key].get<std::int64_t>() > max)
            return error = path + ": \"" + key + "\" must be a whole number " + std::to_string(least) + ".." +
                           std::to_string(max),
                   false;
        *field = j[key].get<int>();
    }
    out = s;
    return true;
}

}  // namespace boards
