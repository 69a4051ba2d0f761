/*
 * Starts and stops real processes for tests and talks to them over loopback. Child forks, watches
 * and reaps one process; Redis and Server each wrap one and report success only after a sign of
 * life, a reply to PING or the listening line on stdout. Cluster collects Redis nodes, has
 * redis-cli join them, then polls until they agree, and its addresses() is the form the board
 * server takes after --redis-cluster. RawHttp goes to the port taken from Server's url() and keeps
 * surplus bytes between replies. The folder passed to start() must exist first and outlast the
 * processes, since logs, settings and node data are in it.
 */
#pragma once
// Redis servers, Redis Clusters and board servers on loopback for the board
// server's own tests and its load bench, each started with exactly the options
// a case needs (append-only file, a password, a cluster of three masters with
// or without replicas), and a plain HTTP/1.1 client whose every wait is
// bounded. Everything started is stopped and its folder removed at the end.
#include <netinet/tcp.h>

#include <memory>
#include <optional>
#include <sstream>

#include "BoardStack.h"

namespace serverstack {

using boardstack::Clock;
using boardstack::freeLoopbackPort;

// mkdtemp writes the chosen name over the XXXXXX in place, so the template has to be a writable
// array. A failure gives "", which Folder takes as nothing to remove.
inline std::string tempFolder() {
    char tmpl[] = "/tmp/brunthe-server-XXXXXX";
    return mkdtemp(tmpl) ? std::string(tmpl) : std::string();
}

// A child process that can also be paused (SIGSTOP) and killed outright.
class Child {
public:
    Child() = default;
    // The pid and the pipe end have one owner; a copy would signal and reap the same process a
    // second time. This also rules out moves, which is why Cluster holds its nodes by pointer.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // True means the fork worked, not that the program runs: a failed exec shows later as an exit,
    // seen by running() or as end of file in readLine(). Stderr goes to the log in either case,
    // stdout to the pipe only with capture.
    bool start(const std::vector<std::string>& argv, const std::string& logPath, bool capture,
               const std::vector<std::string>& env = {}) {
        int out[2] = {-1, -1};
        // Close-on-exec keeps these ends out of other programs this process starts; a stray copy
        // of the write end would hold back the end of file.
        if (capture && pipe2(out, O_CLOEXEC) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            // Opened for appending, so a restart in the same folder keeps the earlier output.
            int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) dup2(log, 2);
            dup2(capture ? out[1] : log, 1);
            // Drops every other inherited descriptor, so the child can't hold the test's sockets
            // or pipes open. Descriptors 1 and 2 stay, as dup2 copies don't carry close-on-exec.
            close_range(3, ~0U, 0);
            // putenv keeps the pointer rather than a copy; the strings live in the child's own
            // memory until exec takes them over.
            for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            // Reached only when exec failed. _exit skips the exit handlers and stdio buffers
            // copied from the parent, which would otherwise run or be flushed twice.
            _exit(127);
        }
        if (capture) {
            // With the parent's write end left open, a read would never see end of file after the
            // child exits.
            close(out[1]);
            out_ = out[0];
        }
        return true;
    }
    // Reads byte by byte, so nothing beyond the newline leaves the pipe and the next call starts
    // on the next line. Timeout, end of file and 4096 bytes without a newline all give "", and the
    // partial line is dropped.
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
    // Also reaps a child that has exited and forgets its pid, so a later signal() or stop() can't
    // reach an unrelated process that got the same number. A paused child still counts as running.
    bool running() {
        if (pid_ <= 0) return false;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    void signal(int sig) {
        // The check matters: pid_ is -1 once the child is reaped, and kill(-1) would signal every
        // process this user may signal.
        if (pid_ > 0) kill(pid_, sig);
    }
    pid_t pid() const { return pid_; }
    // sig, then SIGKILL after a bounded wait.
    void stop(int sig = SIGTERM) {
        if (pid_ > 0) {
            // A child paused by SIGSTOP would not act on SIGTERM until continued.
            kill(pid_, SIGCONT);
            kill(pid_, sig);
            auto end = Clock::now() + std::chrono::seconds(5);
            int status;
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (Clock::now() > end) {
                    kill(pid_, SIGKILL);
                    // SIGKILL can't be caught, so this wait may block; it collects the exit status
                    // and leaves no zombie.
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            pid_ = -1;
        }
        // Outside the pid check because running() may have reaped the child already while its pipe
        // is still open.
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A plain blocking HTTP/1.1 client on one loopback connection; every wait is
// bounded by its timeout.
class RawHttp {
public:
    // A failed connect leaves fd_ at -1: open() is then false, sendAll() fails and request()
    // returns 0.
    explicit RawHttp(int port, double timeoutSeconds = 3) : timeout_(timeoutSeconds) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        int one = 1;
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (fd_ >= 0) close(fd_);
            fd_ = -1;
            return;
        }
        // Small requests leave at once instead of waiting for earlier data to be acknowledged.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawHttp() {
        if (fd_ >= 0) close(fd_);
    }
    RawHttp(const RawHttp&) = delete;
    RawHttp& operator=(const RawHttp&) = delete;

    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The timeout applies to each wait for room in the socket, not to the whole transfer, so a
    // slowly drained body can take longer in total.
    bool sendAll(const std::string& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            if (fd_ < 0) return false;
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, static_cast<int>(timeout_ * 1000)) != 1) return false;
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the test process.
            ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // One reply: its status (0 when none came whole in time), headers and body.
    int readReply(std::string& body, std::string* headers = nullptr) {
        size_t headerEnd = std::string::npos, length = 0;
        auto end = Clock::now() + std::chrono::duration<double>(timeout_);
        while (true) {
            if (headerEnd == std::string::npos) {
                headerEnd = in_.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    // Keeping the last header's line end lets the search demand a line break
                    // before the name, so it can't match inside another header's value. The copy
                    // is lowercased since header names ignore case; 17 is the length of the
                    // searched text, so the number is read from just behind the colon.
                    std::string head = in_.substr(0, headerEnd + 2);
                    for (auto& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    auto cl = head.find("\r\ncontent-length:");
                    length = cl == std::string::npos ? 0 : std::strtoul(head.c_str() + cl + 17, nullptr, 10);
                }
            }
            // Complete once the headers, the 4-byte blank line and the body are in: headers ending
            // at 60 with length 20 need 84 bytes. Without a Content-Length the body counts as
            // empty.
            if (headerEnd != std::string::npos && in_.size() >= headerEnd + 4 + length) break;
            int left = static_cast<int>(std::chrono::duration<double>(end - Clock::now()).count() * 1000);
            if (fd_ < 0 || left <= 0) return 0;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, left) != 1) continue;
            char buf[16384];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return fail();
            in_.append(buf, static_cast<size_t>(n));
        }
        // The code follows "HTTP/1.1 ", nine characters, hence the offset.
        int status = in_.compare(0, 5, "HTTP/") == 0 && in_.size() > 12 ? std::atoi(in_.c_str() + 9) : 0;
        if (headers) *headers = in_.substr(0, headerEnd + 2);
        body = in_.substr(headerEnd + 4, length);
        // Only this reply is removed; the start of a following one stays for the next call.
        in_.erase(0, headerEnd + 4 + length);
        return status;
    }

    int request(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& token = "", std::string* replyBody = nullptr, std::string* headers = nullptr) {
        std::string out = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!token.empty()) out += "Authorization: Bearer " + token + "\r\n";
        // A POST with an empty body still states a length of 0.
        if (!body.empty() || method == "POST")
            out += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        out += "\r\n" + body;
        // When sending fails replyBody is left untouched; when the reply fails it is set to "".
        if (!sendAll(out)) return 0;
        std::string b;
        int status = readReply(b, headers);
        if (replyBody) *replyBody = b;
        return status;
    }

    // The server closed the connection (within the timeout).
    bool closedByServer() {
        // A connection that never opened, or that an earlier call closed, counts as closed at
        // once. Data arriving meanwhile is kept for readReply().
        auto end = Clock::now() + std::chrono::duration<double>(timeout_);
        while (fd_ >= 0 && Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            char buf[4096];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // An orderly end and a reset both count; the comma closes our end first and then
            // yields true.
            if (n <= 0) return fail(), true;
            in_.append(buf, static_cast<size_t>(n));
        }
        return fd_ < 0;
    }

