/*
 * Answers the board API from Redis. handle picks an operation by path and method; the operation
 * checks the request, sends commands or scripts, and answers the Exchange later from the reply's
 * callback. Callbacks keep the Exchange alive through its shared pointer but hold the server by a
 * bare this, so the server must outlive the requests under way. Registrations and raised scores go
 * through write, which can hold the answer back until replicas have them. A request that was not
 * sent gets a 503, while a write whose outcome is lost is passed on as status 0, claiming neither
 * success nor failure.
 */
#include "BoardServer.h"

#include <hiredis/hiredis.h>

#include <boost/beast/websocket/rfc6455.hpp>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "BoardKeys.h"
#include "BoardRequests.h"
#include "Crypto.h"
#include "LogLimiter.h"

namespace boards {

namespace {

namespace http = boost::beast::http;
using nlohmann::json;
using Ex = std::shared_ptr<Exchange>;

constexpr int kMaxTop = 100;
// Places on either side of the player, so one reply holds up to 2 * 50 + 1 = 101 rows, each with a
// name lookup of its own.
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

// On a cluster a player's keys and a board's keys are in different slots, and
// a script may touch one slot only, so the submit above runs as two scripts:
// the player's half (its token and write count, in the player's slot), then
// the board's half (best, sequence and rank, in the board's slot), the same
// lines as above split where the keys change. Each half is atomic on its
// node; what must be atomic (reading the best, raising it, taking the
// sequence) is all in the board's half. A player's token never changes, so
// checking it first changes nothing of the outcome.
//
// KEYS: player, writes. ARGV: token hash, writes per minute. Returns {0}, or
// {-1} / {-2, ttl} as the whole submit does.
const char* kPlayerWriteScript = R"(
local h = redis.call('HGET', KEYS[1], 'token')
if not h or h ~= ARGV[1] then return {-1} end
local n = redis.call('INCR', KEYS[2])
if n == 1 then redis.call('EXPIRE', KEYS[2], 60) end
if n > tonumber(ARGV[2]) then return {-2, redis.call('TTL', KEYS[2])} end
return {0}
)";

// KEYS: board, sequence. ARGV: score, player id. Returns {rank, best} or {-3}.
const char* kBoardRaiseScript = R"(
local span = 4294967296
local score = tonumber(ARGV[1])
local cur = redis.call('ZSCORE', KEYS[1], ARGV[2])
local old = -1
if cur then old = math.floor(tonumber(cur) / span) end
if old < score then
  local seq = redis.call('INCR', KEYS[2])
  if seq >= span then return {-3} end
  redis.call('ZADD', KEYS[1], 'GT', string.format('%.0f', score * span + (span - 1 - seq)), ARGV[2])
end
return {redis.call('ZREVRANK', KEYS[1], ARGV[2]) + 1, math.max(old, score)}
)";

// Compares addresses, not texts, so callers must pass one of the four constants above; any other
// pointer gets the hash of the board script. The hashes are worked out once, on the first call.
const std::string& sha(const char* script) {
    static const std::string reg = sha1Hex(kRegisterScript), sub = sha1Hex(kSubmitScript),
                             player = sha1Hex(kPlayerWriteScript), board = sha1Hex(kBoardRaiseScript);
    return script == kRegisterScript ? reg : script == kSubmitScript ? sub : script == kPlayerWriteScript ? player : board;
}

// dump throws on invalid UTF-8 by default, so why must not carry a client's raw text; jsonText is
// the one for that.
std::string errorBody(const std::string& why) { return json{{"error", why}}.dump(); }

// headers holds whole header lines, each ending in \r\n.
void fail(const Ex& ex, int status, const std::string& why, std::string headers = "") {
    ex->answer({status, errorBody(why), std::move(headers), false});
}

// A null or nil reply gives an empty string, so a player whose name is not found still gets a row.
// The length is taken from the reply, not from a terminating zero.
std::string text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len)
                                                                                 : std::string();
}

