/*
 * Runs a small HTTP server on its own threads. The constructor binds the socket and starts
 * serve(), which accepts connections and gives each one to a worker running answer(). A worker
 * reads the request head, calls the handler, waits out any requested delay and sends the reply.
 * stop_ and the wake_ pipe end the waits at shutdown, and the destructor joins the threads before
 * it closes the descriptors they use.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cctype>

namespace brunthe {

namespace {

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// send() may take just part of the data, so the loop continues from `at`. MSG_NOSIGNAL turns a
// closed connection into an error return instead of a SIGPIPE that could end the process; the rest
// of the data is then dropped.
void sendAll(int fd, const std::string& data) {
    size_t at = 0;
    while (at < data.size()) {
        ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Port 0 asks the system for a free port, and getsockname() reads back which one it chose. On
    // a failure fd_ stays -1, so running() is false and the destructor has nothing to stop.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe(wake_) != 0) {
        ::close(fd);
        return;
    }
    // Set before the thread starts, because serve() polls fd_ at once.
    fd_ = fd;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    if (fd_ < 0) return;
    stop_ = true;
    char b = 1;
    // The byte ends the poll in serve() at once instead of after its one-second timeout. The
    // accept thread is joined first, so no worker can be added while the list is being joined; a
    // handler already running is waited for.
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        for (auto& w : workers_)
            if (w.joinable()) w.join();
    }
    ::close(fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string LoopbackServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::serve() {
    while (!stop_) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, 1000) <= 0) continue;
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Each connection on its own thread: a slow answer holds up no other.
        std::lock_guard<std::mutex> lock(workersMutex_);
        workers_.emplace_back([this, client] {
            answer(client);
            ::close(client);
        });
    }
}

void LoopbackServer::answer(int client) {
    std::string head;
    char buf[2048];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16 * 1024) {
        pollfd p{client, POLLIN, 0};
        if (stop_ || std::chrono::steady_clock::now() > deadline) return;
        // Short polls let the loop notice stop_ and the five-second deadline even when the client
        // sends nothing.
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) return;
        head.append(buf, static_cast<size_t>(n));
    }
    ++requests_;
    LoopbackRequest req;
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // "GET /a?b=1 HTTP/1.1" has its outer spaces at 3 and 10, giving the method "GET" and the six
    // characters "/a?b=1". With fewer than two spaces the method stays empty, which leads to the
    // 400 reply below.
    size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    if (sp1 != std::string::npos && sp2 > sp1) {
        req.method = first.substr(0, sp1);
        req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    }
    // `at` stands on the line break before the next header, hence the + 2 to reach its text.
    for (size_t at = lineEnd; at != std::string::npos && at + 2 < head.size();) {
        size_t next = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            // Header names are case-insensitive. The cast matters because tolower() is undefined
            // for negative char values.
            for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (name == "host") req.host = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        at = next;
    }
    LoopbackReply reply = req.method.empty() ? LoopbackReply{400, "bad request", {}, 0} : handler_(req);
    auto wakeAt = std::chrono::steady_clock::now() + std::chrono::duration<double>(reply.delaySeconds);
    // The delay is slept in 10 ms steps so that a long one does not hold up the destructor.
    while (!stop_ && std::chrono::steady_clock::now() < wakeAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stop_) return;
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
    for (auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    out += "\r\n";
    sendAll(client, out);
    // A HEAD reply carries the same headers, including the body's length, but no body.
    if (req.method != "HEAD") sendAll(client, reply.body);
}

}  // namespace brunthe
