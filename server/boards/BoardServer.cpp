/*
 * Answers the board routes over HTTP: registering a player, raising a score, reading the top rows
 * and the rows around a player. Handlers check their input first, then lease a Redis connection
 * and turn its replies into JSON. A board entry holds score and arrival order in one number,
 * packed by the submit script and unpacked through decodeScore. Redis failures travel as RedisDown
 * up to the guarded wrapper, which tries once more and then answers 503.
 */
#include "BoardServer.h"

#include <hiredis/hiredis.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>

#include "BoardKeys.h"
#include "BoardRequests.h"
#include "Crypto.h"
#include "JsonLimits.h"

namespace boards {

namespace {

using nlohmann::json;

constexpr int kMaxTop = 100;
constexpr int kMaxAround = 50;

// Registers a player unless the id is taken (0).
const char* kRegisterScript = R"(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'name', ARGV[1], 'token', ARGV[2])
return 1
)";

// KEYS: player, writes, board, sequence. ARGV: token hash, score, writes per
// minute, player id. Returns {rank, best}, {-1} for a wrong token, {-2, ttl}
// past the write limit, {-3} when the board's sequence is spent.
const char* kSubmitScript = R"(
local h = redis.call('HGET', KEYS[1], 'token')
if not h or h ~= ARGV[1] then return {-1} end
local n = redis.call('INCR', KEYS[2])
if n == 1 then redis.call('EXPIRE', KEYS[2], 60) end
if n > tonumber(ARGV[3]) then return {-2, redis.call('TTL', KEYS[2])} end
local span = 4294967296
local score = tonumber(ARGV[2])
local cur = redis.call('ZSCORE', KEYS[3], ARGV[4])
local old = -1
if cur then old = math.floor(tonumber(cur) / span) end
if old < score then
  local seq = redis.call('INCR', KEYS[4])
  if seq >= span then return {-3} end
  redis.call('ZADD', KEYS[3], 'GT', string.format('%.0f', score * span + (span - 1 - seq)), ARGV[4])
end
return {redis.call('ZREVRANK', KEYS[3], ARGV[4]) + 1, math.max(old, score)}
)";

// Hashed once, on first use. Redis knows a cached script by the SHA-1 of its source, so this must
// be taken over the exact text that EVAL sends.
const std::string& registerSha() {
    static const std::string sha = sha1Hex(kRegisterScript);
    return sha;
}
const std::string& submitSha() {
    static const std::string sha = sha1Hex(kSubmitScript);
    return sha;
}

void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void fail(httplib::Response& res, int status, const std::string& why) { reply(res, status, json{{"error", why}}); }

// Copies by length, so a zero byte does not cut the text short. Nil, an error or a missing reply
// gives an empty string.
std::string text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len)
                                                                                 : std::string();
}

std::int64_t integer(const redisReply* r) { return r && r->type == REDIS_REPLY_INTEGER ? r->integer : 0; }

// Turns an error or a reply of the wrong type into RedisDown, so a handler stops before it reads
// fields that are not set.
void expect(const Reply& r, int type) {
    if (r->type == REDIS_REPLY_ERROR) throw RedisDown(std::string("redis error: ") + r->str);
    if (r->type != type) throw RedisDown("unexpected redis reply");
}

// Rows of a ZREVRANGE ... WITHSCORES reply, first at rank firstRank, names looked up.
json rowsOf(Redis::Lease& redis, const Reply& range, std::int64_t firstRank) {
    expect(range, REDIS_REPLY_ARRAY);
    std::vector<Args> lookups;
    for (size_t i = 0; i + 1 < range->elements; i += 2)
        lookups.push_back({"HGET", playerKey(text(range->element[i])), "name"});
    auto names = redis.pipeline(lookups);
    json rows = json::array();
    for (size_t i = 0; i + 1 < range->elements; i += 2) {
        // Scores arrive as text. A raise to 5 with sequence 1 is stored as 5 * 4294967296 +
        // 4294967294 = 25769803774; divided by the span and rounded down, that is 5 again. A later
        // raise to the same score has a larger sequence, so a smaller number and a lower place.
        double stored = std::strtod(text(range->element[i + 1]).c_str(), nullptr);
        rows.push_back({{"rank", firstRank + static_cast<std::int64_t>(i / 2)},
                        {"player", text(range->element[i])},
                        {"name", text(names[i / 2].get())},
                        {"score", decodeScore(stored)}});
    }
    return rows;
}

}  // namespace