// 0 stands for anything that is not an integer. Ranks start at 1, so answerSubmit cannot take it
// for one.
std::int64_t integer(const redisReply* r) { return r && r->type == REDIS_REPLY_INTEGER ? r->integer : 0; }

// Invalid UTF-8 is replaced by U+FFFD instead of throwing, so one bad stored name cannot spoil a
// whole list.
std::string jsonText(const std::string& s) {
    return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Gathers the names of a range's players, then answers with the rows (and
// what wrap adds around them); one 503 if any lookup fails.
struct Rows : std::enable_shared_from_this<Rows> {
    Ex ex;
    // The flat WITHSCORES reply: player at 2 * i, its stored score at 2 * i + 1. It is kept here
    // because finish reads it after the name lookups are done.
    Reply range;
    std::int64_t firstRank = 1;
    std::vector<std::string> names;
    // Lookups still out. A failed one does not count down, so after a failure this never reaches
    // 0.
    std::size_t left = 0;
    bool failed = false;
    // May stay empty; the answer is then the bare array.
    std::function<std::string(const std::string&)> wrap;
    std::function<void()> unavailable;

    // The object must already be owned by a shared_ptr, or shared_from_this throws. The lookups'
    // callbacks then keep it alive, and the caller can let go of it.
    void start(RedisRouter& redis) {
        std::size_t n = range->elements / 2;
        names.resize(n);
        left = n;
        // Without rows no callback would ever run, so the empty list is answered here.
        if (n == 0) return finish();
        auto self = shared_from_this();
        for (std::size_t i = 0; i < n; ++i) {
            // Every player key has its own hash tag, so on a cluster the names can lie on
            // different nodes; hence one HGET for each player.
            std::string key = playerKey(text(range->element[2 * i]));
            redis.send(key, {"HGET", key, "name"}, [self, i](Outcome o, Reply r) {
                if (o != Outcome::Replied || r->type == REDIS_REPLY_ERROR) {
                    // Several lookups may fail, but the exchange is to be answered once.
                    if (!self->failed) self->unavailable();
                    self->failed = true;
                    return;
                }
                // Stored by index, so the rows keep their order whichever reply comes first.
                self->names[i] = text(r.get());
                if (--self->left == 0 && !self->failed) self->finish();
            });
        }
    }

    void finish() {
        std::string out = "[";
        for (std::size_t i = 0; i < names.size(); ++i) {
            // For score 100 and sequence 1 the stored value is 100 * 2^32 + 4294967294 =
            // 433791696894; divided by 2^32 that is just under 101, and decodeScore cuts it to
            // 100.
            double stored = std::strtod(text(range->element[2 * i + 1]).c_str(), nullptr);
            if (i) out += ',';
            out += "{\"rank\":" + std::to_string(firstRank + static_cast<std::int64_t>(i)) +
                   ",\"player\":" + jsonText(text(range->element[2 * i])) + ",\"name\":" + jsonText(names[i]) +
                   ",\"score\":" + std::to_string(decodeScore(stored)) + "}";
        }
        out += "]";
        ex->answer({200, wrap ? wrap(out) : out, "", false});
    }
};

}  // namespace

