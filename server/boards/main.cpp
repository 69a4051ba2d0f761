// brunthe-boards --listen HOST:PORT (--redis ADDRESS | --redis-cluster ADDRESS[,ADDRESS...])
//                [--redis-user NAME] [--redis-password-file FILE] [--settings FILE] [--threads N]
//                [--spin-us N]
// Serves the game's boards over HTTP and its online rooms over WebSockets, on a
// Redis or a Redis Cluster. Port 0 in --listen takes a free port. The first line on stdout is
// "listening on http://HOST:PORT". An ADDRESS is HOST:PORT, redis://HOST:PORT
// or rediss://HOST:PORT (TLS, checked against the system's certificates). The
// password comes from the file, else from BRUNTHE_REDIS_PASSWORD, never from a
// flag.
#include <signal.h>
#include <sys/resource.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BoardServer.h"
#include "CreationLimiter.h"
#include "HttpServer.h"
#include "LogLimiter.h"
#include "RedisLink.h"
#include "Secrets.h"

namespace {

namespace asio = boost::asio;

int usage(FILE* to = stderr) {
    std::fprintf(to,
                 "usage: brunthe-boards --listen HOST:PORT (--redis ADDRESS | --redis-cluster ADDRESS[,ADDRESS...])\n"
                 "                      [--redis-user NAME] [--redis-password-file FILE] [--settings FILE] "
                 "[--threads N] [--spin-us N]\n");
    return to == stderr ? 2 : 0;
}

// Every descriptor the system lets this process have: each connection is one.
void raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

struct Worker {
    asio::io_context io{1};
    std::unique_ptr<boards::RedisRouter> redis;
    std::unique_ptr<boards::BoardServer> boards;
    std::unique_ptr<boards::HttpWorker> http;
    std::thread thread;
};

}  // namespace

