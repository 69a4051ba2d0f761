// The board server against raw Redis, in one run, on one private redis-server
// with 100 000 players loaded on a board.
//
// Boards: one keep-alive HTTP/1.1 connection to brunthe-boards, which runs the
// protocol on its pool of Redis connections, spoken by a client as thin as
// hiredis is for Redis (one write, one read, one JSON parse per request); and
// the game's own BoardClient (libcurl) on one connection beside it. Raw: one
// hiredis connection sending the command the server's own work rests on, one
// round trip at a time: ZADD ... GT for a submit, ZREVRANGE ... WITHSCORES for
// a top 10. They alternate in rounds so drift in the machine's speed hits all.
//
// Prints rates and p99 latencies and, last, "boards submit / raw ZADD: R".
// boards_bench --ten-million: what a 10-million-member sorted set holds and how
// long ZADD and ZREVRANK take on it (takes about two minutes and 1.5 GB).
#include <hiredis/hiredis.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BoardClient.h"
#include "BoardKeys.h"
#include "BoardStack.h"
#include "Crypto.h"
#include "Log.h"

using namespace brunthe;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kBoard = "brunthe_best_kills";
// The five rounds give each side 5 * 4000 = 20 000 submits and 5 * 1000 = 5000 top-10 reads.
// thinTop needs at least ten players on the board to succeed.
constexpr int kPlayers = 100000;
constexpr int kRounds = 5;
constexpr int kSubmitsPerRound = 4000;
constexpr int kTopsPerRound = 1000;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The vector comes by value, so sorting leaves the caller's samples in the order they were taken.
// The index is p times the size, rounded down: p 0.5 of four samples gives index 2, the upper of
// the two middle ones. The min keeps p = 1 on the last sample, and no samples give 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

// The token is kept here in clear because requests must send it; load() gives Redis only its
// SHA-256 hash.
struct Player {
    std::string id, token;
};

// Ids are 16 hex digits, zero-padded, so the buffer holds 17 with the terminator. Counting starts
// at one: i = 0 gives 0000000000000001 and i = 9 gives 000000000000000a. Equal i gives the same
// id, which is how tenMillion finds its loaded members again.
std::string idOf(int i) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016x", static_cast<unsigned>(i + 1));
    return buf;
}

// Players straight into Redis, laid out as the server keeps them.
bool load(redisContext* c, const std::string& board, int count, std::vector<Player>& players, std::mt19937& rng) {
    std::uniform_int_distribution<int> score(0, 100000);
    // Commands are pipelined, but only 5000 players at a time, so neither the unsent commands nor
    // the unread replies pile up for the whole load.
    const int batch = 5000;
    for (int start = 0; start < count; start += batch) {
        int end = std::min(count, start + batch);
        for (int i = start; i < end; ++i) {
            Player p{idOf(i), ""};
            // A token is the id, a dot and 32 hex digits, 49 characters in all. It depends only on
            // i, so every run makes the same tokens.
            p.token = p.id + "." + boards::sha256Hex("secret" + std::to_string(i)).substr(0, 32);
            std::string hash = boards::sha256Hex(p.token), key = boards::playerKey(p.id);
            char stored[32];
            std::snprintf(stored, sizeof stored, "%.0f", boards::encodeScore(score(rng), static_cast<unsigned>(i + 1)));
            // This only queues the command in hiredis's output buffer; the first redisGetReply
            // below sends what has gathered.
            redisAppendCommand(c, "HSET %s name P%d token %s", key.c_str(), i, hash.c_str());
            redisAppendCommand(c, "ZADD %s %s %s", boards::boardKey(board).c_str(), stored, p.id.c_str());
            players.push_back(std::move(p));
        }
        // Two commands were queued per player, so two replies are read per player. Any left unread
        // would be taken as the answer to a later redisCommand on this connection.
        for (int i = start; i < end; ++i)
            for (int k = 0; k < 2; ++k) {
                void* r = nullptr;
                if (redisGetReply(c, &r) != REDIS_OK) return false;
                freeReplyObject(r);
            }
    }
    // The loaded entries used the numbers 1 to count in encodeScore, so the board's sequence is
    // set to the next one: 100001 after 100 000 players.
    auto* r = static_cast<redisReply*>(
        redisCommand(c, "SET %s %d", boards::sequenceKey(board).c_str(), count + 1));
    if (!r) return false;
    freeReplyObject(r);
    return true;
}

