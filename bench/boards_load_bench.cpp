// The board server under load, on one private redis-server with 100 000
// players: 1, 8, 64 and 512 clients at once submitting and reading the top 10
// (each client one keep-alive connection, a request at a time), beside
// redis-benchmark's raw ZADD GT and ZREVRANGE on the same Redis at the same
// concurrency in the same run; then 10 000 idle keep-alive connections held
// while 8 clients work, 400 of them waking at once, 64 slow clients beside 8
// working ones, a 1 GiB chunked body; then one online room's relay: messages
// a second through it, and the time a message takes through it.
//
// Every loop is bounded in count and time; everything is on 127.0.0.1.
// Last line: "boards submit / raw ZADD GT on 8 clients: R".
// BOARDS_SERVER_FLAGS="--threads N --spin-us U" passes flags to the server.
#include <hiredis/hiredis.h>
#include <sys/epoll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "BoardKeys.h"
#include "Crypto.h"
#include "RoomClient.h"
#include "ServerStack.h"

using namespace serverstack;

namespace {

constexpr const char* kBoard = "brunthe_best_kills";
constexpr int kPlayers = 100000;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Sorts the caller's vector in place and takes the element at p times the count, rounded down: for
// 5 values and p 0.5 that is index 2, the middle one. The min keeps p = 1 inside the vector, and
// no values give 0.
double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Sixteen hex digits of i + 1, padded with zeros, so player 0 is 0000000000000001 and player 254
// ends in ff. The buffer holds those 16 and the closing null.
std::string idOf(int i) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016x", static_cast<unsigned>(i + 1));
    return buf;
}

// Fills Redis directly, without going through the server, and returns the players' bearer tokens
// in player order. An empty vector means the connection or a reply failed. The fixed generator
// seed gives the same scores on every run.
std::vector<std::string> load(int port) {
    std::vector<std::string> tokens;
    redisContext* c = redisConnect("127.0.0.1", port);
    if (!c || c->err) return tokens;
    std::mt19937 rng(1);
    for (int start = 0; start < kPlayers; start += 5000) {
        int end = std::min(kPlayers, start + 5000);
        for (int i = start; i < end; ++i) {
            std::string id = idOf(i);
            // The client's token is the id, a dot and 32 hex digits; Redis gets only the hash of
            // the whole token, so the plain tokens exist just in the returned vector.
            std::string token = id + "." + boards::sha256Hex("secret" + std::to_string(i)).substr(0, 32);
            std::string hash = boards::sha256Hex(token), key = boards::playerKey(id);
            char stored[32];
            // "%.0f" writes the encoded score as a plain whole number, without an exponent or a
            // fraction.
            std::snprintf(stored, sizeof stored, "%.0f",
                          boards::encodeScore(static_cast<std::int64_t>(rng() % 100000), static_cast<unsigned>(i + 1)));
            // Appended commands wait in hiredis's buffer and go out when the first reply is asked
            // for, so a batch of 5000 players costs about one round trip instead of 10 000.
            redisAppendCommand(c, "HSET %s name P%d token %s", key.c_str(), i, hash.c_str());
            redisAppendCommand(c, "ZADD %s %s %s", boards::boardKey(kBoard).c_str(), stored, id.c_str());
            tokens.push_back(token);
        }
        for (int i = start; i < end; ++i)
            for (int k = 0; k < 2; ++k) {
                // Two replies for each player, one for HSET and one for ZADD. All must be read
                // before the next batch, or later calls would receive the replies of earlier
                // commands.
                void* r = nullptr;
                if (redisGetReply(c, &r) != REDIS_OK) return {};
                freeReplyObject(r);
            }
    }
    // The players used the numbers 1 to 100 000 when their scores were encoded, so the board's
    // sequence is set past the last of them.
    freeReplyObject(redisCommand(c, "SET %s %d", boards::sequenceKey(kBoard).c_str(), kPlayers + 1));
    // The raw commands work on this copy: a sorted set that starts with the same members as the
    // board, while the board itself is left alone.
    freeReplyObject(redisCommand(c, "COPY %s %s", boards::boardKey(kBoard).c_str(), "b:{raw}"));
    redisFree(c);
    return tokens;
}

struct Figures {
    double rate = 0, p50 = 0, p99 = 0;
    long errors = 0, done = 0;
};

