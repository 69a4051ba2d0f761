/*
 * Runs a WebSocket client link on a background thread and lets the caller use it without waiting
 * for the network. open() splits the address and starts the thread, which resolves, connects,
 * upgrades and then keeps one read waiting while it writes queued messages one by one. Sends are
 * posted to that thread's io_context; received messages, the state and the close reason come back
 * through a structure guarded by a mutex. Closing posts a request and blocks until the thread
 * reports that it is done.
 */
#include "WebSocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "Background.h"

namespace brunthe {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

// What the game's thread and the socket's thread share.
struct Shared {
    // Guards the fields below once the socket's thread runs.
    std::mutex m;
    std::deque<WebSocketMessage> in;
    WebSocketLink::State state = WebSocketLink::State::Closed;
    // Empty until the link ends, which tells a link that was never opened from one that closed.
    std::string reason;
    bool done = false;  // the socket's thread has finished with the link
    std::condition_variable doneCv;

    // The first reason wins. After "closed by the server" the thread's final fail("closed")
    // changes nothing.
    void fail(const std::string& why) {
        std::lock_guard<std::mutex> lock(m);
        if (state == WebSocketLink::State::Closed && !reason.empty()) return;
        state = WebSocketLink::State::Closed;
        reason = why;
    }
};

bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// ws://HOST[:PORT][/PATH]
bool splitUrl(const std::string& url, std::string& host, std::string& port, std::string& path, std::string& error) {
    if (url.rfind("wss://", 0) == 0) return error = "wss:// is not supported: use ws:// on a local network", false;
    if (url.rfind("ws://", 0) != 0) return error = "needs a ws://HOST:PORT address", false;
    std::string rest = url.substr(5);
    std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    path = slash == std::string::npos ? "/" : rest.substr(slash);
    // The path goes into the HTTP request line, where a space or a line break would end it early.
    // Other characters have to arrive percent-encoded.
    for (char c : path)
        if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 127)
            return error = "the address's path holds a character that is not allowed", false;
    port = "80";
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string::npos) return error = "an IPv6 address needs its closing ']'", false;
        host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return error = "unexpected text after the host", false;
            port = after.substr(1);
        }
        for (char c : host)
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'))
                return error = "not an IPv6 address", false;
    } else {
        // The first colon splits, so an IPv6 address without brackets fails later: "fe80::1" gives
        // the port ":1", which is not all digits.
        std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
        for (char c : host)
            if (!hostChar(c)) return error = "the host may hold letters, digits, '.' and '-'", false;
    }
    if (host.empty()) return error = "needs a host", false;
    // The length and digit tests come first, so std::stoi sees one to five digits and cannot
    // throw.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535)
        return error = "needs a port from 1 to 65535", false;
    return true;
}

// The socket, driven on its own thread by its io_context.
struct Connection : std::enable_shared_from_this<Connection> {
    // Declared first and so destroyed last: the resolver, the stream and the timer below are built
    // on it.
    net::io_context io;
    tcp::resolver resolver{io};
    websocket::stream<beast::tcp_stream> ws{io};
    net::steady_timer watch{io};
    beast::flat_buffer buffer;
    // The front message stays in place during its write, since the write reads from its memory;
    // adding at the back of a deque does not move it.
    std::deque<WebSocketMessage> out;
    // Touched on the socket's thread alone, so they need no lock.
    bool open = false, writing = false, closing = false, finished = false;
    std::shared_ptr<Shared> shared;
    std::string host, port, path;
    double connectTimeout = 5;
    std::size_t maxBytes = 64 * 1024;

    // Each handler holds `self`, which keeps the connection alive while an operation is pending.
    void start() {
        auto self = shared_from_this();
        keepWatch();
        resolver.async_resolve(host, port, [self](beast::error_code ec, tcp::resolver::results_type results) {
            if (ec) return self->fail("cannot resolve the host: " + ec.message());
            // The cancel in fail() cannot recall a result that is already queued, so a close asked
            // for meanwhile is caught here, before a connect starts.
            if (self->closing) return self->fail("closed");
            // One limit covers the connect and the upgrade together; it starts after the host is
            // resolved. 0.5 seconds becomes 500 ms.
            beast::get_lowest_layer(self->ws).expires_after(
                std::chrono::milliseconds(static_cast<long long>(self->connectTimeout * 1000)));
            beast::get_lowest_layer(self->ws).async_connect(
                results, [self](beast::error_code ec, const tcp::endpoint&) {
                    if (ec) return self->fail("cannot connect: " + ec.message());
                    self->handshake();
                });
        });
    }