// Sends one command and waits for its reply, which makes each call a full round trip. The format
// needs one %s for each string given: two, or three when d is set. Both a lost connection (null
// reply) and an error reply from Redis count as failure.
bool rawCommand(redisContext* c, const char* fmt, const char* a, const char* b, const char* d = nullptr) {
    auto* r = static_cast<redisReply*>(d ? redisCommand(c, fmt, a, b, d) : redisCommand(c, fmt, a, b));
    if (!r) return false;
    bool ok = r->type != REDIS_REPLY_ERROR;
    freeReplyObject(r);
    return ok;
}

long long usedMemory(redisContext* c) {
    auto* r = static_cast<redisReply*>(redisCommand(c, "INFO memory"));
    long long v = 0;
    if (r && r->type == REDIS_REPLY_STRING) {
        // The colon keeps this from matching longer field names such as used_memory_rss, and the
        // 12 below skips the label's 12 characters. If the field or the reply is absent the result
        // is 0.
        const char* p = std::strstr(r->str, "used_memory:");
        if (p) v = std::atoll(p + 12);
    }
    if (r) freeReplyObject(r);
    return v;
}

// Microseconds per call of a command inside Redis, from INFO commandstats.
double insideRedis(redisContext* c, const char* cmd) {
    auto* r = static_cast<redisReply*>(redisCommand(c, "INFO commandstats"));
    std::string stats = r && r->type == REDIS_REPLY_STRING ? r->str : "";
    if (r) freeReplyObject(r);
    // The trailing colon makes the command name match whole. A command not called since the last
    // CONFIG RESETSTAT has no line here, and the result is 0.
    auto p = stats.find(std::string("cmdstat_") + cmd + ":");
    if (p == std::string::npos) return 0.0;
    // The search starts at the command's own line, since each command's line carries a field of
    // this name. The 14 below is the length of "usec_per_call=".
    auto q = stats.find("usec_per_call=", p);
    return q == std::string::npos ? 0.0 : std::atof(stats.c_str() + q + 14);
}