// A blocking loopback connection, or -1 with nothing left open. The caller closes the descriptor.
int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    int one = 1;
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    // Without this, a small request could be held back by Nagle's algorithm until earlier data is
    // acknowledged, and the wait would show up as server latency.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int driverThreads(int clients) { return clients <= 8 ? 1 : 4; }

// A whole reply at the front of in: its length, or 0 while it is not in.
size_t replyLength(const std::string& in, int& status) {
    // The length counts the head, its blank line of 4 bytes and the body: a head of 80 bytes with
    // Content-Length 20 makes 104. The caller erases just that many bytes from its buffer.
    auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    // The header name is matched in either case, and a match beyond the head is ignored since it
    // would be body text. The 17 skipped characters are the line break and "content-length:".
    // Without the header the reply counts as having no body.
    const char* cl = strcasestr(in.c_str(), "\r\ncontent-length:");
    size_t length = cl && cl < in.c_str() + end ? std::strtoul(cl + 17, nullptr, 10) : 0;
    if (in.size() < end + 4 + length) return 0;
    // "HTTP/1.1 " is 9 characters long, so the status number starts at offset 9.
    status = std::atoi(in.c_str() + 9);
    return end + 4 + length;
}

// clients connections, each sending makeRequest()'s requests one at a time for
// the given time: up to 8 on one thread and one epoll, more on 4 threads (and
// redis-benchmark beside it runs with as many threads).
Figures drive(int port, int clients, double seconds, const std::function<std::string(std::mt19937&)>& makeRequest) {
    const int threads = driverThreads(clients);
    // Each thread writes only to its own slot here and in errors, so no lock is needed; the slots
    // are read after the join.
    std::vector<std::vector<double>> latencies(threads);
    std::vector<long> errors(threads, 0);
    auto t0 = Clock::now();
    auto stopAt = t0 + std::chrono::duration<double>(seconds);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // The remainder goes to the first threads, one each: 10 clients on 4 threads would be
            // 3, 3, 2 and 2.
            int mine = clients / threads + (t < clients % threads ? 1 : 0);
            std::mt19937 rng(1000 + t);
            struct Conn {
                int fd;
                std::string in;
                Clock::time_point sent;
                bool busy = false;
            };
            std::vector<Conn> conns;
            int ep = epoll_create1(EPOLL_CLOEXEC);
            for (int i = 0; i < mine; ++i) {
                int fd = connectTo(port);
                if (fd < 0) {
                    // A failed connection is one error, and the run goes on with fewer clients.
                    ++errors[t];
                    continue;
                }
                conns.push_back({fd, "", {}, false});
            }
            // Sends one request and stamps it just before the send, so the latency includes the
            // sending. A short or failed send is an error and leaves the connection idle, as no
            // reply will come to start its next request.
            auto issue = [&](Conn& c) {
                std::string req = makeRequest(rng);
                c.sent = Clock::now();
                c.busy = send(c.fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size());
                if (!c.busy) ++errors[t];
            };
            for (size_t i = 0; i < conns.size(); ++i) {
                epoll_event e{EPOLLIN, {}};
                // The event carries the connection's index. It stays right because conns neither
                // grows nor shrinks after the loop above.
                e.data.u64 = i;
                epoll_ctl(ep, EPOLL_CTL_ADD, conns[i].fd, &e);
                issue(conns[i]);
            }
            epoll_event events[256];
            char buf[16384];
            // From stopAt on no new request is sent, and replies still under way get 3 more
            // seconds. The loop ends earlier once no connection is waiting for one.
            auto hardStop = stopAt + std::chrono::seconds(3);
            while (Clock::now() < hardStop) {
                bool anyBusy = false;
                for (auto& c : conns) anyBusy = anyBusy || c.busy;
                if (!anyBusy) break;
                // The 50 ms limit brings the loop back to its time check even when the server
                // sends nothing.
                int n = epoll_wait(ep, events, 256, 50);
                for (int k = 0; k < n; ++k) {
                    Conn& c = conns[events[k].data.u64];
                    // One read per event is enough: epoll is level-triggered here and reports the
                    // socket again while bytes are left in it.
                    ssize_t got = recv(c.fd, buf, sizeof buf, 0);
                    // Closed or broken. It is an error only if a reply was due, and the socket
                    // leaves epoll because it would otherwise be reported as readable again and
                    // again.
                    if (got <= 0) {
                        if (c.busy) ++errors[t];
                        c.busy = false;
                        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                        continue;
                    }
                    c.in.append(buf, static_cast<size_t>(got));
                    int status = 0;
                    size_t len = replyLength(c.in, status);
                    // The reply is not complete yet; the bytes stay in c.in and the next event
                    // adds to them.
                    if (len == 0) continue;
                    c.in.erase(0, len);
                    // A reply other than 200 still gives a latency and counts towards the rate,
                    // besides being an error.
                    latencies[t].push_back(msSince(c.sent));
                    if (status != 200) ++errors[t];
                    c.busy = false;
                    if (Clock::now() < stopAt) issue(c);
                }
            }
            for (auto& c : conns) {
                // Still waiting at the hard stop: the reply never came, so it is an error.
                if (c.busy) ++errors[t];
                close(c.fd);
            }
            close(ep);
        });
    for (auto& th : pool) th.join();
    // The clock started before the connections were made and runs until the last thread ends.
    // Taking at least the planned time keeps a run that broke off early from showing too high a
    // rate.
    double elapsed = std::max(seconds, msSince(t0) / 1000 - 0);
    std::vector<double> all;
    Figures f;
    for (int t = 0; t < threads; ++t) {
        all.insert(all.end(), latencies[t].begin(), latencies[t].end());
        f.errors += errors[t];
    }
    f.done = static_cast<long>(all.size());
    f.rate = static_cast<double>(all.size()) / elapsed;
    f.p50 = percentile(all, 0.5);
    f.p99 = percentile(all, 0.99);
    return f;
}