// Runs a script and calls done once with its outcome. keys must not be empty, since the first key
// also addresses the WAIT.
void BoardServer::write(const char* source, const std::string& scriptSha, const Args& keys, const Args& argv,
                        ReplyHandler done) {
    if (settings_.replicasToWait < 1) return redis_.script(source, scriptSha, keys, argv, std::move(done));
    // The script, then WAIT on the node that ran it: the answer goes out only
    // once that many replicas have the write, so a failover keeps it. Short of
    // them, the write's fate is unknown and the request is not answered.
    const int wanted = settings_.replicasToWait;
    // WAIT counts replicas for the writes of the connection it is sent on, so it goes out under
    // the same key as the script.
    std::string key = keys.front();
    redis_.script(source, scriptSha, keys, argv, [this, key, wanted, done](Outcome o, Reply r) {
        // A script that failed has nothing to wait for, and its outcome is passed on unchanged.
        if (o != Outcome::Replied || r->type == REDIS_REPLY_ERROR) return done(o, std::move(r));
        // The script's reply must outlast this callback, as done gets it only after the WAIT has
        // been answered.
        auto reply = std::make_shared<Reply>(std::move(r));
        // The timeout is 1000 milliseconds. When it runs out WAIT still replies, with the number
        // of replicas reached so far, so the count has to be compared with wanted.
        redis_.send(key, {"WAIT", std::to_string(wanted), "1000"}, [this, reply, wanted, done](Outcome w, Reply a) {
            if (w == Outcome::Replied && a->type == REDIS_REPLY_INTEGER && a->integer >= wanted)
                return done(Outcome::Replied, std::move(*reply));
            log_.report("a write reached fewer than " + std::to_string(wanted) + " replicas in time");
            // The reply is null here, so handlers must look at the outcome before they touch the
            // reply.
            done(Outcome::Lost, nullptr);
        });
    });
}

// rooms may be null, in which case handle never calls openRoom. The Retry-After line for 503
// answers is built once here, from the settings.
BoardServer::BoardServer(const BoardSettings& settings, RedisRouter& redis, CreationLimiter& creations,
                         LogLimiter& log, Rooms* rooms)
    : settings_(settings), redis_(redis), creations_(creations), log_(log), rooms_(rooms),
      retryAfter_("Retry-After: " + std::to_string(settings.retryAfterSeconds) + "\r\n") {}

void BoardServer::unavailable(const Ex& ex) {
    fail(ex, 503, "the board store is unreachable; try again later", retryAfter_);
}

// Routes by exact shape: whatever matches no route, a known path with the wrong method included,
// ends in the 404 at the bottom.
void BoardServer::handle(const Ex& ex) {
    auto method = ex->request.method();
    std::string_view path = ex->path;
    if (path == "/v1/players" && method == http::verb::post) return registerPlayer(ex);
    std::string code;
    // A malformed room path also goes to openRoom, which words its own 404.
    if (auto room = readRoomPath(path, code); room != RoomPath::NotRooms && rooms_) return openRoom(ex, room, code);
    constexpr std::string_view boardsPrefix = "/v1/boards/";
    if (path.substr(0, boardsPrefix.size()) == boardsPrefix) {
        std::string_view rest = path.substr(boardsPrefix.size());
        std::vector<std::string_view> parts;
        // The longest route has three parts. A fourth is split off only to show that there are too
        // many, so a path full of slashes costs no more than that. "x/top/" gives "x", "top" and
        // an empty third part, and matches nothing.
        while (parts.size() < 4) {
            auto slash = rest.find('/');
            parts.push_back(rest.substr(0, slash));
            if (slash == std::string_view::npos) break;
            rest.remove_prefix(slash + 1);
        }
        bool empty = false;
        for (auto p : parts) empty = empty || p.empty();
        bool scores = parts.size() == 2 && parts[1] == "scores" && method == http::verb::post;
        bool topOf = parts.size() == 2 && parts[1] == "top" && method == http::verb::get;
        bool player = parts.size() == 3 && parts[1] == "players" && method == http::verb::get;
        if (!empty && (scores || topOf || player)) {
            // Only boards from the settings get past this, so a client cannot make Redis keys for
            // boards of its own naming.
            const BoardSpec* board = settings_.find(std::string(parts[0]));
            if (!board) return fail(ex, 404, "no such board");
            if (scores) return submit(ex, *board);
            if (topOf) return top(ex, *board);
            return around(ex, *board, std::string(parts[2]));
        }
    }
    fail(ex, 404, "no such resource");
}

