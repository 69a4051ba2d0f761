// The browser build's WebSocket link: the page's own WebSocket through
// emscripten's websocket API. The browser connects and reads in its event
// loop, between frames; its callbacks only queue what happened, and the game
// reads the queue with poll() as on the desktop. Messages sent before the
// socket opens wait here and go out when it does (the page's socket refuses
// them until then).
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <deque>

#include "WebSocket.h"

namespace brunthe {

namespace {

// ws://HOST[:PORT][/PATH] with a host and a port that is a number from 1 to 65535.
bool addressSpoken(const std::string& url, std::string& error) {
    if (url.rfind("wss://", 0) == 0) return error = "wss:// is not supported: only ws:// (loopback or a local network)", false;
    if (url.rfind("ws://", 0) != 0) return error = "not a ws:// address", false;
    const std::string rest = url.substr(5);
    const std::string hostPort = rest.substr(0, rest.find('/'));
    if (hostPort.empty()) return error = "no host in the address", false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return error = "a space or control character in the address", false;
    if (const auto colon = hostPort.rfind(':'); colon != std::string::npos && hostPort.find(']', colon) == std::string::npos) {
        const std::string port = hostPort.substr(colon + 1);
        if (colon == 0) return error = "no host in the address", false;
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stol(port) < 1 || std::stol(port) > 65535)
            return error = "the port is not a number from 1 to 65535", false;
    }
    return true;
}

// A page loaded over https may not open a plain ws:// socket: the browser
// would throw from inside the socket's constructor.
EM_JS(int, brunthe_page_is_secure, (), { return (typeof location !== 'undefined' && location.protocol === 'https:') ? 1 : 0; });

}  // namespace

struct WebSocketLink::Impl {
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    State state = State::Closed;
    std::string reason;
    std::deque<WebSocketMessage> incoming, outgoing;
    double openedAt = 0, timeoutMs = 0;
    std::size_t maxBytes = 0;

    // Drops the page's socket, its callbacks first, so none comes after. The
    // page's socket takes no close code of the protocol's own but 1000 (a
    // 1009 would throw), so every close of ours is a plain one; the reason is
    // kept here.
    void drop(std::string why) {
        const EMSCRIPTEN_WEBSOCKET_T s = socket;
        socket = 0;
        if (state != State::Closed) reason = std::move(why);
        state = State::Closed;
        outgoing.clear();
        if (s > 0) {
            unsigned short ready = 0;
            emscripten_websocket_get_ready_state(s, &ready);
            // The close event comes later, from the browser's loop: after the delete, none.
            if (ready <= 1) emscripten_websocket_close(s, 1000, nullptr);  // CONNECTING or OPEN
            emscripten_websocket_delete(s);
        }
    }

    void send(WebSocketMessage m) {
        if (state == State::Closed) return;
        if (m.data.size() > maxBytes) {
            drop("a message to send is larger than " + std::to_string(maxBytes) + " bytes");
            return;
        }
        if (state == State::Connecting) {
            outgoing.push_back(std::move(m));
            return;
        }
        put(m);
    }

    // A text goes out as a C string: it ends at a zero byte (the rooms' JSON holds none).
    void put(WebSocketMessage& m) {
        EMSCRIPTEN_RESULT r = m.binary ? emscripten_websocket_send_binary(socket, m.data.data(), static_cast<uint32_t>(m.data.size()))
                                       : emscripten_websocket_send_utf8_text(socket, m.data.c_str());
        if (r != EMSCRIPTEN_RESULT_SUCCESS) drop("the page's socket refused a message");
    }

    // The connection's deadline, checked whenever the game looks.
    void checkTimeout() {
        if (state == State::Connecting && emscripten_get_now() - openedAt > timeoutMs)
            drop("could not connect within " + std::to_string(static_cast<int>(timeoutMs / 1000)) + " s");
    }

