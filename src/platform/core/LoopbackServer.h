#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a port the system picks), one request
// per connection, each answered by the handler on a thread of its own (the
// handler must be safe to call from several at once): how the
// simulated phone side serves its promotion pictures, and what tests talk to.
// It reads at most 16 KB of a request head and never a body.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brunthe {

struct LoopbackRequest {
    std::string method;
    std::string target;  // the path and query as sent
    std::string host;    // the Host header
};

struct LoopbackReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    double delaySeconds = 0;  // waits before answering (a slow server)
};

class LoopbackServer {
public:
    using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return fd_ >= 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string address() const;
    int requests() const { return requests_; }

private:
    void serve();
    void answer(int client);

    Handler handler_;
    int fd_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
    std::mutex workersMutex_;
    std::vector<std::thread> workers_;
};

}  // namespace brunthe