void BoardServer::openRoom(const Ex& ex, RoomPath path, const std::string& code) {
    if (path == RoomPath::Bad) return fail(ex, 404, "a room's code is six capital letters, or new");
    if (ex->request.method() != http::verb::get || !boost::beast::websocket::is_upgrade(ex->request))
        return fail(ex, 426, "a room is a WebSocket", "Upgrade: websocket\r\n");
    // Copied into locals so that the callback holds the rooms and the router themselves and not
    // this server; both must still exist when it runs.
    Rooms* rooms = rooms_;
    RedisRouter& redis = redis_;
    // The request is moved out of the exchange on takeover, so nothing may read ex->request
    // afterwards.
    ex->takeOver([ex, rooms, code, &redis](boost::asio::ip::tcp::socket socket) {
        rooms->open(std::move(socket), std::move(ex->request), code, redis);
    });
}

void BoardServer::registerPlayer(const Ex& ex) {
    std::string name, why;
    if (!readName(ex->request.body(), settings_.maxBodyBytes, name, why)) return fail(ex, 400, why);
    // Taken only after the name has passed, so a malformed body does not use up the peer's
    // allowance. A positive result is the number of seconds to wait.
    int wait = creations_.take(ex->peer.to_string(), std::chrono::steady_clock::now());
    if (wait > 0)
        return fail(ex, 429,
                    "more than " + std::to_string(settings_.playersPerMinute) + " new players a minute from here",
                    "Retry-After: " + std::to_string(wait) + "\r\n");
    tryRegister(ex, name, 0);
}

// Draws a new id and token on each try and calls itself again if the id is taken. attempt counts
// from 0, so the tries are 0 to 3.
void BoardServer::tryRegister(const Ex& ex, const std::string& name, int attempt) {
    // Half of kIdHex, because randomHex is given bytes: 8 bytes make the 16 digits that readToken
    // expects, and 16 bytes make the secret's 32.
    std::string id = randomHex(kIdHex / 2);
    std::string token = id + "." + randomHex(kSecretBytes);
    write(kRegisterScript, sha(kRegisterScript), {playerKey(id)}, {name, sha256Hex(token)},
                  [this, ex, name, attempt, id, token](Outcome o, Reply r) {
                      if (o == Outcome::NotSent) return unavailable(ex);
                      // The player may or may not exist now, so no status is claimed.
                      if (o == Outcome::Lost) return ex->answer({0, "", "", true});
                      if (r->type != REDIS_REPLY_INTEGER) {
                          log_.report("registering: " + text(r.get()));
                          return unavailable(ex);  // an error: the script did not run
                      }
                      // Id and token are hex digits and a dot, so they need no JSON escaping. This
                      // answer is the one place the token itself is given out; Redis has only its
                      // hash.
                      if (r->integer == 1)
                          return ex->answer({200, "{\"player\":\"" + id + "\",\"token\":\"" + token + "\"}", "", false});
                      // The script returned 0 and left the existing player untouched.
                      if (attempt + 1 < 4) return tryRegister(ex, name, attempt + 1);
                      log_.report("no free player id in 4 tries");
                      unavailable(ex);
                  });
}

// Serves the whole submit and both cluster halves, which share one set of result codes. The
// outcome is checked first because a lost write comes with a null reply.
void BoardServer::answerSubmit(const Ex& ex, Outcome o, const Reply& r) {
    if (o == Outcome::NotSent) return unavailable(ex);
    if (o == Outcome::Lost) return ex->answer({0, "", "", true});
    if (r->type != REDIS_REPLY_ARRAY) {
        log_.report("submitting: " + text(r.get()));
        return unavailable(ex);
    }
    // Either a rank from 1 up or a negative code; an empty array becomes 0 and falls to the last
    // check.
    std::int64_t first = r->elements > 0 ? integer(r->element[0]) : 0;
    if (first == -1) return fail(ex, 401, "wrong token", "WWW-Authenticate: Bearer\r\n");
    if (first == -2) {
        // Without a ttl the full 60-second window is assumed. TTL can also return 0 or a negative
        // number, so the header says at least 1.
        std::int64_t ttl = r->elements > 1 ? integer(r->element[1]) : 60;
        return fail(ex, 429, "more than " + std::to_string(settings_.writesPerMinute) + " writes this minute",
                    "Retry-After: " + std::to_string(ttl > 0 ? ttl : 1) + "\r\n");
    }
    // Takes in -3, a spent sequence, as well as an array that is empty or too short.
    if (first < 1 || r->elements < 2) {
        log_.report("a board cannot take more raises");
        return unavailable(ex);
    }
    // best is the higher of the old and the new score: sending 40 with a best of 50 changes
    // nothing on the board and answers 50.
    ex->answer({200, "{\"rank\":" + std::to_string(first) + ",\"best\":" + std::to_string(integer(r->element[1])) + "}",
                "", false});
}