// One keep-alive HTTP/1.1 connection to the board server: a request is one
// write, its reply read until its Content-Length is in. Enough for brunthe-boards
// (every reply has a length), nothing more.
class ThinHttp {
public:
    // Only the port after the last colon is taken from the URL; the connection goes to the
    // loopback address whatever host is written there. On failure fd_ stays -1 and every request()
    // returns 0.
    explicit ThinHttp(const std::string& url) {
        auto colon = url.rfind(':');
        int port = colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // TCP_NODELAY turns off Nagle's algorithm, so a small request is not held back waiting for
        // an acknowledgement, which would show up as server latency.
        int one = 1;
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
            if (fd_ >= 0) close(fd_);
            fd_ = -1;
        }
    }
    ~ThinHttp() {
        if (fd_ >= 0) close(fd_);
    }
    // The destructor closes the socket, so a copy would close the same descriptor a second time.
    ThinHttp(const ThinHttp&) = delete;
    ThinHttp& operator=(const ThinHttp&) = delete;

    // The reply's status (0: the connection failed) and its body.
    int request(const char* method, const std::string& path, const std::string& token, const std::string& body,
                std::string& replyBody) {
        // There is no reconnecting: after one failure each later request returns 0 at once and its
        // caller counts it as failed.
        if (fd_ < 0) return 0;
        out_.clear();
        out_ += method;
        out_ += ' ';
        out_ += path;
        out_ += " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n";
        if (!token.empty()) out_ += "Authorization: Bearer " + token + "\r\n";
        if (!body.empty()) out_ += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        out_ += "\r\n";
        out_ += body;
        // send may take only part of the request, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the bench.
        for (size_t sent = 0; sent < out_.size();) {
            ssize_t n = send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return fail();
            sent += static_cast<size_t>(n);
        }
        // One request is out at a time, so nothing of a next reply can be waiting in the buffer
        // when it is cleared.
        in_.clear();
        size_t headerEnd = std::string::npos, length = 0;
        while (true) {
            if (headerEnd == std::string::npos) {
                // The whole buffer is searched again after each read, because the blank line may
                // arrive split between two reads.
                headerEnd = in_.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    // Header names ignore case, and the leading line break ties the match to the
                    // start of a header line. A match beyond headerEnd would be text in the body,
                    // so it is refused. The 17 below is the length of the searched text.
                    const char* cl = strcasestr(in_.c_str(), "\r\ncontent-length:");
                    if (!cl || cl > in_.c_str() + headerEnd) return fail();
                    length = std::strtoul(cl + 17, nullptr, 10);
                }
            }
            // The 4 is the blank line's own bytes: with headerEnd at 120 and a length of 30, the
            // reply is whole at 154 bytes. Testing before recv matters, as another read on a
            // kept-open connection would block once everything is in.
            if (headerEnd != std::string::npos && in_.size() >= headerEnd + 4 + length) break;
            char buf[16384];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return fail();
            in_.append(buf, static_cast<size_t>(n));
        }
        replyBody.assign(in_, headerEnd + 4, length);
        // In "HTTP/1.1 200" the status digits start at offset 9.
        return in_.size() > 12 && in_.compare(0, 5, "HTTP/") == 0 ? std::atoi(in_.c_str() + 9) : fail();
    }

private:
    // Closes the connection as well as reporting 0, because after a broken exchange leftover bytes
    // could be read as the next reply.
    int fail() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return 0;
    }
    int fd_ = -1;
    // Kept as members so their memory is reused from one request to the next.
    std::string out_, in_;
};

// A submit and a top 10 on the thin connection; false unless the reply is whole.
bool thinSubmit(ThinHttp& http, const std::string& board, const std::string& token, int score) {
    std::string body;
    if (http.request("POST", "/v1/boards/" + board + "/scores", token, "{\"score\": " + std::to_string(score) + "}",
                     body) != 200)
        return false;
    // With exceptions off, a body that is not JSON gives a discarded value, which is not an
    // object, so the function returns false instead of throwing.
    auto j = nlohmann::json::parse(body, nullptr, false);
    return j.is_object() && j.contains("rank") && j.contains("best");
}

bool thinTop(ThinHttp& http, const std::string& board, size_t n) {
    std::string body;
    if (http.request("GET", "/v1/boards/" + board + "/top?n=" + std::to_string(n), "", "", body) != 200) return false;
    auto j = nlohmann::json::parse(body, nullptr, false);
    // Exactly n entries are demanded; a short list counts as a failure.
    return j.is_array() && j.size() == n;
}

