// The board server against raw Redis, in one run, on one private redis-server
// with 100 000 players loaded on a board.
//
// Boards: the game's BoardClient on one connection to brunthe-boards, which
// runs the protocol on its pool of Redis connections. Raw: one hiredis
// connection sending the command the server's own work rests on, one round
// trip at a time: ZADD ... GT for a submit, ZREVRANGE ... WITHSCORES for a
// top 10. The two alternate in rounds so drift in the machine's speed hits both.
//
// Prints rates and p99 latencies and, last, "boards submit / raw ZADD: R".
// boards_bench --ten-million: what a 10-million-member sorted set holds and how
// long ZADD and ZREVRANK take on it (takes about two minutes and 1.5 GB).
#include <hiredis/hiredis.h>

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

#include "BoardClient.h"
#include "BoardKeys.h"
#include "BoardStack.h"
#include "Crypto.h"
#include "Log.h"

using namespace brunthe;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kBoard = "brunthe_best_kills";
constexpr int kPlayers = 100000;
constexpr int kRounds = 5;
constexpr int kSubmitsPerRound = 4000;
constexpr int kTopsPerRound = 1000;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

struct Player {
    std::string id, token;
};

std::string idOf(int i) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016x", static_cast<unsigned>(i + 1));
    return buf;
}