    static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (self->state != State::Connecting) return EM_TRUE;
        self->state = State::Open;
        while (self->state == State::Open && !self->outgoing.empty()) {
            WebSocketMessage m = std::move(self->outgoing.front());
            self->outgoing.pop_front();
            self->put(m);
        }
        return EM_TRUE;
    }

    static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (self->state != State::Open) return EM_TRUE;
        // A text arrives with its terminating zero counted.
        std::size_t n = e->numBytes;
        if (e->isText && n > 0) --n;
        if (n > self->maxBytes) {
            self->drop("a message larger than " + std::to_string(self->maxBytes) + " bytes arrived");
            return EM_TRUE;
        }
        WebSocketMessage m;
        m.binary = !e->isText;
        m.data.assign(reinterpret_cast<const char*>(e->data), n);
        self->incoming.push_back(std::move(m));
        return EM_TRUE;
    }

    static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
        auto* self = static_cast<Impl*>(user);
        std::string why;
        if (self->state == State::Connecting) {
            why = "could not connect (" + std::to_string(e->code) + ")";
        } else {
            why = "closed by the other side (" + std::to_string(e->code);
            if (e->reason[0]) why += ": " + std::string(e->reason);
            why += ")";
        }
        self->drop(why);
        return EM_TRUE;
    }

    static EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent*, void*) {
        return EM_TRUE;  // a close with its code follows
    }
};

WebSocketLink::WebSocketLink() : impl_(std::make_unique<Impl>()) {}

WebSocketLink::~WebSocketLink() { impl_->drop("closed by this side"); }

bool WebSocketLink::open(const std::string& url, std::string& error, double connectTimeoutSeconds) {
    close();
    if (!addressSpoken(url, error)) return false;
    if (brunthe_page_is_secure()) {
        error = "a page loaded over https cannot open a ws:// socket";
        return false;
    }
    if (!emscripten_websocket_is_supported()) {
        error = "this browser has no WebSocket";
        return false;
    }
    EmscriptenWebSocketCreateAttributes attrs;
    emscripten_websocket_init_create_attributes(&attrs);
    attrs.url = url.c_str();
    attrs.createOnMainThread = EM_TRUE;
    EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&attrs);
    if (s <= 0) {
        error = "the page could not make a socket";
        return false;
    }
    Impl& m = *impl_;
    m.socket = s;
    m.state = State::Connecting;
    m.reason.clear();
    m.incoming.clear();
    m.outgoing.clear();
    m.maxBytes = maxMessageBytes;
    m.openedAt = emscripten_get_now();
    m.timeoutMs = (connectTimeoutSeconds > 0 ? connectTimeoutSeconds : 5) * 1000;
    emscripten_websocket_set_onopen_callback(s, &m, &Impl::onOpen);
    emscripten_websocket_set_onmessage_callback(s, &m, &Impl::onMessage);
    emscripten_websocket_set_onclose_callback(s, &m, &Impl::onClose);
    emscripten_websocket_set_onerror_callback(s, &m, &Impl::onError);
    return true;
}

void WebSocketLink::close() { impl_->drop("closed by this side"); }

WebSocketLink::State WebSocketLink::state() const {
    impl_->checkTimeout();
    return impl_->state;
}

std::string WebSocketLink::closeReason() const {
    impl_->checkTimeout();
    return impl_->state == State::Closed ? impl_->reason : std::string();
}

void WebSocketLink::sendText(std::string text) {
    impl_->maxBytes = maxMessageBytes;
    impl_->send({false, std::move(text)});
}

void WebSocketLink::sendBinary(std::string bytes) {
    impl_->maxBytes = maxMessageBytes;
    impl_->send({true, std::move(bytes)});
}

bool WebSocketLink::poll(WebSocketMessage& out) {
    impl_->maxBytes = maxMessageBytes;
    impl_->checkTimeout();
    // What arrived before a close is still read, in order.
    if (impl_->incoming.empty()) return false;
    out = std::move(impl_->incoming.front());
    impl_->incoming.pop_front();
    return true;
}

}  // namespace brunthe