int tenMillion(int redisPort) {
    redisContext* c = redisConnect("127.0.0.1", redisPort);
    if (!c || c->err) return std::fprintf(stderr, "no redis\n"), 1;
    const int n = 10000000;
    const std::string key = "b:{ten_million}";
    long long before = usedMemory(c);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> score(0, 1000000);
    auto t0 = Clock::now();
    const int batch = 10000;
    for (int start = 0; start < n; start += batch) {
        // No clamp at the end here, so n must stay a multiple of batch: 10 000 000 / 10 000 is
        // 1000 full batches.
        for (int i = start; i < start + batch; ++i) {
            char stored[32];
            std::snprintf(stored, sizeof stored, "%.0f", boards::encodeScore(score(rng), static_cast<unsigned>(i + 1)));
            std::string id = idOf(i);
            redisAppendCommand(c, "ZADD %s %s %s", key.c_str(), stored, id.c_str());
        }
        for (int i = 0; i < batch; ++i) {
            void* r = nullptr;
            if (redisGetReply(c, &r) != REDIS_OK) return std::fprintf(stderr, "load failed\n"), 1;
            freeReplyObject(r);
        }
    }
    double loadSeconds = seconds(t0, Clock::now());
    long long after = usedMemory(c);
    freeReplyObject(redisCommand(c, "CONFIG RESETSTAT"));  // the figures inside Redis: the measured calls only
    std::vector<double> zadd, rank;
    for (int i = 0; i < 20000; ++i) {
        // The id is one already loaded, so ZADD GT updates a member and the set stays at n members
        // throughout the measurement.
        std::string id = idOf(static_cast<int>(rng() % n));
        char stored[32];
        std::snprintf(stored, sizeof stored, "%.0f",
                      boards::encodeScore(score(rng), static_cast<unsigned>(n + i + 1)));
        // The middle clock reading ends the ZADD and starts the ZREVRANK, so the two times meet
        // without a gap.
        auto a = Clock::now();
        rawCommand(c, "ZADD %s GT %s %s", key.c_str(), stored, id.c_str());
        auto b = Clock::now();
        rawCommand(c, "ZREVRANK %s %s", key.c_str(), id.c_str());
        auto d = Clock::now();
        zadd.push_back(seconds(a, b) * 1e6);
        rank.push_back(seconds(b, d) * 1e6);
    }
    std::printf("ten million: %d members loaded in %.1f s (pipelined)\n", n, loadSeconds);
    std::printf("ten million: sorted set holds %.0f MB, %.0f bytes per member\n", (after - before) / 1e6,
                static_cast<double>(after - before) / n);
    std::printf("ten million: ZADD GT round trip median %.1f us, p99 %.1f us; inside redis %.2f us per call\n",
                percentile(zadd, 0.5), percentile(zadd, 0.99), insideRedis(c, "zadd"));
    std::printf("ten million: ZREVRANK round trip median %.1f us, p99 %.1f us; inside redis %.2f us per call\n",
                percentile(rank, 0.5), percentile(rank, 0.99), insideRedis(c, "zrevrank"));
    redisFree(c);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Log::setSink({});
    // Line buffering brings each line out as it is finished, even into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // make bench's flags go to every bench: a filter that leaves "boards" out skips this one.
    const std::string filter = "--benchmark_filter=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], filter.c_str(), filter.size()) == 0) {
            try {
                // The filter is a search, not a full match: "oar" runs this bench, "^endless"
                // skips it with exit code 0. This is decided before any server is started.
                if (!std::regex_search("boards", std::regex(argv[i] + filter.size()))) return 0;
            } catch (const std::regex_error&) {
                return std::fprintf(stderr, "boards bench: %s is not a regular expression\n", argv[i]), 2;
            }
        }
    // The figure lies far above the 56 000 submits the whole run sends: 20 000 thin, 20 000
    // through the game's client and 16 000 from the threads.
    boardstack::BoardStack stack(R"({"writesPerMinute": 1000000000})");
    if (!stack.ready()) return std::fprintf(stderr, "boards bench: redis-server or brunthe-boards did not start\n"), 1;
    // Recognised only as the first argument. It uses the stack's Redis and returns before any of
    // the board comparison.
    if (argc > 1 && std::strcmp(argv[1], "--ten-million") == 0) return tenMillion(stack.redisPort());

    redisContext* raw = redisConnect("127.0.0.1", stack.redisPort());
    if (!raw || raw->err) return std::fprintf(stderr, "boards bench: no redis\n"), 1;
    // One generator with a fixed seed serves both load() and the measured loops, so a change in
    // how many numbers load() draws also changes which players are picked later.
    std::mt19937 rng(1);
    std::vector<Player> players;
    long long memoryBefore = usedMemory(raw);
    auto t0 = Clock::now();
    if (!load(raw, kBoard, kPlayers, players, rng)) return std::fprintf(stderr, "boards bench: load failed\n"), 1;
    double loaded = seconds(t0, Clock::now());
    // Read before the COPY below, which would otherwise add a second board to the bytes per
    // player.
    double bytesPerPlayer = static_cast<double>(usedMemory(raw) - memoryBefore) / kPlayers;
    // Raw writes go to a copy of the board, so both sides write a set of the same size.
    if (!rawCommand(raw, "COPY %s %s", boards::boardKey(kBoard).c_str(), "b:{raw_copy}"))
        return std::fprintf(stderr, "boards bench: COPY failed\n"), 1;

    freeReplyObject(redisCommand(raw, "CONFIG RESETSTAT"));  // from here on, only the measured commands
    BoardClient client(stack.url(), 5);
    ThinHttp thin(stack.url());
    std::uniform_int_distribution<int> pick(0, kPlayers - 1), score(0, 100000);
    double boardsSubmit = 0, rawZadd = 0, gameSubmit = 0;
    std::vector<double> boardsTop, rawTop, gameTop, boardsSubmitLat, gameSubmitLat;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Each round times three blocks of 4000 submits end to end: a to g is the thin client, g
        // to b the game's client, b to d raw ZADD. The rates come from these block times, the p99
        // figures from the separate times taken around each call.
        auto a = Clock::now();
        for (int i = 0; i < kSubmitsPerRound; ++i) {
            const Player& p = players[pick(rng)];
            auto s = Clock::now();
            if (!thinSubmit(thin, kBoard, p.token, score(rng))) ++failures;
            boardsSubmitLat.push_back(seconds(s, Clock::now()) * 1e3);
        }
        auto g = Clock::now();
        for (int i = 0; i < kSubmitsPerRound; ++i) {
            const Player& p = players[pick(rng)];
            auto s = Clock::now();
            if (!client.submit(kBoard, p.token, score(rng)).ok()) ++failures;
            gameSubmitLat.push_back(seconds(s, Clock::now()) * 1e3);
        }
        auto b = Clock::now();
        for (int i = 0; i < kSubmitsPerRound; ++i) {
            const Player& p = players[pick(rng)];
            char stored[32];
            // The raw side numbers its own writes, rising through the rounds: round 0 starts at
            // 100 000 and round 4 ends at 100 000 + 16 000 + 3999 = 119 999.
            std::snprintf(stored, sizeof stored, "%.0f",
                          boards::encodeScore(score(rng), static_cast<unsigned>(kPlayers + round * kSubmitsPerRound + i)));
            if (!rawCommand(raw, "ZADD %s GT %s %s", "b:{raw_copy}", stored, p.id.c_str())) ++failures;
        }
        auto d = Clock::now();
        boardsSubmit += seconds(a, g);
        gameSubmit += seconds(g, b);
        rawZadd += seconds(b, d);
        // The three kinds of read take turns call by call, so a slow moment of the machine falls
        // on all of them.
        for (int i = 0; i < kTopsPerRound; ++i) {
            auto s = Clock::now();
            if (!thinTop(thin, kBoard, 10)) ++failures;
            auto e = Clock::now();
            // Redis ranges include both ends, so 0 to 9 is ten members. This reads the server's
            // own board, not the raw copy, and WITHSCORES is passed as a string because rawCommand
            // takes at least two.
            if (!rawCommand(raw, "ZREVRANGE %s 0 9 %s", boards::boardKey(kBoard).c_str(), "WITHSCORES")) ++failures;
            auto f = Clock::now();
            auto top = client.top(kBoard, 10);
            if (!top.ok() || top.value.size() != 10) ++failures;
            auto h = Clock::now();
            boardsTop.push_back(seconds(s, e) * 1e3);
            rawTop.push_back(seconds(e, f) * 1e3);
            gameTop.push_back(seconds(f, h) * 1e3);
        }
    }
    // Taken before the threads below start, so their 16 000 submits under contention stay out of
    // these averages.
    double evalsha = insideRedis(raw, "evalsha"), zadd = insideRedis(raw, "zadd");

    // The HTTP exchange alone: an unknown board is answered without Redis.
    std::vector<double> httpOnly, gameHttpOnly;
    for (int i = 0; i < 5000; ++i) {
        std::string body;
        auto s = Clock::now();
        // Here 404 is the expected answer and any other status is a failure.
        if (thin.request("GET", "/v1/boards/no_such_board/top?n=1", "", "", body) != 404) ++failures;
        auto e = Clock::now();
        if (client.top("no_such_board", 1).error != BoardError::NotFound) ++failures;
        httpOnly.push_back(seconds(s, e) * 1e6);
        gameHttpOnly.push_back(seconds(e, Clock::now()) * 1e6);
    }

    // Many players at once: several game clients, each on its own connection.
    const int clients = 8, each = 2000;
    // Eight threads add to this one, so it is atomic; the plain failures count is touched by the
    // main thread alone.
    std::atomic<int> manyFailures{0};
    auto m0 = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            // Each thread builds its own client and generator and only reads the shared players,
            // so no lock is needed. Starting threads and making clients falls inside the measured
            // time.
            BoardClient own(stack.url(), 5);
            std::mt19937 r(100 + t);
            for (int i = 0; i < each; ++i)
                if (!own.submit(kBoard, players[r() % kPlayers].token, static_cast<int>(r() % 100000)).ok())
                    ++manyFailures;
        });
    for (auto& th : threads) th.join();
    double manyRate = clients * each / seconds(m0, Clock::now());
    // Read only after the joins, when every thread has added its failures.
    failures += manyFailures;
    redisFree(raw);
    int submits = kRounds * kSubmitsPerRound;
    // Both rates divide the same 20 000 submits, so their ratio is that of the block times: 2 s
    // against 1 s for raw gives 10 000/s against 20 000/s, printed as 0.50.
    double submitRate = submits / boardsSubmit, zaddRate = submits / rawZadd;
    std::printf("boards: %d players loaded in %.2f s, %d submits and %d top-10 reads each side, %d failed\n",
                kPlayers, loaded, submits, kRounds * kTopsPerRound, failures);
    std::printf("boards: redis holds %.0f bytes per player (its record and one board's entry)\n", bytesPerPlayer);
    double gameRate = submits / gameSubmit;
    std::printf("boards submit/s: %.0f (p99 %.3f ms)\n", submitRate, percentile(boardsSubmitLat, 0.99));
    std::printf("boards submit/s through the game's client (libcurl): %.0f (p99 %.3f ms)\n", gameRate,
                percentile(gameSubmitLat, 0.99));
    std::printf("boards submit/s on %d game clients at once: %.0f\n", clients, manyRate);
    std::printf("raw ZADD GT/s: %.0f\n", zaddRate);
    std::printf("inside redis: a submit's script %.1f us, a ZADD GT %.1f us\n", evalsha, zadd);
    std::printf("boards HTTP exchange without redis: median %.1f us (the game's client: %.1f us)\n",
                percentile(httpOnly, 0.5), percentile(gameHttpOnly, 0.5));
    std::printf("boards top-10 p99 ms: %.3f (median %.3f)\n", percentile(boardsTop, 0.99), percentile(boardsTop, 0.5));
    std::printf("boards top-10 through the game's client p99 ms: %.3f (median %.3f)\n", percentile(gameTop, 0.99),
                percentile(gameTop, 0.5));
    std::printf("raw ZREVRANGE top-10 p99 ms: %.3f (median %.3f)\n", percentile(rawTop, 0.99), percentile(rawTop, 0.5));
    std::printf("boards submit through the game's client / raw ZADD: %.2f\n", gameRate / zaddRate);
    std::printf("boards submit / raw ZADD: %.2f\n", submitRate / zaddRate);
    // The figures are printed even when calls failed; a single failure is enough for exit code 1.
    return failures ? 1 : 0;
}