// redis-benchmark's requests per second and p50/p99 (ms) for one command.
Figures redisBenchmark(int port, int clients, int requests, const std::string& command) {
    // Runs the tool through the shell and reads its CSV. The command goes in unquoted, so that its
    // words become separate arguments; -r 100000 makes each __rand_int__ a random number below 100
    // 000.
    std::string out = "";
    std::string cmd = "redis-benchmark -h 127.0.0.1 -p " + std::to_string(port) + " -c " + std::to_string(clients) +
                      " -n " + std::to_string(requests) + " --threads " + std::to_string(driverThreads(clients)) +
                      " -r 100000 --csv " + command + " 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0 && out.size() < 65536) out.append(buf, n);
        pclose(p);
    }
    // "test","rps","avg_latency_ms","min_latency_ms","p50_latency_ms","p95_latency_ms","p99_latency_ms","max_latency_ms"
    Figures f;
    // Finds the last line that opens with a quote, which is the row of figures when a header row
    // precedes it. The search starts before the end so that the final line break is not in the
    // way.
    auto line = out.rfind("\n\"", out.size() - 2);
    std::string last = out.substr(line == std::string::npos ? 0 : line + 1);
    std::vector<std::string> cells;
    std::regex cell("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(last.begin(), last.end(), cell); it != std::sregex_iterator(); ++it)
        cells.push_back((*it)[1]);
    // If the tool is not installed or prints fewer columns, the figures stay 0 and the ratios
    // computed from them are 0 too.
    if (cells.size() >= 7) {
        f.rate = std::atof(cells[1].c_str());
        f.p50 = std::atof(cells[4].c_str());
        f.p99 = std::atof(cells[6].c_str());
    }
    return f;
}