private:
    // Returns 0 so that readReply() can pass it on as its "no reply" status.
    int fail() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return 0;
    }
    int fd_ = -1;
    double timeout_;
    std::string in_;
};

inline int portOf(const std::string& url) {
    // The last colon, because a URL's scheme has one too. No colon gives 0.
    auto colon = url.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

// A reply's first line from redis-cli (which knows the cluster's redirections with -c).
inline std::string redisCli(const std::vector<std::string>& args) {
    // The result is all of the output, not just one line, with trailing line ends cut; masterOf()
    // relies on getting the many lines of CLUSTER SLOTS.
    std::string cmd = "redis-cli";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0 && out.size() < (1 << 20)) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Nobody listens on 127.0.0.1:port now.
inline bool portFree(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Binding without SO_REUSEADDR makes it a strict test, and the socket closes right after, so
    // the answer holds only for that moment.
    bool free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    return free;
}

// One redis-server on a free loopback port with the given extra options.
class Redis {
public:
    bool start(const std::string& dir, const std::vector<std::string>& extra = {}, int fixedPort = 0,
               int attempts = 5) {
        dir_ = dir;
        extra_ = extra;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            // A port found free can be taken before Redis binds it, so each attempt picks a new
            // one unless the caller fixed it.
            port_ = fixedPort ? fixedPort : freeLoopbackPort();
            std::vector<std::string> argv{"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1",
                                          "--dir", dir, "--save", "", "--appendonly", "no", "--daemonize", "no",
                                          "--loglevel", "warning", "--logfile", ""};
            // Extra options come last because redis-server lets a later one override an earlier:
            // Cluster's "--appendonly yes" wins over the "no" above.
            argv.insert(argv.end(), extra.begin(), extra.end());
            process_.start(argv, dir + "/redis.log", false);
            auto end = Clock::now() + std::chrono::seconds(5);
            // running() ends the wait early when Redis has exited, for example because its port
            // was taken.
            while (Clock::now() < end && process_.running()) {
                if (answers()) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            process_.stop(SIGKILL);
        }
        return false;
    }
    // Same folder, options and port, so clients find it at the old address and an append-only
    // file, if enabled, is loaded again. Call stop() first: starting replaces the stored pid
    // without ending the old process.
    bool restart() { return start(dir_, extra_, port_); }
    bool answers() const {
        if (boardstack::redisAnswers(port_)) return true;
        // With a password, PING is refused but Redis is up.
        return boardstack::redisLine(port_, "PING").rfind("-NOAUTH", 0) == 0;
    }
    void stop(int sig = SIGTERM) { process_.stop(sig); }
    // The kernel keeps the connections open while nothing replies, so clients see a hang rather
    // than a disconnect.
    void pause() { process_.signal(SIGSTOP); }
    void resume() { process_.signal(SIGCONT); }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    Child process_;
    std::string dir_;
    std::vector<std::string> extra_;
    int port_ = 0;
};

// A Redis Cluster of three masters (and a replica each when asked), made by
// redis-cli --cluster create, on loopback.
class Cluster {
public:
    bool start(const std::string& dir, bool replicas) {
        int count = replicas ? 6 : 3;
        for (int i = 0; i < count; ++i) {
            // Each node needs a folder of its own, as the nodes would otherwise share the
            // append-only data.
            std::string nodeDir = dir + "/node" + std::to_string(i);
            std::filesystem::create_directories(nodeDir);
            auto r = std::make_unique<Redis>();
            // The cluster bus listens 10000 above: a port low enough for both,
            // both free now; another one if someone takes either first.
            bool started = false;
            for (int attempt = 0; attempt < 20 && !started; ++attempt) {
                int port = freeLoopbackPort();
                // Ports end at 65535; a limit of 55000 puts the highest bus port at 65000.
                if (port == 0 || port > 55000 || !portFree(port + 10000)) continue;
                std::error_code ec;
                // A failed attempt may have written its node identity here; the next one has to
                // start as a fresh, empty node for the create step.
                std::filesystem::remove(nodeDir + "/nodes.conf", ec);
                // One attempt only: a retry needs another port whose bus port is free too, which
                // the loop around this call picks.
                started = r->start(nodeDir,
                                   {"--cluster-enabled", "yes", "--cluster-config-file", nodeDir + "/nodes.conf",
                                    "--cluster-node-timeout", "1000", "--appendonly", "yes", "--appendfsync",
                                    "everysec", "--cluster-replica-validity-factor", "0",
                                    "--repl-diskless-sync-delay", "0"},
                                   port, 1);
            }
            if (!started) return false;
            nodes_.push_back(std::move(r));
        }
        std::vector<std::string> args{"--cluster", "create"};
        for (auto& n : nodes_) args.push_back(n->address());
        // Six nodes with one replica each leave three masters.
        if (replicas) args.insert(args.end(), {"--cluster-replicas", "1"});
        // Accepts the proposed layout without the interactive question.
        args.push_back("--cluster-yes");
        // The output is ignored; the polling below decides whether the cluster came up.
        redisCli(args);
        // Every node agrees the cluster is whole, and every replica has its master's data.
        auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            bool ok = true;
            for (auto& n : nodes_) {
                ok = ok && redisCli({"-p", std::to_string(n->port()), "CLUSTER", "INFO"}).find("cluster_state:ok") !=
                               std::string::npos;
                std::string repl = redisCli({"-p", std::to_string(n->port()), "INFO", "replication"});
                // Masters pass straight away; a replica passes only once its link to the master is
                // up.
                ok = ok && (repl.find("role:slave") == std::string::npos ||
                            repl.find("master_link_status:up") != std::string::npos);
            }
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string addresses() const {
        std::string s;
        for (auto& n : nodes_) s += (s.empty() ? "" : ",") + n->address();
        return s;
    }
    std::vector<std::unique_ptr<Redis>>& nodes() { return nodes_; }
    // The node serving key's slot now (its port), asked of the cluster.
    int masterOf(const std::string& key) {
        // The first node that answers is asked, so the lookup still works after another node was
        // stopped.
        int ask = 0;
        for (auto& n : nodes_)
            if (!ask && n->answers()) ask = n->port();
        std::string slot = redisCli({"-p", std::to_string(ask), "CLUSTER", "KEYSLOT", key});
        std::string slots = redisCli({"-p", std::to_string(ask), "CLUSTER", "SLOTS"});
        std::istringstream in(slots);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        int s = std::atoi(slot.c_str());
        // Each range is: from, to, master host, master port, master id, [replica host, port, id]...
        for (size_t i = 0; i + 3 < lines.size(); ++i) {
            if (lines[i].find_first_not_of("0123456789") != std::string::npos || lines[i].empty()) continue;
            if (lines[i + 1].find_first_not_of("0123456789") != std::string::npos || lines[i + 1].empty()) continue;
            if (lines[i + 2] != "127.0.0.1") continue;
            int from = std::atoi(lines[i].c_str()), to = std::atoi(lines[i + 1].c_str());
            if (s >= from && s <= to) return std::atoi(lines[i + 3].c_str());
        }
        // No range covers the slot.
        return 0;
    }

private:
    std::vector<std::unique_ptr<Redis>> nodes_;
};

// A board server on a free loopback port.
class Server {
public:
    bool start(const std::string& dir, const std::vector<std::string>& redisArgs, const std::string& settings = "",
               const std::vector<std::string>& env = {}) {
        // Port 0 lets the system choose, so servers running side by side can't collide; the real
        // port comes from the line read below.
        std::vector<std::string> argv{BRUNTHE_BOARDS_BINARY, "--listen", "127.0.0.1:0"};
        argv.insert(argv.end(), redisArgs.begin(), redisArgs.end());
        if (!settings.empty()) {
            // The temporary stream is flushed and closed at the end of this statement, before the
            // server starts and reads the file.
            std::ofstream(dir + "/settings.json") << settings;
            argv.insert(argv.end(), {"--settings", dir + "/settings.json"});
        }
        log_ = dir + "/server.log";
        if (!process_.start(argv, log_, true, env)) return false;
        // This line both shows that the server is listening and tells where. A server that exits
        // early ends the wait through end of file instead of using up the 10 seconds.
        std::string line = process_.readLine(10);
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) == 0) url_ = line.substr(prefix.size());
        return !url_.empty();
    }
    void stop() { process_.stop(); }
    const std::string& url() const { return url_; }
    int port() const { return portOf(url_); }
    pid_t pid() const { return process_.pid(); }
    const std::string& log() const { return log_; }
    // Resident memory, from /proc.
    long residentKb() const {
        // The figure is in kB, as the kernel reports it. With the process gone the file doesn't
        // open and the result is 0.
        std::ifstream in("/proc/" + std::to_string(process_.pid()) + "/status");
        for (std::string l; std::getline(in, l);)
            if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
        return 0;
    }

private:
    Child process_;
    std::string url_, log_;
};

// A folder removed at the end (kept, and named, when BRUNTHE_KEEP_TEST_FOLDERS is set).
struct Folder {
    // Declare a Folder before the processes that use it: members are destroyed in reverse order,
    // so those stop before their files are removed.
    std::string path = tempFolder();
    ~Folder() {
        // The error_code form of remove_all reports failure here instead of throwing out of a
        // destructor.
        std::error_code ec;
        if (std::getenv("BRUNTHE_KEEP_TEST_FOLDERS"))
            std::fprintf(stderr, "kept %s\n", path.c_str());
        else if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

}  // namespace serverstack