void BoardServer::submit(const Ex& ex, const BoardSpec& board) {
    // The token is "<player id>.<secret>"; only its hash is kept.
    std::string id, token, why;
    auto auth = ex->request.find(http::field::authorization);
    std::string_view authorization;
    // A missing header leaves the view empty, which readBearer refuses like any malformed one.
    if (auth != ex->request.end()) authorization = std::string_view(auth->value().data(), auth->value().size());
    if (!readBearer(authorization, id, token))
        return fail(ex, 401, "a player's token is needed", "WWW-Authenticate: Bearer\r\n");
    std::int64_t score = 0;
    if (!readScore(ex->request.body(), settings_.maxBodyBytes, board.max, score, why)) return fail(ex, 400, why);
    if (redis_.cluster()) return submitOnCluster(ex, board, id, sha256Hex(token), score);
    // The order of keys and arguments must match KEYS[1..4] and ARGV[1..4] in the script. The
    // write is counted there before the score is compared, so a score that beats nothing still
    // uses up one of the minute's writes.
    write(kSubmitScript, sha(kSubmitScript),
                  {playerKey(id), writesKey(id), boardKey(board.id), sequenceKey(board.id)},
                  {sha256Hex(token), std::to_string(score), std::to_string(settings_.writesPerMinute), id},
                  [this, ex](Outcome o, Reply r) { answerSubmit(ex, o, r); });
}

void BoardServer::submitOnCluster(const Ex& ex, const BoardSpec& board, const std::string& id,
                                  const std::string& tokenHash, std::int64_t score) {
    // Both halves' nodes must be answering before the first is sent.
    if (!redis_.healthy(playerKey(id)) || !redis_.healthy(boardKey(board.id))) return unavailable(ex);
    // A copy for the callback, which runs after this method has returned.
    std::string boardId = board.id;
    // Sent without write, so no replicas are waited for: this half changes only the write count,
    // which expires within the minute. The raise below does go through write.
    redis_.script(kPlayerWriteScript, sha(kPlayerWriteScript), {playerKey(id), writesKey(id)},
                  {tokenHash, std::to_string(settings_.writesPerMinute)},
                  [this, ex, boardId, id, score](Outcome o, Reply r) {
                      // Anything but {0} ends the submit here, before the board is touched; -1 and
                      // -2 mean the same to answerSubmit as from the whole script.
                      if (o != Outcome::Replied || r->type != REDIS_REPLY_ARRAY || r->elements == 0 ||
                          integer(r->element[0]) != 0)
                          return answerSubmit(ex, o, r);
                      // By now the write has been counted, whatever becomes of this half.
                      write(kBoardRaiseScript, sha(kBoardRaiseScript),
                                    {boardKey(boardId), sequenceKey(boardId)}, {std::to_string(score), id},
                                    [this, ex](Outcome o2, Reply r2) { answerSubmit(ex, o2, r2); });
                  });
}

