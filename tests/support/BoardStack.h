#pragma once
// A private redis-server and board server on free loopback ports, for the board
// tests and the board benchmark. Everything it starts it stops (SIGTERM, then
// SIGKILL after a bounded wait) and its folder is removed at the end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef BRUNTHE_BOARDS_BINARY
#error "BRUNTHE_BOARDS_BINARY names the board server to start"
#endif

namespace boardstack {

using Clock = std::chrono::steady_clock;

// A port nobody listens on now (the kernel's pick; another process may take it
// before we do, so starters retry).
inline int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof a;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

// Sends "PING" to 127.0.0.1:port and waits up to 200 ms for "+PONG".
inline bool redisAnswers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && write(fd, "PING\r\n", 6) == 6) {
        pollfd p{fd, POLLIN, 0};
        char buf[16] = {};
        if (poll(&p, 1, 200) == 1 && read(fd, buf, sizeof buf - 1) > 0) ok = std::strncmp(buf, "+PONG", 5) == 0;
    }
    close(fd);
    return ok;
}

// One inline command to the stack's own Redis, the first line of its reply.
inline std::string redisLine(int port, const std::string& command) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    std::string line;
    std::string out = command + "\r\n";
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size())) {
        pollfd p{fd, POLLIN, 0};
        char buf[256] = {};
        if (poll(&p, 1, 1000) == 1 && read(fd, buf, sizeof buf - 1) > 0) line = buf;
    }
    close(fd);
    return line.substr(0, line.find('\r'));
}

class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    // Starts argv; its stdout comes to readLine() when captured, else to logPath.
    bool start(const std::vector<std::string>& argv, const std::string& logPath, bool capture) {
        int out[2] = {-1, -1};
        if (capture && pipe2(out, O_CLOEXEC) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) dup2(log, 2);
            dup2(capture ? out[1] : log, 1);
            close_range(3, ~0U, 0);  // sockets the parent holds (a client's keep-alive connection) stay with it
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (capture) {
            close(out[1]);
            out_ = out[0];
        }
        return true;
    }

    // One line of the child's stdout within the time, else "".
    std::string readLine(double seconds) {
        std::string line;
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (out_ >= 0 && Clock::now() < end && line.size() < 4096) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            char ch;
            if (read(out_, &ch, 1) != 1) break;
            if (ch == '\n') return line;
            line += ch;
        }
        return "";
    }

    bool running() {
        if (pid_ <= 0) return false;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    void stop(int sig = SIGTERM) {
        if (pid_ > 0) {
            kill(pid_, sig);
            auto end = Clock::now() + std::chrono::seconds(5);
            int status;
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (Clock::now() > end) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            pid_ = -1;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A redis-server of our own, its data in dir; stop() saves (SIGTERM with a save
// point), start() again on the same port loads it back.
class RedisServer {
public:
    bool start(const std::string& dir, int fixedPort = 0) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = fixedPort ? fixedPort : freeLoopbackPort();
            process_.start({"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir", dir,
                            "--save", "3600 1", "--appendonly", "no", "--daemonize", "no", "--protected-mode",
                            "yes", "--loglevel", "warning", "--logfile", ""},
                           dir + "/redis.log", false);
            auto end = Clock::now() + std::chrono::seconds(5);
            while (Clock::now() < end && process_.running()) {
                if (redisAnswers(port_)) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            process_.stop(SIGKILL);
        }
        return false;
    }
    void stop() { process_.stop(SIGTERM); }
    int port() const { return port_; }

private:
    Process process_;
    int port_ = 0;
};

class BoardStack {
public:
    // settings: the board server's settings file, "" for its built-in ones.
    explicit BoardStack(const std::string& settings = "") {
        char tmpl[] = "/tmp/brunthe-boards-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir_ = tmpl;
        if (!redis_.start(dir_)) return;
        std::vector<std::string> argv{BRUNTHE_BOARDS_BINARY, "--listen", "127.0.0.1:0", "--redis",
                                      "127.0.0.1:" + std::to_string(redis_.port())};
        if (!settings.empty()) {
            std::ofstream(dir_ + "/settings.json") << settings;
            argv.insert(argv.end(), {"--settings", dir_ + "/settings.json"});
        }
        if (!server_.start(argv, dir_ + "/server.log", true)) return;
        std::string line = server_.readLine(10);
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) == 0) url_ = line.substr(prefix.size());
    }
    ~BoardStack() {
        server_.stop();
        redis_.stop();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }

    bool ready() const { return !url_.empty(); }
    const std::string& url() const { return url_; }
    int redisPort() const { return redis_.port(); }
    const std::string& folder() const { return dir_; }

    void stopRedis() { redis_.stop(); }
    bool startRedisAgain() { return redis_.start(dir_, redis_.port()); }

private:
    std::string dir_, url_;
    RedisServer redis_;
    Process server_;
};

}  // namespace boardstack