// A random score for a random loaded player. tokens must not be empty, as its size is the divisor;
// main stops before this when loading failed.
std::string submitRequest(const std::vector<std::string>& tokens, std::mt19937& rng) {
    std::string body = "{\"score\": " + std::to_string(rng() % 100000) + "}";
    return std::string("POST /v1/boards/") + kBoard + "/scores HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
           tokens[rng() % tokens.size()] + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The generator is unused and is there to fit the function type drive takes.
std::string topRequest(std::mt19937&) {
    return std::string("GET /v1/boards/") + kBoard + "/top?n=10 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// The server's flags: its Redis, and BOARDS_SERVER_FLAGS (e.g. "--threads 2 --spin-us 0").
std::vector<std::string> serverArgs(const std::string& redis) {
    std::vector<std::string> args{"--redis", redis};
    if (const char* extra = std::getenv("BOARDS_SERVER_FLAGS")) {
        // Splits at white space only, so quotes have no effect and a value cannot contain a space.
        std::istringstream in(extra);
        for (std::string w; in >> w;) args.push_back(w);
    }
    return args;
}

// A room of two of the loaded players: Ann made it, Bob joined; false when it could not be made.
bool makeRoom(int port, const std::string& ann, const std::string& bob, roomclient::RoomClient& a,
              roomclient::RoomClient& b) {
    // The player who makes the room sends a setup; for the one who joins, a null setup leaves the
    // field out.
    auto hello = [](const std::string& token, const char* setup) {
        return std::string("{\"t\":\"hello\",\"token\":\"") + token + "\",\"build\":\"bench\",\"have\":0" +
               (setup ? std::string(",\"setup\":") + setup : "") + "}";
    };
    if (!a.connect(port, "/v1/rooms/new") || !a.sendText(hello(ann, "{\"seed\":1}"))) return false;
    std::string room = a.readText();
    // The searched text is 8 characters long, so the room code is the 6 characters right after it.
    auto at = room.find("\"code\":\"");
    if (at == std::string::npos) return false;
    std::string code = room.substr(at + 8, 6);
    if (!b.connect(port, "/v1/rooms/" + code) || !b.sendText(hello(bob, nullptr))) return false;
    // Reading these messages here leaves the connections ready for the relayed ones. The order
    // follows what each side is sent on joining, and an empty read means failure.
    return !b.readText().empty() && !b.readText().empty() && !a.readText().empty();  // room, peer; peer
}

// One room: how many messages a second pass through it one way, sent back to
// back; then the one-way time of each of 2000 messages sent every 2 ms (both
// clients in this process, so one clock stamps both ends).
void relayFigures(int port, const std::vector<std::string>& tokens, long& failures) {
    using roomclient::Message;
    using roomclient::RoomClient;
    {
        RoomClient a, b;
        if (!makeRoom(port, tokens[0], tokens[1], a, b)) {
            std::printf("relay: the room could not be made\n");
            ++failures;
            return;
        }
        constexpr int n = 20000;
        std::string payload(32, 'r');
        auto t0 = Clock::now();
        // Sending has its own thread so that this one can read meanwhile. If both were done in
        // turn, full socket buffers could block the sender before anyone read.
        std::thread sender([&] {
            for (int i = 0; i < n; ++i) a.sendBinary(payload);
        });
        // Only binary messages are counted. A failed read ends the loop, and each message that is
        // missing then adds one to the failures.
        int got = 0;
        Message m;
        while (got < n && b.read(m, 2)) got += m.binary;
        double seconds = msSince(t0) / 1000;
        sender.join();
        std::printf("relay: %d of %d messages of 32 bytes through one room, %.0f messages/s\n", got, n, got / seconds);
        failures += n - got;
    }
    {
        RoomClient a, b;
        if (!makeRoom(port, tokens[2], tokens[3], a, b)) {
            ++failures;
            return;
        }
        constexpr int n = 2000;
        std::vector<double> ms;
        std::thread sender([&] {
            auto next = Clock::now();
            for (int i = 0; i < n; ++i) {
                // Waiting for a fixed point in time rather than for 2 ms after each send keeps
                // delays from adding up: 2000 messages take about 4 seconds in all.
                std::this_thread::sleep_until(next);
                next += std::chrono::milliseconds(2);
                // The message is nothing but the send time in clock ticks, 8 bytes, which the
                // reader turns back into a duration and subtracts from its own time.
                std::int64_t stamp = Clock::now().time_since_epoch().count();
                a.sendBinary(std::string(reinterpret_cast<const char*>(&stamp), sizeof stamp));
            }
        });
        Message m;
        while (ms.size() < n && b.read(m, 2)) {
            std::int64_t stamp = 0;
            // Messages of another kind or size are skipped without being counted, so they cannot
            // pass for a stamp.
            if (!m.binary || m.data.size() != sizeof stamp) continue;
            std::memcpy(&stamp, m.data.data(), sizeof stamp);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch() -
                                                                   Clock::duration(stamp))
                             .count());
        }
        sender.join();
        std::size_t got = ms.size();
        std::printf("relay: one-way time through the room, %zu of %d messages every 2 ms: p50 %.3f ms, p99 %.3f ms\n",
                    got, n, percentile(ms, 0.5), percentile(ms, 0.99));
        failures += static_cast<long>(n - got);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Lets a filter meant for a whole set of benches skip this one: "boards" is found in
    // "boards_load" and the run goes on, while "physics" is not and the program exits 0 before
    // starting anything.
    const std::string filter = "--benchmark_filter=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], filter.c_str(), filter.size()) == 0) {
            try {
                if (!std::regex_search("boards_load", std::regex(argv[i] + filter.size()))) return 0;
            } catch (const std::regex_error&) {
                return std::fprintf(stderr, "boards load bench: %s is not a regular expression\n", argv[i]), 2;
            }
        }
    // Each idle connection is a descriptor here and one in the server: as many
    // of the 10 000 as the system allows.
    rlimit r{};
    int idleCount = 10000;
    if (getrlimit(RLIMIT_NOFILE, &r) == 0) {
        // Raises the soft limit to the hard one and reads back what was granted. About 1000
        // descriptors are kept for everything else: a limit of 4096 gives 3096 idle connections,
        // 1024 gives 200, and 20 000 gives the full 10 000.
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
        getrlimit(RLIMIT_NOFILE, &r);
        idleCount = static_cast<int>(std::min<rlim_t>(10000, r.rlim_cur > 1200 ? r.rlim_cur - 1000 : 200));
    }
    // Destroyed in reverse order: the server goes before the Redis it uses, and the folder last.
    Folder folder;
    Redis redis;
    Server server;
    // The limits are set far above what the loops below send, and 12 000 connections leave room
    // for the idle 10 000 and the clients working beside them.
    if (!redis.start(folder.path) ||
        !server.start(folder.path, serverArgs(redis.address()),
                      R"({"writesPerMinute": 1000000000, "maxConnections": 12000, "requestSeconds": 2,
                         "roomMessagesPerSecond": 1000000})"))
        return std::fprintf(stderr, "boards load bench: redis-server or brunthe-boards did not start\n"), 1;
    auto tokens = load(redis.port());
    if (tokens.empty()) return std::fprintf(stderr, "boards load bench: load failed\n"), 1;
    int port = server.port();
    long failures = 0;
    double ratio8 = 0;

    std::printf("%-8s %-6s %10s %8s %8s %12s %8s %8s %7s\n", "clients", "what", "boards/s", "p50 ms", "p99 ms",
                "raw/s", "raw p50", "raw p99", "ratio");
    for (int clients : {1, 8, 64, 512}) {
        // The four measurements of a round run one after another, so the server's load and the raw
        // load never compete. The server is measured for a set time, redis-benchmark for a set
        // number of requests.
        Figures sub = drive(port, clients, 1.5, [&](std::mt19937& rng) { return submitRequest(tokens, rng); });
        Figures rawSub = redisBenchmark(redis.port(), clients, clients == 1 ? 30000 : 100000,
                                        "ZADD b:{raw} GT __rand_int__ __rand_int__");
        Figures top = drive(port, clients, 1.5, topRequest);
        Figures rawTop = redisBenchmark(redis.port(), clients, clients == 1 ? 30000 : 100000,
                                        "ZREVRANGE b:{raw} 0 9 WITHSCORES");
        for (auto [what, b, raw] : {std::tuple{"submit", sub, rawSub}, std::tuple{"top10", top, rawTop}}) {
            double ratio = raw.rate > 0 ? b.rate / raw.rate : 0;
            std::printf("%-8d %-6s %10.0f %8.3f %8.3f %12.0f %8.3f %8.3f %7.2f%s\n", clients, what, b.rate, b.p50,
                        b.p99, raw.rate, raw.p50, raw.p99, ratio,
                        b.errors ? (" (" + std::to_string(b.errors) + " errors)").c_str() : "");
            // Errors of the server's runs decide the exit code; a raw run that gave no figures
            // only shows as a ratio of 0.
            failures += b.errors;
        }
        if (clients == 8) ratio8 = rawSub.rate > 0 ? sub.rate / rawSub.rate : 0;
    }

    // 10 000 idle keep-alive connections, each having made one request.
    std::vector<std::unique_ptr<RawHttp>> idle;
    auto t0 = Clock::now();
    // Opening stops after 30 seconds or at the first failure, and the rest of the test goes on
    // with the connections held so far.
    for (int i = 0; i < idleCount && msSince(t0) < 30000; ++i) {
        auto c = std::make_unique<RawHttp>(port, 2);
        if (!c->open() || c->request("GET", std::string("/v1/boards/") + kBoard + "/top?n=1") != 200) {
            ++failures;
            break;
        }
        idle.push_back(std::move(c));
    }
    // Read before the 8 clients start, so that it shows the memory with only the idle connections
    // open.
    long rssIdle = server.residentKb();
    Figures busy = drive(port, 8, 2, [&](std::mt19937& rng) { return submitRequest(tokens, rng); });
    std::printf("idle: %zu keep-alive connections held (opened in %.1f s), server resident %ld MB\n", idle.size(),
                msSince(t0) / 1000, rssIdle / 1024);
    std::printf("idle: 8 clients beside them: %.0f submits/s, p50 %.3f ms, p99 %.3f ms%s\n", busy.rate, busy.p50,
                busy.p99, busy.errors ? " (errors)" : "");
    failures += busy.errors;
    // 400 of them wake at once: every one answered, the slowest within?
    {
        std::string req = std::string("GET /v1/boards/") + kBoard + "/top?n=10 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // The woken connections are spread evenly over the idle ones: 10 000 divided by 400 gives
        // every 25th. With none held n is 0 and the loops never reach the division.
        size_t n = std::min<size_t>(400, idle.size());
        auto w0 = Clock::now();
        for (size_t i = 0; i < n; ++i) idle[i * (idle.size() / n)]->sendAll(req);
        int answered = 0;
        // All requests are out before the first reply is read, so the time after this loop covers
        // the slowest answer.
        for (size_t i = 0; i < n; ++i) {
            std::string body;
            if (idle[i * (idle.size() / n)]->readReply(body) == 200) ++answered;
        }
        std::printf("idle: %d of %zu idle connections woken at once answered, the last after %.1f ms\n", answered, n,
                    msSince(w0));
        failures += static_cast<long>(n) - answered;
    }
    idle.clear();

    // 64 slow clients, a header byte each every 100 ms, beside 8 working clients.
    {
        std::vector<std::unique_ptr<RawHttp>> slow;
        for (int i = 0; i < 64; ++i) slow.push_back(std::make_unique<RawHttp>(port, 0.2));
        std::atomic<bool> done{false};
        std::thread dribble([&] {
            const std::string header = "POST /v1/players HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            // At most 40 rounds send 40 of the header's 44 bytes, so no slow request is ever
            // complete.
            for (size_t k = 0; k < 40 && !done; ++k) {
                for (auto& c : slow)
                    if (c->open()) c->sendAll(std::string(1, k < header.size() ? header[k] : 's'));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        Figures f = drive(port, 8, 2, [&](std::mt19937& rng) { return submitRequest(tokens, rng); });
        // Set after the measurement, so the slow clients keep sending beside it. The join must
        // come before closedByServer, since the thread uses the same connections.
        done = true;
        dribble.join();
        int cut = 0;
        for (auto& c : slow) cut += c->closedByServer() ? 1 : 0;
        std::printf("slow: 8 clients beside 64 slow ones: %.0f submits/s, p99 %.3f ms; %d of 64 slow ones cut off\n",
                    f.rate, f.p99, cut);
        failures += f.errors;
    }

    // A 1 GiB chunked body: the server answers 413 and reads no further.
    {
        RawHttp c(port, 1);
        c.sendAll("POST /v1/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The chunk size is in hex: 100000 is 1 048 576 bytes, or 1 MiB, so 1024 chunks make the 1
        // GiB.
        std::string chunk = "100000\r\n" + std::string(1 << 20, 'x') + "\r\n";
        long sentMb = 0, rssMax = 0;
        auto c0 = Clock::now();
        // Ends after 1024 chunks, after 10 seconds, or when a send fails because the server has
        // closed. The memory is sampled after each chunk to catch a server that stores the body.
        while (sentMb < 1024 && msSince(c0) < 10000 && c.sendAll(chunk)) {
            ++sentMb;
            rssMax = std::max(rssMax, server.residentKb());
        }
        std::string body;
        int status = c.readReply(body);
        rssMax = std::max(rssMax, server.residentKb());
        std::printf("chunked: %ld MB of a 1 GiB body taken before the server closed; status %d; server resident at "
                    "most %ld MB\n",
                    sentMb, status, rssMax / 1024);
        // A status of 0 passes as well: closing a connection with unread data can reset it, and
        // the answer may be lost with it.
        if (status != 413 && status != 0) ++failures;
    }
    relayFigures(port, tokens, failures);
    std::printf("boards submit / raw ZADD GT on 8 clients: %.2f\n", ratio8);
    // Failures alone set the exit code; the figures, the closing ratio among them, are for the
    // reader to judge.
    return failures ? 1 : 0;
}
