// brunthe-boards --listen HOST:PORT --redis HOST:PORT [--settings FILE]
// Serves the game's boards over HTTP on a Redis. Port 0 in --listen takes a
// free port. The first line on stdout is "listening on http://HOST:PORT".
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "BoardServer.h"

namespace {

bool hostPort(const std::string& s, std::string& host, int& port) {
    auto colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = s.substr(0, colon);
    std::string p = s.substr(colon + 1);
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::atoi(p.c_str());
    return port <= 65535;
}

int usage() {
    std::fprintf(stderr, "usage: brunthe-boards --listen HOST:PORT --redis HOST:PORT [--settings FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen, redis, settingsPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        if (a == "--listen")
            listen = argv[++i];
        else if (a == "--redis")
            redis = argv[++i];
        else if (a == "--settings")
            settingsPath = argv[++i];
        else
            return usage();
    }
    std::string host, redisHost;
    int port = 0, redisPort = 0;
    if (!hostPort(listen, host, port) || !hostPort(redis, redisHost, redisPort) || redisPort == 0) return usage();

    boards::BoardSettings settings = boards::BoardSettings::defaults();
    std::string error;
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

    httplib::Server server;
    boards::BoardServer boards(settings, redisHost, redisPort);
    boards.install(server);
    if (port == 0) {
        port = server.bind_to_any_port(host.c_str());
        if (port <= 0) {
            std::fprintf(stderr, "brunthe-boards: cannot listen on %s\n", listen.c_str());
            return 1;
        }
    } else if (!server.bind_to_port(host.c_str(), port)) {
        std::fprintf(stderr, "brunthe-boards: cannot listen on %s\n", listen.c_str());
        return 1;
    }
    std::printf("listening on http://%s:%d\n", host.c_str(), port);
    std::fflush(stdout);

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    });
    server.listen_after_bind();
    // listen ended by itself (not through a signal): wake the stopper.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
