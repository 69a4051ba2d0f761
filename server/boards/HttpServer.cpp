/*
 * Serves HTTP/1.1 connections on an event loop. HttpWorker accepts sockets, keeps their
 * HttpConnection objects in open_ and closes those past their deadline in a periodic sweep. A
 * connection goes from idle through begin, readable and parse to the handler, then through
 * respond, send and written back to idle or to close. The handler gets an Exchange with a weak
 * reference to the connection, so it may answer later, even after the connection has gone. Late
 * callbacks are told apart by generation_ and closed_.
 */
#include "HttpServer.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/field.hpp>

#include <sys/socket.h>

#include "LogLimiter.h"

namespace boards {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

const char* statusText(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 426: return "Upgrade Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}

// headers must be whole lines, each ending in CRLF, because the blank line that ends the header
// follows directly.
std::string formatReply(int status, const std::string& body, const std::string& headers, bool close) {
    std::string out;
    out.reserve(128 + body.size() + headers.size());
    out += "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    out += statusText(status);
    out += "\r\nContent-Type: application/json\r\nContent-Length: ";
    out += std::to_string(body.size());
    out += "\r\n";
    out += headers;
    if (close) out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(HttpWorker& worker, tcp::socket socket) : worker_(worker), socket_(std::move(socket)) {}
    // The slot in the connection count is given back when the last reference goes, which can be
    // later than close().
    ~HttpConnection() { worker_.connections_.fetch_sub(1, std::memory_order_relaxed); }

    void start(std::list<std::shared_ptr<HttpConnection>>::iterator self) {
        self_ = self;
        boost::system::error_code ec;
        socket_.non_blocking(true, ec);
        socket_.set_option(tcp::no_delay(true), ec);
        peer_ = socket_.remote_endpoint(ec).address();
        idle();
    }

    // The sweep: past its deadline the connection is closed.
    bool expired(Clock::time_point now) const { return now > deadline_; }
    void close() {
        if (closed_) return;
        closed_ = true;
        boost::system::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        ++generation_;
        // Erasing the list entry may drop the last other reference; keep holds this object until
        // the function returns.
        auto keep = shared_from_this();
        worker_.open_.erase(self_);  // the handlers still running hold the last references
    }

    void handOver(const std::function<void(tcp::socket)>& take) {
        if (closed_) return;
        closed_ = true;
        // Callbacks already queued compare against the old generation and do nothing, so they
        // never touch the socket that has moved away.
        ++generation_;
        auto keep = shared_from_this();
        worker_.open_.erase(self_);
        take(std::move(socket_));
    }

    void respond(HttpAnswer a) {
        if (closed_) return;
        // Closing without a reply tells the client that the outcome is unknown.
        if (a.drop) return close();
        bool keep = keepAlive_ && !closeAfter_;
        send(formatReply(a.status, a.body, a.headers, !keep), keep);
    }

private:
    void idle() {
        // A reader serves one request, and its request has been moved out by now; parse makes the
        // next one.
        reader_.reset();
        phase_ = Phase::Idle;
        deadline_ = Clock::now() + worker_.limits_.idleTime;
        // Bytes of a pipelined request are already here, and the socket need not become readable
        // again for them, so they are parsed without waiting.
        if (!in_.empty()) return begin();
        if (in_.capacity() > 256) in_.shrink_to_fit();  // an idle connection keeps no buffer
        wait();
    }

    void begin() {
        phase_ = Phase::Reading;
        // Set once per request: readable calls begin only from the Idle phase, so further pieces
        // do not extend the deadline and a client sending a byte at a time still runs out of time.
        deadline_ = Clock::now() + worker_.limits_.requestTime;
        parse();
    }

    void wait() {
        unsigned gen = generation_;
        if (!drained_) {
            // The last read filled the buffer: more may be waiting, and the
            // loop's edge-triggered wake-up would not come again for it.
            asio::post(socket_.get_executor(), [this, self = shared_from_this(), gen] {
                if (gen == generation_ && !closed_) readable();
            });
            return;
        }
        socket_.async_wait(tcp::socket::wait_read, [this, self = shared_from_this(), gen](boost::system::error_code e) {
            if (gen != generation_ || closed_) return;
            if (e) return close();
            readable();
        });
    }

    void readable() {
        // One buffer serves all of the worker's connections. That works because the bytes are
        // copied into in_ before control goes back to the loop.
        auto& scratch = worker_.scratch_;
        boost::system::error_code ec;
        std::size_t n = socket_.read_some(asio::buffer(scratch), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            drained_ = true;
            return wait();
        }
        if (ec || n == 0) return close();
        // With the 16384-byte buffer, a read of 16384 leaves drained_ false and wait() posts
        // another read; a read of 500 means the socket was emptied.
        drained_ = n < scratch.size();
        in_.append(scratch.data(), n);
        if (phase_ == Phase::Idle) return begin();
        parse();
    }

    void parse() {
        if (!reader_) reader_.emplace(worker_.limits_.http);
        std::size_t used = reader_->feed(in_);
        // What stays in in_ is the start of a header not yet whole, or the next request.
        in_.erase(0, used);
        switch (reader_->state()) {
            case RequestReader::State::More:
                // parse runs again for each piece of the body; continued_ keeps the interim reply
                // to one per request.
                if (reader_->wantsContinue() && !continued_) {
                    continued_ = true;
                    static const std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
                    boost::system::error_code ec;
                    asio::write(socket_, asio::buffer(cont), ec);  // small: fits the empty send buffer
                    if (ec && ec != asio::error::would_block) return close();
                }
                return wait();
            case RequestReader::State::Failed: {
                // After a failed parse it is unknown where the next request would begin, so the
                // remaining input is dropped and the connection closes after the reply.
                closeAfter_ = true;
                in_.clear();
                std::string body = "{\"error\":\"" + reader_->failReason() + "\"}";
                return send(formatReply(reader_->failStatus(), body, "", true), false);
            }
            case RequestReader::State::Done:
                break;
        }
        continued_ = false;
        phase_ = Phase::Handling;
        // No deadline and no read while the handler works: the sweep leaves the connection alone,
        // and later requests wait until this one is answered.
        deadline_ = Clock::time_point::max();
        auto ex = std::make_shared<Exchange>();
        ex->request = std::move(reader_->request());
        ex->peer = peer_;
        ex->connection_ = weak_from_this();
        // path and query are views into the target held by ex->request, so they are taken after
        // the move and stay valid only while that request is unchanged.
        std::string_view target(ex->request.target().data(), ex->request.target().size());
        splitTarget(target, ex->path, ex->query);
        // Must be set before the handler runs, since it may answer within the call and respond
        // reads it.
        keepAlive_ = ex->request.keep_alive();
        worker_.handler_(ex);
    }

    void send(std::string reply, bool keep) {
        keepAlive_ = keep;
        out_ = std::move(reply);
        boost::system::error_code ec;
        // Tries a direct write first, so a reply that fits the socket's buffer needs no trip
        // through the loop.
        std::size_t n = socket_.write_some(asio::buffer(out_), ec);
        if (ec && ec != asio::error::would_block && ec != asio::error::try_again) return close();
        if (n == out_.size()) return written();
        // Only the rest goes to async_write. It stays in out_, a member, because the buffer must
        // outlive the operation; the one deadline covers the whole rest.
        out_.erase(0, n);
        phase_ = Phase::Writing;
        deadline_ = Clock::now() + worker_.limits_.writeTime;
        unsigned gen = generation_;
        asio::async_write(socket_, asio::buffer(out_),
                          [this, self = shared_from_this(), gen](boost::system::error_code e, std::size_t) {
                              if (gen != generation_ || closed_) return;
                              if (e) return close();
                              written();
                          });
    }

    void written() {
        out_.clear();
        if (!keepAlive_ || closeAfter_) return close();
        if (in_.empty()) return idle();
        // A pipelined request is next: from the loop, not deeper in this call.
        unsigned gen = generation_;
        asio::post(socket_.get_executor(), [this, self = shared_from_this(), gen] {
            if (gen == generation_ && !closed_) idle();
        });
    }

    enum class Phase { Idle, Reading, Handling, Writing };
    HttpWorker& worker_;
    tcp::socket socket_;
    std::list<std::shared_ptr<HttpConnection>>::iterator self_;
    asio::ip::address peer_;
    std::optional<RequestReader> reader_;
    std::string in_, out_;
    Phase phase_ = Phase::Idle;
    Clock::time_point deadline_ = Clock::time_point::max();
    // Raised when the connection closes or is handed over; a callback holding an older value
    // returns at once.
    unsigned generation_ = 0;
    bool closed_ = false, keepAlive_ = true, closeAfter_ = false, continued_ = false;
    bool drained_ = true;  // the last read left the socket empty
};

void Exchange::answer(HttpAnswer a) {
    // The first answer counts and later ones are ignored; takeOver sets the same flag, so a
    // request is either answered or handed over.
    if (answered_) return;
    answered_ = true;
    if (auto c = connection_.lock()) c->respond(std::move(a));
}

HttpWorker::HttpWorker(asio::io_context& io, tcp::acceptor acceptor, ServerLimits limits, HttpHandler handler,
                       std::atomic<int>& connections, LogLimiter& log)
    : acceptor_(std::move(acceptor)), limits_(limits), handler_(std::move(handler)),
      connections_(connections), log_(log), sweep_(io), acceptPause_(io), scratch_(16384) {}

HttpWorker::~HttpWorker() { stop(); }

void HttpWorker::start() {
    accept();
    sweep();
}

void HttpWorker::stop() {
    if (stopped_) return;
    // Set before anything is cancelled, so that the accept and sweep callbacks see it and do not
    // start again. Each close() then removes its own entry from open_, which ends the loop below.
    stopped_ = true;
    boost::system::error_code ec;
    acceptor_.close(ec);
    sweep_.cancel();
    acceptPause_.cancel();
    while (!open_.empty()) open_.front()->close();
}

void HttpWorker::sweep() {
    // A connection can outlive its deadline by about this long, as expiry is noticed only here.
    sweep_.expires_after(std::chrono::milliseconds(100));
    sweep_.async_wait([this](boost::system::error_code e) {
        if (e || stopped_) return;
        auto now = Clock::now();
        for (auto it = open_.begin(); it != open_.end();) {
            // Copies the pointer and steps on first, because close() erases this very list entry.
            auto c = *it++;
            if (c->expired(now)) c->close();
        }
        log_.flush();
        sweep();
    });
}

void HttpWorker::accept() {
    acceptor_.async_accept([this](boost::system::error_code e, tcp::socket socket) {
        if (stopped_) return;
        if (e) {
            // Out of descriptors and the like: wait a little rather than spin.
            log_.report("accept failed: " + e.message());
            acceptPause_.expires_after(std::chrono::milliseconds(50));
            acceptPause_.async_wait([this](boost::system::error_code pe) {
                if (!pe && !stopped_) accept();
            });
            return;
        }
        // fetch_add gives the count before this connection: with a limit of 20000, 19999 is let in
        // and 20000 is refused and taken back. Adding before comparing keeps two threads from both
        // taking the last slot.
        if (connections_.fetch_add(1, std::memory_order_relaxed) >= limits_.maxConnections) {
            connections_.fetch_sub(1, std::memory_order_relaxed);
            static const std::string full =
                formatReply(503, "{\"error\":\"the server is at its connection limit; try again later\"}",
                            "Retry-After: " + std::to_string(limits_.retryAfterSeconds) + "\r\n", true);
            boost::system::error_code ec;
            // Non-blocking, so a slow client cannot hold up the accept loop.
            socket.non_blocking(true, ec);
            socket.write_some(asio::buffer(full), ec);
            socket.shutdown(tcp::socket::shutdown_send, ec);
            socket.close(ec);
            log_.report("connection refused: " + std::to_string(limits_.maxConnections) + " open");
        } else {
            // From here the counted slot belongs to the connection, whose destructor returns it.
            // It enters the list before start, which needs its own position for a later erase.
            open_.push_front(std::make_shared<HttpConnection>(*this, std::move(socket)));
            open_.front()->start(open_.begin());
        }
        accept();
    });
}

void Exchange::takeOver(std::function<void(tcp::socket)> take) {
    if (answered_) return;
    answered_ = true;
    if (auto c = connection_.lock()) c->handOver(take);
}

// host must be a numeric address, as make_address resolves no names. A bad address or a failed
// open, bind or listen throws.
tcp::acceptor listenOn(asio::io_context& io, const std::string& host, int port) {
    tcp::endpoint ep(asio::ip::make_address(host), static_cast<unsigned short>(port));
    tcp::acceptor a(io);
    a.open(ep.protocol());
    a.set_option(tcp::acceptor::reuse_address(true));
    // SO_REUSEPORT lets several acceptors listen on the same port, with the kernel spreading
    // connections among them. It has to be set before bind.
    int one = 1;
    ::setsockopt(a.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    a.bind(ep);
    a.listen(4096);
    return a;
}

}  // namespace boards