    void handshake() {
        auto self = shared_from_this();
        ws.read_message_max(maxBytes);
        ws.async_handshake(host + ":" + port, path, [self](beast::error_code ec) {
            if (ec) return self->fail("the upgrade was refused: " + ec.message());
            // The TCP stream's own timer has to be off before the WebSocket stream's timeouts take
            // over, or it would cut an open link.
            beast::get_lowest_layer(self->ws).expires_never();
            self->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
            self->open = true;
            {
                std::lock_guard<std::mutex> lock(self->shared->m);
                // Only a link still connecting becomes open, so an end already recorded is not
                // undone.
                if (self->shared->state == WebSocketLink::State::Connecting)
                    self->shared->state = WebSocketLink::State::Open;
            }
            self->read();
            // Messages sent before the upgrade finished have been waiting in `out`; this starts
            // them.
            self->writeNext();
        });
    }

    void read() {
        auto self = shared_from_this();
        ws.async_read(buffer, [self](beast::error_code ec, std::size_t) {
            if (ec) {
                if (ec == websocket::error::closed) return self->fail("closed by the server");
                if (ec == websocket::error::message_too_big) return self->fail("a message over the limit arrived");
                return self->fail("the connection broke: " + ec.message());
            }
            WebSocketMessage m;
            m.binary = !self->ws.got_text();
            m.data = beast::buffers_to_string(self->buffer.data());
            // A read appends to the buffer, so without this the next message would begin with the
            // last one's bytes.
            self->buffer.consume(self->buffer.size());
            {
                std::lock_guard<std::mutex> lock(self->shared->m);
                self->shared->in.push_back(std::move(m));
            }
            self->read();
        });
    }

    // A message over the limit ends the whole link; one of exactly maxBytes still goes. After the
    // end, messages are dropped.
    void send(WebSocketMessage m) {
        if (finished) return;
        if (m.data.size() > maxBytes) return fail("a message over the limit was to be sent");
        out.push_back(std::move(m));
        writeNext();
    }

    // The one place where writes start, because the stream allows a single write at a time. It is
    // called after the upgrade, a new message, a finished write and a close request, and returns
    // at once when there is nothing to do yet.
    void writeNext() {
        if (!open || writing || finished) return;
        if (out.empty()) {
            if (closing) closeNow();
            return;
        }
        writing = true;
        auto self = shared_from_this();
        ws.binary(out.front().binary);
        ws.async_write(net::buffer(out.front().data), [self](beast::error_code ec, std::size_t) {
            self->writing = false;
            if (ec) return self->fail("the connection broke: " + ec.message());
            self->out.pop_front();
            self->writeNext();
        });
    }

    // Asked to close: what is queued goes first.
    void requestClose() {
        closing = true;
        if (finished) return;
        // Before the upgrade there is nobody to send to, so queued messages are dropped.
        if (!open) return fail("closed");
        // With a write under way, its handler calls writeNext(), which sends the rest and then
        // sees `closing`.
        if (!writing) writeNext();
    }

    void closeNow() {
        auto self = shared_from_this();
        // Cleared first so that no further write starts behind the close frame.
        open = false;
        ws.async_close(websocket::close_code::normal, [self](beast::error_code) { self->fail("closed"); });
    }

    // background::stopAll() ends the link too; the timer also keeps the
    // io_context alive while the link lives.
    void keepWatch() {
        auto self = shared_from_this();
        watch.expires_after(std::chrono::milliseconds(50));
        watch.async_wait([self](beast::error_code ec) {
            // fail() cancels the timer, and not renewing it here lets the io_context run out of
            // work and run() return.
            if (ec || self->finished) return;
            if (background::stopping()) return self->fail("closed: the program ends");
            self->keepWatch();
        });
    }

    // The single way a link ends. Closing the socket makes the pending read or write finish with
    // an error; their handlers come back here and stop at `finished`.
    void fail(const std::string& why) {
        shared->fail(why);
        if (finished) return;
        finished = true;
        open = false;
        beast::error_code ignored;
        watch.cancel();
        resolver.cancel();
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
};

}  // namespace