void BoardServer::top(const Ex& ex, const BoardSpec& board) {
    int n = 10;
    std::string value;
    auto q = queryValue(ex->query, "n", value);
    // readCount accepts 0, so it is refused separately: with n = 0 the range below would end at
    // -1, which Redis reads as the last element, and return the whole board. Without an n the
    // default of 10 stands.
    if (q == QueryValue::Broken || (q == QueryValue::Found && (!readCount(value, kMaxTop, n) || n < 1)))
        return fail(ex, 400, "n is 1.." + std::to_string(kMaxTop));
    std::string key = boardKey(board.id);
    // Both ends of the range are inclusive, so n = 10 asks for 0 to 9. A board without scores
    // gives an empty array and the answer [].
    redis_.send(key, {"ZREVRANGE", key, "0", std::to_string(n - 1), "WITHSCORES"}, [this, ex](Outcome o, Reply r) {
        if (o != Outcome::Replied || r->type != REDIS_REPLY_ARRAY) return unavailable(ex);
        auto rows = std::make_shared<Rows>();
        rows->ex = ex;
        rows->range = std::move(r);
        rows->unavailable = [this, ex] { unavailable(ex); };
        rows->start(redis_);
    });
}

void BoardServer::around(const Ex& ex, const BoardSpec& board, const std::string& id) {
    int k = 5;
    std::string value;
    auto q = queryValue(ex->query, "around", value);
    // Unlike n in top, 0 is allowed here and gives the player's own row alone.
    if (q == QueryValue::Broken || (q == QueryValue::Found && !readCount(value, kMaxAround, k)))
        return fail(ex, 400, "around is 0.." + std::to_string(kMaxAround));
    if (!validPlayerId(id)) return fail(ex, 404, "no such player");
    std::string key = boardKey(board.id);
    // ZREVRANK and ZSCORE go out back to back on the board's connection.
    struct Found {
        // Shared by the two callbacks; the second reply to arrive finds the first one here.
        Reply rank, score;
        int left = 2;
        bool failed = false;
    };
    auto found = std::make_shared<Found>();
    // Handles both replies, with isRank telling them apart, and goes on to the rows once it has
    // the two.
    auto next = [this, ex, found, key, id, k](Outcome o, Reply r, bool isRank) {
        // The exchange was already answered when the other lookup failed.
        if (found->failed) return;
        if (o != Outcome::Replied || r->type == REDIS_REPLY_ERROR) {
            found->failed = true;
            return unavailable(ex);
        }
        (isRank ? found->rank : found->score) = std::move(r);
        if (--found->left > 0) return;
        // ZREVRANK gives nil, not an integer, for a player who is not on the board.
        if (found->rank->type != REDIS_REPLY_INTEGER) return fail(ex, 404, "the player has no score on this board");
        std::int64_t rank = found->rank->integer;
        // Redis ranks count from 0. With rank 2 and k 5 the range is 0 to 7; unclamped it would
        // start at -3, which Redis counts from the end of the board. An end past the last player
        // is cut off by Redis itself.
        std::int64_t from = std::max<std::int64_t>(0, rank - k);
        std::int64_t score = decodeScore(std::strtod(text(found->score.get()).c_str(), nullptr));
        redis_.send(key, {"ZREVRANGE", key, std::to_string(from), std::to_string(rank + k), "WITHSCORES"},
                    [this, ex, id, rank, from, score](Outcome o2, Reply range) {
                        if (o2 != Outcome::Replied || range->type != REDIS_REPLY_ARRAY) return unavailable(ex);
                        auto rows = std::make_shared<Rows>();
                        rows->ex = ex;
                        rows->range = std::move(range);
                        // From Redis's 0-based position to the 1-based rank that clients see.
                        rows->firstRank = from + 1;
                        rows->unavailable = [this, ex] { unavailable(ex); };
                        rows->wrap = [id, rank, score](const std::string& list) {
                            return "{\"player\":" + jsonText(id) + ",\"rank\":" + std::to_string(rank + 1) +
                                   ",\"score\":" + std::to_string(score) + ",\"rows\":" + list + "}";
                        };
                        rows->start(redis_);
                    });
    };
    // Each handler has its own copy of next, but the copies share one Found.
    redis_.send(key, {"ZREVRANK", key, id}, [next](Outcome o, Reply r) mutable { next(o, std::move(r), true); });
    redis_.send(key, {"ZSCORE", key, id}, [next](Outcome o, Reply r) mutable { next(o, std::move(r), false); });
}

}  // namespace boards
