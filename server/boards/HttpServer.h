#pragma once
// The board server's HTTP/1.1 side: an event loop per worker thread, each
// with its own listening socket on the same port (SO_REUSEPORT), so the kernel
// spreads connections over the threads. A connection costs a socket, a few
// hundred bytes and an entry in its worker's list; no thread waits on it.
//
// Limits: a whole request must arrive within requestTime of its first byte
// (a client sending a byte a second is cut off), an idle keep-alive
// connection is closed after idleTime, a reply must leave within writeTime,
// header and body sizes are bounded by the reader, and past maxConnections a
// new connection gets a 503 and is closed.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "HttpReader.h"

namespace boards {

class LogLimiter;

struct ServerLimits {
    HttpLimits http;
    std::chrono::milliseconds idleTime{120000};
    std::chrono::milliseconds requestTime{5000};
    std::chrono::milliseconds writeTime{5000};
    int maxConnections = 20000;
    int retryAfterSeconds = 5;
};

struct HttpAnswer {
    int status = 200;
    std::string body;          // JSON
    std::string headers;       // extra lines, each ending "\r\n"
    bool drop = false;         // close the connection without an answer
};

class HttpConnection;

// One request, until it is answered (once; later answers are ignored, and so
// are answers to a connection that has gone).
class Exchange {
public:
    RequestReader::Request request;
    std::string_view path, query;
    boost::asio::ip::address peer;
    void answer(HttpAnswer a);
    // Hands the connection's socket to take (once the request is in, instead
    // of an answer): the HTTP side forgets it, its deadlines and its count
    // (take keeps a connection's place in the count if it should).
    void takeOver(std::function<void(boost::asio::ip::tcp::socket)> take);

private:
    friend class HttpConnection;
    std::weak_ptr<HttpConnection> connection_;
    bool answered_ = false;
};
using HttpHandler = std::function<void(const std::shared_ptr<Exchange>&)>;

// The status line's words for the statuses the server answers with.
const char* statusText(int status);
// A whole reply: status line, JSON headers, body.
std::string formatReply(int status, const std::string& body, const std::string& headers, bool close);

class HttpWorker {
public:
    HttpWorker(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor, ServerLimits limits,
               HttpHandler handler, std::atomic<int>& connections, LogLimiter& log);
    ~HttpWorker();
    void start();
    void stop();

private:
    friend class HttpConnection;
    void accept();
    void sweep();

    boost::asio::ip::tcp::acceptor acceptor_;
    ServerLimits limits_;
    HttpHandler handler_;
    std::atomic<int>& connections_;
    LogLimiter& log_;
    boost::asio::steady_timer sweep_, acceptPause_;
    std::list<std::shared_ptr<HttpConnection>> open_;
    std::vector<char> scratch_;
    bool stopped_ = false;
};

// A listening socket on host:port that other threads may also bind (port 0:
// the kernel's pick, then read back).
boost::asio::ip::tcp::acceptor listenOn(boost::asio::io_context& io, const std::string& host, int port);

}  // namespace boards