// Players straight into Redis, laid out as the server keeps them.
bool load(redisContext* c, const std::string& board, int count, std::vector<Player>& players, std::mt19937& rng) {
    std::uniform_int_distribution<int> score(0, 100000);
    const int batch = 5000;
    for (int start = 0; start < count; start += batch) {
        int end = std::min(count, start + batch);
        for (int i = start; i < end; ++i) {
            Player p{idOf(i), ""};
            p.token = p.id + "." + boards::sha256Hex("secret" + std::to_string(i)).substr(0, 32);
            std::string hash = boards::sha256Hex(p.token), key = boards::playerKey(p.id);
            char stored[32];
            std::snprintf(stored, sizeof stored, "%.0f", boards::encodeScore(score(rng), static_cast<unsigned>(i + 1)));
            redisAppendCommand(c, "HSET %s name P%d token %s", key.c_str(), i, hash.c_str());
            redisAppendCommand(c, "ZADD %s %s %s", boards::boardKey(board).c_str(), stored, p.id.c_str());
            players.push_back(std::move(p));
        }
        for (int i = start; i < end; ++i)
            for (int k = 0; k < 2; ++k) {
                void* r = nullptr;
                if (redisGetReply(c, &r) != REDIS_OK) return false;
                freeReplyObject(r);
            }
    }
    auto* r = static_cast<redisReply*>(
        redisCommand(c, "SET %s %d", boards::sequenceKey(board).c_str(), count + 1));
    if (!r) return false;
    freeReplyObject(r);
    return true;
}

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
    auto p = stats.find(std::string("cmdstat_") + cmd + ":");
    if (p == std::string::npos) return 0.0;
    auto q = stats.find("usec_per_call=", p);
    return q == std::string::npos ? 0.0 : std::atof(stats.c_str() + q + 14);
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
        std::string id = idOf(static_cast<int>(rng() % n));
        char stored[32];
        std::snprintf(stored, sizeof stored, "%.0f",
                      boards::encodeScore(score(rng), static_cast<unsigned>(n + i + 1)));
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
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // make bench's flags go to every bench: a filter that leaves "boards" out skips this one.
    const std::string filter = "--benchmark_filter=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], filter.c_str(), filter.size()) == 0) {
            try {
                if (!std::regex_search("boards", std::regex(argv[i] + filter.size()))) return 0;
            } catch (const std::regex_error&) {
                return std::fprintf(stderr, "boards bench: %s is not a regular expression\n", argv[i]), 2;
            }
        }
    boardstack::BoardStack stack(R"({"writesPerMinute": 1000000000})");
    if (!stack.ready()) return std::fprintf(stderr, "boards bench: redis-server or brunthe-boards did not start\n"), 1;
    if (argc > 1 && std::strcmp(argv[1], "--ten-million") == 0) return tenMillion(stack.redisPort());

    redisContext* raw = redisConnect("127.0.0.1", stack.redisPort());
    if (!raw || raw->err) return std::fprintf(stderr, "boards bench: no redis\n"), 1;
    std::mt19937 rng(1);
    std::vector<Player> players;
    long long memoryBefore = usedMemory(raw);
    auto t0 = Clock::now();
    if (!load(raw, kBoard, kPlayers, players, rng)) return std::fprintf(stderr, "boards bench: load failed\n"), 1;
    double loaded = seconds(t0, Clock::now());
    double bytesPerPlayer = static_cast<double>(usedMemory(raw) - memoryBefore) / kPlayers;
    // Raw writes go to a copy of the board, so both sides write a set of the same size.
    if (!rawCommand(raw, "COPY %s %s", boards::boardKey(kBoard).c_str(), "b:{raw_copy}"))
        return std::fprintf(stderr, "boards bench: COPY failed\n"), 1;

    freeReplyObject(redisCommand(raw, "CONFIG RESETSTAT"));  // from here on, only the measured commands
    BoardClient client(stack.url(), 5);
    std::uniform_int_distribution<int> pick(0, kPlayers - 1), score(0, 100000);
    double boardsSubmit = 0, rawZadd = 0;
    std::vector<double> boardsTop, rawTop, boardsSubmitLat;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto a = Clock::now();
        for (int i = 0; i < kSubmitsPerRound; ++i) {
            const Player& p = players[pick(rng)];
            auto s = Clock::now();
            if (!client.submit(kBoard, p.token, score(rng)).ok()) ++failures;
            boardsSubmitLat.push_back(seconds(s, Clock::now()) * 1e3);
        }
        auto b = Clock::now();
        for (int i = 0; i < kSubmitsPerRound; ++i) {
            const Player& p = players[pick(rng)];
            char stored[32];
            std::snprintf(stored, sizeof stored, "%.0f",
                          boards::encodeScore(score(rng), static_cast<unsigned>(kPlayers + round * kSubmitsPerRound + i)));
            if (!rawCommand(raw, "ZADD %s GT %s %s", "b:{raw_copy}", stored, p.id.c_str())) ++failures;
        }
        auto d = Clock::now();
        boardsSubmit += seconds(a, b);
        rawZadd += seconds(b, d);
        for (int i = 0; i < kTopsPerRound; ++i) {
            auto s = Clock::now();
            auto top = client.top(kBoard, 10);
            if (!top.ok() || top.value.size() != 10) ++failures;
            auto e = Clock::now();
            if (!rawCommand(raw, "ZREVRANGE %s 0 9 %s", boards::boardKey(kBoard).c_str(), "WITHSCORES")) ++failures;
            auto f = Clock::now();
            boardsTop.push_back(seconds(s, e) * 1e3);
            rawTop.push_back(seconds(e, f) * 1e3);
        }
    }
    double evalsha = insideRedis(raw, "evalsha"), zadd = insideRedis(raw, "zadd");

    // The HTTP exchange alone: an unknown board is answered without Redis.
    std::vector<double> httpOnly;
    for (int i = 0; i < 5000; ++i) {
        auto s = Clock::now();
        if (client.top("no_such_board", 1).error != BoardError::NotFound) ++failures;
        httpOnly.push_back(seconds(s, Clock::now()) * 1e6);
    }

    // Many players at once: several game clients, each on its own connection.
    const int clients = 8, each = 2000;
    std::atomic<int> manyFailures{0};
    auto m0 = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            BoardClient own(stack.url(), 5);
            std::mt19937 r(100 + t);
            for (int i = 0; i < each; ++i)
                if (!own.submit(kBoard, players[r() % kPlayers].token, static_cast<int>(r() % 100000)).ok())
                    ++manyFailures;
        });
    for (auto& th : threads) th.join();
    double manyRate = clients * each / seconds(m0, Clock::now());
    failures += manyFailures;
    redisFree(raw);
    int submits = kRounds * kSubmitsPerRound;
    double submitRate = submits / boardsSubmit, zaddRate = submits / rawZadd;
    std::printf("boards: %d players loaded in %.2f s, %d submits and %d top-10 reads each side, %d failed\n",
                kPlayers, loaded, submits, kRounds * kTopsPerRound, failures);
    std::printf("boards: redis holds %.0f bytes per player (its record and one board's entry)\n", bytesPerPlayer);
    std::printf("boards submit/s: %.0f (p99 %.3f ms)\n", submitRate, percentile(boardsSubmitLat, 0.99));
    std::printf("boards submit/s on %d client connections at once: %.0f\n", clients, manyRate);
    std::printf("raw ZADD GT/s: %.0f\n", zaddRate);
    std::printf("inside redis: a submit's script %.1f us, a ZADD GT %.1f us\n", evalsha, zadd);
    std::printf("boards HTTP exchange without redis: median %.1f us\n", percentile(httpOnly, 0.5));
    std::printf("boards top-10 p99 ms: %.3f (median %.3f)\n", percentile(boardsTop, 0.99), percentile(boardsTop, 0.5));
    std::printf("raw ZREVRANGE top-10 p99 ms: %.3f (median %.3f)\n", percentile(rawTop, 0.99), percentile(rawTop, 0.5));
    std::printf("boards submit / raw ZADD: %.2f\n", submitRate / zaddRate);
    return failures ? 1 : 0;
}