int main(int argc, char** argv) {
    std::string listen, redis, cluster, settingsPath, user, passwordFile;
    std::chrono::microseconds spin(0);
    int threads = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return usage(stdout);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0 || (a != "--listen" && a != "--redis" && a != "--redis-cluster" && a != "--settings" &&
                                      a != "--redis-user" && a != "--redis-password-file" && a != "--spin-us" &&
                                      a != "--threads"))
            return std::fprintf(stderr, "brunthe-boards: unknown argument '%s'\n", a.c_str()), usage();
        if (i + 1 >= argc) return std::fprintf(stderr, "brunthe-boards: %s needs a value\n", a.c_str()), usage();
        std::string v = argv[++i];
        if (a == "--listen")
            listen = v;
        else if (a == "--redis")
            redis = v;
        else if (a == "--redis-cluster")
            cluster = v;
        else if (a == "--settings")
            settingsPath = v;
        else if (a == "--redis-user")
            user = v;
        else if (a == "--redis-password-file")
            passwordFile = v;
        else if (a == "--spin-us" && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos)
            spin = std::chrono::microseconds(std::atoi(v.c_str()));
        else if (a == "--threads" && v.size() <= 2 && v.find_first_not_of("0123456789") == std::string::npos &&
                 std::atoi(v.c_str()) >= 1)
            threads = std::atoi(v.c_str());
        else
            return usage();
    }
    if (redis.empty() == cluster.empty()) return usage();

    std::string error;
    boards::RedisNode here;
    if (!boards::readRedisAddress(listen, here, error) || here.tls) {
        // --listen takes HOST:PORT with port 0 allowed: read it as an address with a stand-in port.
        auto colon = listen.rfind(':');
        if (colon == std::string::npos || listen.substr(colon + 1) != "0" ||
            !boards::readRedisAddress(listen.substr(0, colon) + ":1", here, error))
            return std::fprintf(stderr, "brunthe-boards: --listen: %s\n", error.c_str()), usage();
        here.port = 0;
    }
    std::vector<boards::RedisNode> nodes;
    if (!boards::readRedisAddresses(cluster.empty() ? redis : cluster, nodes, error) ||
        (!redis.empty() && nodes.size() != 1))
        return std::fprintf(stderr, "brunthe-boards: %s\n", error.empty() ? "--redis takes one address" : error.c_str()),
               2;

    boards::RedisAuth auth;
    auth.user = user;
    if (!passwordFile.empty()) {
        if (!boards::loadSecret(passwordFile, auth.password, error))
            return std::fprintf(stderr, "brunthe-boards: %s\n", error.c_str()), 2;
    } else if (const char* env = std::getenv("BRUNTHE_REDIS_PASSWORD"); env && *env) {
        if (!boards::readSecret(env, auth.password, error))
            return std::fprintf(stderr, "brunthe-boards: BRUNTHE_REDIS_PASSWORD: %s\n", error.c_str()), 2;
    }

    boards::BoardSettings settings = boards::BoardSettings::defaults();
    if (!settingsPath.empty() && !boards::BoardSettings::load(settingsPath, settings, error)) {
        std::fprintf(stderr, "brunthe-boards: %s\n", error.c_str());
        return 2;
    }

    // SIGINT and SIGTERM end the server from a thread of its own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_default_verify_paths();  // the system's certificates (SSL_CERT_FILE / SSL_CERT_DIR honoured)

    boards::LogLimiter log;
    boards::CreationLimiter creations(settings.playersPerMinute);
    std::atomic<int> connections{0};
    boards::ServerLimits limits;
    limits.http.maxBody = settings.maxBodyBytes;
    limits.idleTime = std::chrono::seconds(settings.idleSeconds);
    limits.requestTime = std::chrono::seconds(settings.requestSeconds);
    limits.maxConnections = settings.maxConnections;
    limits.retryAfterSeconds = settings.retryAfterSeconds;

    boards::RoomLimits roomLimits;
    roomLimits.idleTime = std::chrono::seconds(settings.roomIdleSeconds);
    roomLimits.pingTime = std::chrono::seconds(settings.roomPingSeconds);
    roomLimits.relayDelay = std::chrono::milliseconds(settings.relayDelayMs);
    roomLimits.messagesPerSecond = settings.roomMessagesPerSecond;
    roomLimits.maxRooms = settings.maxRooms;
    boards::Rooms rooms(roomLimits, connections, log);

    std::vector<std::unique_ptr<Worker>> workers;
    int port = here.port;
    try {
        for (int t = 0; t < threads; ++t) {
            auto w = std::make_unique<Worker>();
            auto acceptor = boards::listenOn(w->io, here.host, port);
            port = acceptor.local_endpoint().port();
            w->redis = std::make_unique<boards::RedisRouter>(w->io, nodes, !cluster.empty(), auth, &tls,
                                                             boards::RedisTimings{}, log);
            w->boards = std::make_unique<boards::BoardServer>(settings, *w->redis, creations, log, &rooms);
            auto* server = w->boards.get();
            w->http = std::make_unique<boards::HttpWorker>(
                w->io, std::move(acceptor), limits,
                [server](const std::shared_ptr<boards::Exchange>& ex) { server->handle(ex); }, connections, log);
            workers.push_back(std::move(w));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brunthe-boards: cannot listen on %s: %s\n", listen.c_str(), e.what());
        return 1;
    }
    bool v6 = here.host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d\n", v6 ? "[" : "", here.host.c_str(), v6 ? "]" : "", port);
    std::fflush(stdout);

    rooms.startSweeping(workers.front()->io);
    for (auto& w : workers) {
        w->http->start();
        w->thread = std::thread([&io = w->io, spin] {
            // With --spin-us, after a handler ran, look for the next one that
            // long before sleeping: under load the next request or reply may
            // be there within microseconds, sooner than a sleeping thread
            // wakes. Off by default (it did not pay on a shared machine).
            auto guard = asio::make_work_guard(io);
            while (!io.stopped()) {
                io.run_one();
                auto until = std::chrono::steady_clock::now() + spin;
                while (!io.stopped() && std::chrono::steady_clock::now() < until)
                    if (io.poll() > 0) until = std::chrono::steady_clock::now() + spin;
            }
        });
    }
    int sig = 0;
    sigwait(&stopSignals, &sig);
    for (auto& w : workers) w->io.stop();
    for (auto& w : workers) w->thread.join();
    rooms.shutdown();
    for (auto& w : workers) {
        w->http.reset();
        w->boards.reset();
        w->redis.reset();
    }
    return 0;
}