struct WebSocketLink::Impl {
    // Present from the start, so state() and poll() work before the first open().
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Set from open() until finish(), even when the link has failed in between.
    std::shared_ptr<Connection> conn;
    bool opened = false;

    // Blocks the caller until the socket's thread is done. The shared part stays, so the state,
    // the reason and unread messages can still be fetched afterwards.
    void finish() {
        if (!conn) return;
        auto c = conn;
        // Posted work holds the connection weakly: work left unrun must not keep it alive.
        net::post(c->io, [w = std::weak_ptr<Connection>(c)] {
            if (auto c = w.lock()) c->requestClose();
        });
        std::unique_lock<std::mutex> lock(shared->m);
        // A close with the server's answer takes a round trip; a silent peer is not waited for long.
        if (!shared->doneCv.wait_for(lock, std::chrono::seconds(2), [this] { return shared->done; })) {
            lock.unlock();
            // Makes run() return without the remaining handlers. The thread then goes straight to
            // setting `done`, which is why the second wait has no time limit.
            c->io.stop();
            lock.lock();
            shared->doneCv.wait(lock, [this] { return shared->done; });
        }
        conn.reset();
    }
};

WebSocketLink::WebSocketLink() : impl_(std::make_unique<Impl>()) {}

WebSocketLink::~WebSocketLink() { close(); }

// True means only that the attempt has started; its outcome shows in state() and closeReason(). A
// link already open is closed first, even when the new address is then refused.
bool WebSocketLink::open(const std::string& url, std::string& error, double connectTimeoutSeconds) {
    close();
    std::string host, port, path;
    if (!splitUrl(url, host, port, path, error)) return false;
    // A fresh structure for each link, so messages and the reason of the last one do not show up
    // in this one.
    impl_->shared = std::make_shared<Shared>();
    impl_->shared->state = State::Connecting;
    auto c = std::make_shared<Connection>();
    c->shared = impl_->shared;
    c->host = host;
    c->port = port;
    c->path = path;
    c->connectTimeout = connectTimeoutSeconds;
    c->maxBytes = maxMessageBytes;
    impl_->conn = c;
    impl_->opened = true;
    std::shared_ptr<Shared> shared = impl_->shared;
    background::spawn([c, shared]() mutable {
        c->start();
        c->io.run();
        // Covers a run() ended by stop(), where no handler has recorded an end.
        c->fail("closed");
        // The socket and its io_context go on this thread, before the link is told.
        c.reset();
        std::lock_guard<std::mutex> lock(shared->m);
        shared->done = true;
        shared->doneCv.notify_all();
    });
    return true;
}

void WebSocketLink::close() { impl_->finish(); }

WebSocketLink::State WebSocketLink::state() const {
    std::lock_guard<std::mutex> lock(impl_->shared->m);
    return impl_->shared->state;
}

// Empty while the link is connecting or open.
std::string WebSocketLink::closeReason() const {
    std::lock_guard<std::mutex> lock(impl_->shared->m);
    return impl_->shared->state == State::Closed ? impl_->shared->reason : std::string();
}

// Does nothing without a link. A message for a link that has ended is dropped without a report, so
// check state().
void WebSocketLink::sendText(std::string text) {
    if (!impl_->conn) return;
    auto c = impl_->conn;
    net::post(c->io, [w = std::weak_ptr<Connection>(c), m = WebSocketMessage{false, std::move(text)}]() mutable {
        if (auto c = w.lock()) c->send(std::move(m));
    });
}

void WebSocketLink::sendBinary(std::string bytes) {
    if (!impl_->conn) return;
    auto c = impl_->conn;
    net::post(c->io, [w = std::weak_ptr<Connection>(c), m = WebSocketMessage{true, std::move(bytes)}]() mutable {
        if (auto c = w.lock()) c->send(std::move(m));
    });
}

// Hands over one message per call, oldest first; call it until it returns false. `out` is left
// alone when nothing is waiting.
bool WebSocketLink::poll(WebSocketMessage& out) {
    std::lock_guard<std::mutex> lock(impl_->shared->m);
    if (impl_->shared->in.empty()) return false;
    out = std::move(impl_->shared->in.front());
    impl_->shared->in.pop_front();
    return true;
}

}  // namespace brunthe