BoardServer::BoardServer(BoardSettings settings, std::string redisHost, int redisPort)
    : settings_(std::move(settings)), redis_(std::move(redisHost), redisPort) {}

// The handlers keep this, so the BoardServer must stay alive and in place while server can call
// them.
void BoardServer::install(httplib::Server& server) {
    server.set_payload_max_length(settings_.maxBodyBytes);
    server.set_keep_alive_max_count(100000);
    server.set_tcp_nodelay(true);  // a reply's header and body go out at once
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A body is already there when a handler used fail; httplib's own refusals, such as an
        // unknown path, get their text here.
        if (res.body.empty()) {
            const char* why = res.status == 404 ? "no such resource"
                              : res.status == 413 ? "body larger than the limit"
                                                  : "bad request";
            fail(res, res.status, why);
        }
    });

    // Every handler: Redis unreachable is 503 with a hint when to come back.
    auto guarded = [this](auto handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            try {
                try {
                    handler(req, res);
                } catch (const RedisDown&) {
                    // Pooled connections die with a restarted Redis: once more on fresh ones.
                    redis_.dropIdle();
                    // The failed run's lease has ended before the catch is entered, so dropIdle
                    // also closes that connection if it went back to the pool. The whole handler
                    // runs again, and a repeated submit leaves the same best, since the script
                    // only ever raises it.
                    handler(req, res);
                }
            } catch (const RedisDown& e) {
                std::fprintf(stderr, "brunthe-boards: %s\n", e.what());
                res.set_header("Retry-After", std::to_string(settings_.retryAfterSeconds));
                fail(res, 503, "the board store is unreachable; try again later");
            }
        };
    };

    server.Post("/v1/players", guarded([this](const httplib::Request& req, httplib::Response& res) {
        std::string name, why;
        if (!readName(req.body, settings_.maxBodyBytes, name, why)) return fail(res, 400, why);
        auto redis = redis_.lease();
        // A taken id makes the script return 0 and a new one is drawn. Four in a row end in the
        // throw below, which guarded treats like any RedisDown: one more run, then 503.
        for (int attempt = 0; attempt < 4; ++attempt) {
            std::string id = randomHex(kIdHex / 2);
            std::string token = id + "." + randomHex(kSecretBytes);
            Reply r = redis.script(kRegisterScript, registerSha(), {playerKey(id)}, {name, sha256Hex(token)});
            expect(r, REDIS_REPLY_INTEGER);
            if (r->integer == 1) return reply(res, 200, json{{"player", id}, {"token", token}});
        }
        throw RedisDown("no free player id");
    }));

    server.Post(R"(/v1/boards/([^/]+)/scores)", guarded([this](const httplib::Request& req, httplib::Response& res) {
        const BoardSpec* board = settings_.find(req.matches[1]);
        if (!board) return fail(res, 404, "no such board");
        // The token is "<player id>.<secret>"; only its hash is kept.
        std::string id, token, why;
        if (!readBearer(req.get_header_value("Authorization"), id, token)) {
            res.set_header("WWW-Authenticate", "Bearer");
            return fail(res, 401, "a player's token is needed");
        }
        std::int64_t score = 0;
        if (!readScore(req.body, settings_.maxBodyBytes, board->max, score, why)) return fail(res, 400, why);
        auto redis = redis_.lease();
        // The order must match KEYS and ARGV in the script. It runs as one atomic step, so two
        // submits cannot both act on the same old score. The token is checked before the write
        // counter rises, so a wrong token uses up none of the player's writes.
        Reply r = redis.script(kSubmitScript, submitSha(),
                               {playerKey(id), writesKey(id), boardKey(board->id), sequenceKey(board->id)},
                               {sha256Hex(token), std::to_string(score), std::to_string(settings_.writesPerMinute), id});
        expect(r, REDIS_REPLY_ARRAY);
        std::int64_t first = r->elements > 0 ? integer(r->element[0]) : 0;
        if (first == -1) {
            res.set_header("WWW-Authenticate", "Bearer");
            return fail(res, 401, "wrong token");
        }
        if (first == -2) {
            // The counter's key expires 60 seconds after its first write, and its remaining life
            // is the wait. At least 1 is sent, as TTL can be 0 in the last moments.
            std::int64_t ttl = r->elements > 1 ? integer(r->element[1]) : 60;
            res.set_header("Retry-After", std::to_string(ttl > 0 ? ttl : 1));
            return fail(res, 429, "more than " + std::to_string(settings_.writesPerMinute) + " writes this minute");
        }
        // A good reply starts with a rank of 1 or more. The spent sequence's -3 and the 0 that
        // integer gives for a malformed element both end here.
        if (first < 1 || r->elements < 2) throw RedisDown("the board cannot take more raises");
        reply(res, 200, json{{"rank", first}, {"best", integer(r->element[1])}});
    }));

    server.Get(R"(/v1/boards/([^/]+)/top)", guarded([this](const httplib::Request& req, httplib::Response& res) {
        const BoardSpec* board = settings_.find(req.matches[1]);
        if (!board) return fail(res, 404, "no such board");
        int n = 10;
        // readCount lets 0 through, so it is refused here: the range end n - 1 would be -1, which
        // Redis takes as the last entry, and the whole board would come back.
        if (req.has_param("n") && (!readCount(req.get_param_value("n"), kMaxTop, n) || n < 1))
            return fail(res, 400, "n is 1.." + std::to_string(kMaxTop));
        auto redis = redis_.lease();
        // Both ends are inclusive, so n = 10 asks for 0..9. An empty board gives an empty array
        // and so empty rows.
        Reply range = redis.command({"ZREVRANGE", boardKey(board->id), "0", std::to_string(n - 1), "WITHSCORES"});
        reply(res, 200, rowsOf(redis, range, 1));
    }));

    server.Get(R"(/v1/boards/([^/]+)/players/([^/]+))",
               guarded([this](const httplib::Request& req, httplib::Response& res) {
                   const BoardSpec* board = settings_.find(req.matches[1]);
                   if (!board) return fail(res, 404, "no such board");
                   std::string id = req.matches[2];
                   int k = 5;
                   if (req.has_param("around") && !readCount(req.get_param_value("around"), kMaxAround, k))
                       return fail(res, 400, "around is 0.." + std::to_string(kMaxAround));
                   if (!validPlayerId(id)) return fail(res, 404, "no such player");
                   auto redis = redis_.lease();
                   auto found = redis.pipeline({{"ZREVRANK", boardKey(board->id), id},
                                                {"ZSCORE", boardKey(board->id), id}});
                   if (found[0]->type != REDIS_REPLY_INTEGER)
                       return fail(res, 404, "the player has no score on this board");
                   std::int64_t rank = found[0]->integer;
                   // A negative start would count from the board's end. At rank 2 with k = 5 the
                   // start is 0, not -3, and the end is 7; Redis cuts an end past the last entry.
                   std::int64_t from = std::max<std::int64_t>(0, rank - k);
                   Reply range = redis.command({"ZREVRANGE", boardKey(board->id), std::to_string(from),
                                                std::to_string(rank + k), "WITHSCORES"});
                   reply(res, 200,
                         json{{"player", id},
                              {"rank", rank + 1},
                              {"score", decodeScore(std::strtod(text(found[1].get()).c_str(), nullptr))},
                              {"rows", rowsOf(redis, range, from + 1)}});
               }));
}

}  // namespace boards
