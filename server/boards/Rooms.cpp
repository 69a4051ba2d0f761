/*
 * Runs the WebSockets of two-player rooms and passes binary messages between the sides. A session
 * goes through upgrade, hello, a token check against Redis and a join; after that its binary
 * messages are stored with its side and posted to the other session. Rooms and their sides are
 * shared between threads and change under the mutex of Rooms, while a session's queue and flags
 * belong to its own loop. Pending handlers keep a session alive, since a room holds it only
 * weakly. Leaving keeps the seat and the messages, so a later join by the same player can replay
 * what was missed.
 */
#include "Rooms.h"

#include <hiredis/hiredis.h>

#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <nlohmann/json.hpp>

#include "BoardKeys.h"
#include "Crypto.h"
#include "LogLimiter.h"
#include "RedisLink.h"

namespace boards {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// The replace handler swaps invalid UTF-8 for a replacement character where the default would
// throw. The result includes its quotes, so callers paste it in as a whole JSON value.
std::string jsonText(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string errorMessage(const char* reason) { return std::string("{\"t\":\"error\",\"reason\":\"") + reason + "\"}"; }

std::string peerMessage(const char* state, const std::string* build = nullptr) {
    std::string out = std::string("{\"t\":\"peer\",\"state\":\"") + state + "\"";
    if (build) out += ",\"build\":" + jsonText(*build);
    return out + "}";
}

}  // namespace

// One player's place in a room: who it is, its socket now, and every binary
// message it sent (one string, with where each message ends).
struct RoomSide {
    // An empty player means that nobody has taken this side yet; once set it stays, which keeps
    // the seat for a player whose socket is gone.
    std::string player, build;
    // Used under the lock for identity and null tests and not dereferenced; session and executor
    // are the way to reach the socket.
    RoomSession* current = nullptr;  // the socket that speaks for the player now, if any
    std::weak_ptr<RoomSession> session;
    asio::any_io_executor executor;
    std::string bytes;
    // End offsets within bytes: messages of 3 and 5 bytes give {3, 8}, so message(1) starts at 3
    // and is 5 long. message() needs i below count().
    std::vector<std::uint32_t> ends;

    std::size_t count() const { return ends.size(); }
    std::string message(std::size_t i) const {
        std::size_t from = i == 0 ? 0 : ends[i - 1];
        return bytes.substr(from, ends[i] - from);
    }
};

struct Room {
    std::string code, setup;
    RoomSide sides[2];
    Clock::time_point emptySince;
};

// One WebSocket of a room, on its own loop.
class RoomSession : public std::enable_shared_from_this<RoomSession> {
public:
    RoomSession(Rooms& rooms, tcp::socket socket, std::string code, RedisRouter& redis)
        : rooms_(rooms), ws_(std::move(socket)), code_(std::move(code)), redis_(redis),
          helloTimer_(ws_.get_executor()), delayTimer_(ws_.get_executor()) {
        rooms_.connections_.fetch_add(1, std::memory_order_relaxed);
        tokens_ = rooms_.limits_.messagesPerSecond;
    }
    ~RoomSession() { rooms_.connections_.fetch_sub(1, std::memory_order_relaxed); }

    asio::any_io_executor executor() { return ws_.get_executor(); }

    void start(beast::http::request<beast::http::string_body> request) {
        const auto& lim = rooms_.limits_;
        websocket::stream_base::timeout t;
        t.handshake_timeout = lim.helloTime;
        t.idle_timeout = lim.pingTime * 2;
        t.keep_alive_pings = true;
        ws_.set_option(t);
        // One byte above the text limit lets a message of 4097 bytes through to onRead, which can
        // answer too_large; at the limit itself Beast would fail the read and no reason would be
        // sent.
        ws_.read_message_max(lim.maxText + 1);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& r) { r.set(beast::http::field::server, "brunthe-boards"); }));
        // One timer covers both the upgrade and the wait for the hello. Before the upgrade there
        // is no WebSocket to carry an error, so the socket is just shut; once the phase is
        // Checking the timer has no effect.
        helloTimer_.expires_after(lim.helloTime);
        helloTimer_.async_wait([self = shared_from_this()](boost::system::error_code e) {
            if (e || self->phase_ != Phase::Hello) return;
            if (self->upgraded_) return self->fail("hello");
            self->finish();
        });
        ws_.async_accept(request, [self = shared_from_this()](boost::system::error_code e) {
            if (e) return self->finish();
            self->upgraded_ = true;
            self->read();
        });
    }

    // From the other side's loop, posted: a message for this socket.
    void deliver(bool binary, std::string data, Clock::time_point due) {
        if (ended_ || closing_) return;
        out_.push_back({binary, std::move(data), due});
        flush();
    }

    // This player came in on another socket: this one goes without a word.
    void replaced() {
        if (ended_) return;
        room_.reset();
        closing_ = true;
        out_.clear();
        if (!writing_) closeNow();
    }

    std::shared_ptr<Room> room_;  // set by Rooms::join (on this loop), under its lock
    int side_ = 0;

private:
    // No read is started during Checking, so what the client sends after its hello waits unread
    // until checked() resumes reading.
    enum class Phase { Hello, Checking, Joined };
    struct Out {
        bool binary;
        std::string data;
        Clock::time_point due;
    };

    void read() {
        if (ended_ || closing_) return;
        // With the default limits at least one byte stays free, because onRead refuses anything
        // over maxText: with 4096 bytes held, 1 is left, enough to notice the excess.
        std::size_t room = rooms_.limits_.maxText + 1 - in_.size();
        ws_.async_read_some(in_.prepare(room), [self = shared_from_this()](boost::system::error_code e, std::size_t n) {
            self->onRead(e, n);
        });
    }

    void onRead(boost::system::error_code e, std::size_t n) {
        if (e) return finish();
        if (ended_ || closing_) return;
        in_.commit(n);
        const auto& lim = rooms_.limits_;
        bool binary = ws_.got_binary();
        if (in_.size() > (binary ? lim.maxBinary : lim.maxText)) return fail("too_large");
        if (!ws_.is_message_done()) return read();
        std::string message(static_cast<const char*>(in_.data().data()), in_.size());
        in_.consume(in_.size());
        if (!take()) return fail("too_many");
        if (phase_ == Phase::Hello) return hello(binary, message);
        if (binary && !rooms_.relay(*this, message, Clock::now())) return fail("too_many");
        read();  // a text message after the hello says nothing to the room
    }

    // One message of the socket's allowance: a bucket of a second's worth.
    bool take() {
        auto now = Clock::now();
        double rate = rooms_.limits_.messagesPerSecond;
        // The first call skips the refill, as the constructor filled the bucket. At 240 a second,
        // an empty bucket holds 120 after half a second and stops at 240 however long the pause.
        if (refilled_ != Clock::time_point{})
            tokens_ = std::min(rate, tokens_ + rate * std::chrono::duration<double>(now - refilled_).count());
        refilled_ = now;
        if (tokens_ < 1) return false;
        tokens_ -= 1;
        return true;
    }

    void hello(bool binary, const std::string& text) {
        Hello h;
        std::string why;
        if (binary || !readHello(text, rooms_.limits_.maxText, h, why)) return fail(why == "token" ? "token" : "hello");
        phase_ = Phase::Checking;
        // The token is the player's as a score submit checks it: its hash is the one kept with the player.
        std::string key = playerKey(h.id);
        redis_.send(key, {"HGET", key, "token"},
                    [self = shared_from_this(), h = std::move(h)](Outcome o, Reply r) { self->checked(h, o, r); });
    }

    void checked(const Hello& h, Outcome o, const Reply& r) {
        if (ended_ || closing_) return;
        // r is looked at only after Replied, since the other outcomes bring no reply to read. An
        // unknown player gives a nil reply, which fails the string test below and is answered as a
        // bad token.
        if (o != Outcome::Replied || r->type == REDIS_REPLY_ERROR) return fail("unavailable");
        if (r->type != REDIS_REPLY_STRING || std::string(r->str, r->len) != sha256Hex(h.token)) return fail("token");
        Rooms::Joined joined;
        switch (rooms_.join(shared_from_this(), code_, h, joined)) {
            case Rooms::Refusal::None: break;
            case Rooms::Refusal::NoRoom: return fail("no_room");
            case Rooms::Refusal::Full: return fail("full");
            case Rooms::Refusal::TooMany: return fail("too_many");
            case Rooms::Refusal::Hello: return fail("hello");
        }
        helloTimer_.cancel();
        phase_ = Phase::Joined;
        // Queued here, on this loop, before any handler the join posted for this socket can run.
        auto now = Clock::now();
        // The client gets the room answer, then the peer notice, then the missed messages in
        // order; at counts the places already used, so each lands behind the one before.
        out_.push_front({false, std::move(joined.answer), now});
        std::size_t at = 1;
        if (!joined.peer.empty()) out_.insert(out_.begin() + at++, {false, std::move(joined.peer), now});
        for (auto& m : joined.replay) out_.insert(out_.begin() + at++, {true, std::move(m), now});
        flush();
        read();
    }

    // The error, then the close.
    void fail(const char* reason) {
        if (ended_ || closing_) return;
        // Leaving here tells the other player at once, without waiting for the error and the close
        // to go through.
        if (room_) rooms_.leave(*this);
        room_.reset();
        helloTimer_.cancel();
        closing_ = true;
        if (!upgraded_) return finish();
        out_.push_back({false, errorMessage(reason), Clock::time_point{}});
        flush();
    }

    void flush() {
        if (writing_ || ended_) return;
        if (out_.empty()) {
            if (closing_) closeNow();
            return;
        }
        auto now = Clock::now();
        // writing_ is also held during the wait, so a later message cannot overtake a delayed one;
        // the handler then calls flush() again for the same front.
        if (out_.front().due > now) {
            writing_ = true;
            delayTimer_.expires_at(out_.front().due);
            delayTimer_.async_wait([self = shared_from_this()](boost::system::error_code) {
                self->writing_ = false;
                self->flush();
            });
            return;
        }
        writing_ = true;
        ws_.binary(out_.front().binary);
        ws_.async_write(asio::buffer(out_.front().data),
                        [self = shared_from_this()](boost::system::error_code e, std::size_t) {
                            self->writing_ = false;
                            if (e) return self->finish();
                            if (!self->out_.empty()) self->out_.pop_front();
                            self->flush();
                        });
    }

    void closeNow() {
        if (closeSent_ || ended_) return;
        closeSent_ = true;
        ws_.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](boost::system::error_code) { self->finish(); });
    }

    // The socket is done: its room hears it left.
    void finish() {
        // Several handlers can end up here, and closing the socket makes outstanding ones fail and
        // come back; only the first call does the work.
        if (ended_) return;
        ended_ = true;
        if (room_) rooms_.leave(*this);
        room_.reset();
        helloTimer_.cancel();
        delayTimer_.cancel();
        boost::system::error_code ec;
        beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).close(ec);
    }

    Rooms& rooms_;
    websocket::stream<tcp::socket> ws_;
    std::string code_;
    RedisRouter& redis_;
    asio::steady_timer helloTimer_, delayTimer_;
    beast::flat_buffer in_;
    std::deque<Out> out_;
    Phase phase_ = Phase::Hello;
    double tokens_ = 0;
    Clock::time_point refilled_{};
    bool upgraded_ = false, writing_ = false, closing_ = false, closeSent_ = false, ended_ = false;
};

Rooms::Rooms(RoomLimits limits, std::atomic<int>& connections, LogLimiter& log)
    : limits_(limits), connections_(connections), log_(log) {}

Rooms::~Rooms() { shutdown(); }

void Rooms::open(tcp::socket socket, beast::http::request<beast::http::string_body> request, std::string code,
                 RedisRouter& redis) {
    auto s = std::make_shared<RoomSession>(*this, std::move(socket), std::move(code), redis);
    s->start(std::move(request));
}

namespace {

void post(const asio::any_io_executor& ex, std::weak_ptr<RoomSession> to, bool binary, std::string data,
          Clock::time_point due);

}  // namespace

Rooms::Refusal Rooms::join(const std::shared_ptr<RoomSession>& s, const std::string& code, const Hello& hello,
                           Joined& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_) return Refusal::NoRoom;
    std::shared_ptr<Room> room;
    int side = 0;
    if (code.empty()) {
        if (hello.setup.empty() || hello.have != 0) return Refusal::Hello;
        if (rooms_.size() >= static_cast<std::size_t>(limits_.maxRooms)) {
            log_.report("a new room refused: " + std::to_string(limits_.maxRooms) + " open");
            return Refusal::TooMany;
        }
        std::string fresh;
        for (int tries = 0; tries < 64 && (fresh.empty() || rooms_.count(fresh)); ++tries) fresh = randomRoomCode();
        if (rooms_.count(fresh)) return Refusal::TooMany;
        room = std::make_shared<Room>();
        room->code = fresh;
        room->setup = hello.setup;
        rooms_.emplace(fresh, room);
    } else {
        auto it = rooms_.find(code);
        if (it == rooms_.end()) return Refusal::NoRoom;
        room = it->second;
        // The id is matched first, so a returning player gets its old side and cannot take both.
        // Side 0 is filled when the room is made, so only side 1 can be free.
        if (room->sides[0].player == hello.id)
            side = 0;
        else if (room->sides[1].player == hello.id || room->sides[1].player.empty())
            side = 1;
        else
            return Refusal::Full;
    }
    RoomSide &me = room->sides[side], &other = room->sides[1 - side];
    // Tested before the side is changed, so a refused hello leaves the seat and its present socket
    // alone.
    if (hello.have > other.count()) return Refusal::Hello;
    const bool first = me.player.empty(), wasHere = me.current != nullptr;
    // Posted with the executor still stored from the old socket, so this must come before
    // me.executor is replaced.
    if (wasHere) {
        if (auto old = me.session.lock(); old && old.get() != s.get())
            asio::post(me.executor, [old] { old->replaced(); });
    }
    me.player = hello.id;
    me.build = hello.build;
    // From here relay() and leave() ignore the old socket, because they compare the caller with
    // current.
    me.current = s.get();
    me.session = s;
    me.executor = s->executor();
    s->room_ = room;
    s->side_ = side;

    out.answer = "{\"t\":\"room\",\"code\":\"" + room->code + "\",\"side\":" + std::to_string(side + 1) +
                 ",\"setup\":" + room->setup + ",\"build\":" + jsonText(other.build) +
                 ",\"received\":" + std::to_string(me.count()) + "}";
    if (!other.player.empty()) out.peer = other.current ? peerMessage("joined", &other.build) : peerMessage("left");
    // With 5 messages stored and have 3, indexes 3 and 4 are sent again. Newer ones cannot slip in
    // between, as relay() needs the same lock.
    for (std::size_t i = hello.have; i < other.count(); ++i) out.replay.push_back(other.message(i));
    // A change of socket with no gap in between is not announced, since the other player never
    // heard of a leave.
    if (other.current) {
        if (first)
            post(other.executor, other.session, false, peerMessage("joined", &me.build), Clock::now());
        else if (!wasHere)
            post(other.executor, other.session, false, peerMessage("back"), Clock::now());
    }
    return Refusal::None;
}

// False only when the store is full. Messages from a replaced socket or after shutdown are dropped
// with true, so they do not end in an error.
bool Rooms::relay(RoomSession& s, const std::string& bytes, Clock::time_point at) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_ || !s.room_) return true;
    RoomSide &me = s.room_->sides[s.side_], &other = s.room_->sides[1 - s.side_];
    if (me.current != &s) return true;  // replaced: the new socket speaks for the player
    if (me.count() >= limits_.maxStoredMessages || me.bytes.size() + bytes.size() > limits_.maxStoredBytes)
        return false;
    me.bytes += bytes;
    me.ends.push_back(static_cast<std::uint32_t>(me.bytes.size()));
    // With the other side away the message is only stored, and join() hands it over on return.
    if (other.current) post(other.executor, other.session, true, bytes, at + limits_.relayDelay);
    return true;
}

void Rooms::leave(RoomSession& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_ || !s.room_) return;
    Room& room = *s.room_;
    RoomSide &me = room.sides[s.side_], &other = room.sides[1 - s.side_];
    // A replaced socket must not clear the seat of its successor.
    if (me.current != &s) return;
    me.current = nullptr;
    me.session.reset();
    if (other.current)
        post(other.executor, other.session, false, peerMessage("left"), Clock::now());
    else
        room.emptySince = Clock::now();
}

void Rooms::sweep(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        const Room& r = *it->second;
        if (!r.sides[0].current && !r.sides[1].current && now - r.emptySince >= limits_.idleTime)
            it = rooms_.erase(it);
        else
            ++it;
    }
}

void Rooms::startSweeping(asio::io_context& io) {
    if (!sweepTimer_) sweepTimer_ = std::make_unique<asio::steady_timer>(io);
    sweepTimer_->expires_after(std::chrono::milliseconds(250));
    // Each run arms the next, 250 ms later; destroying the timer in shutdown() makes a pending
    // wait end with an error, which breaks the chain.
    sweepTimer_->async_wait([this, &io](boost::system::error_code e) {
        if (e || !sweepTimer_) return;
        sweep(Clock::now());
        startSweeping(io);
    });
}

void Rooms::shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sessions may still hold their rooms after the map is cleared; this flag makes join() refuse
    // and relay() and leave() do nothing. A second call, as from the destructor, finds nothing
    // left to do.
    shut_ = true;
    rooms_.clear();
    sweepTimer_.reset();
}

std::size_t Rooms::openRooms() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rooms_.size();
}

namespace {

void post(const asio::any_io_executor& ex, std::weak_ptr<RoomSession> to, bool binary, std::string data,
          Clock::time_point due) {
    // asio::post does not run the handler inside the call, so callers may hold the mutex. If the
    // session is gone by then the message is dropped; a relayed one is still in its sender's
    // store.
    asio::post(ex, [to = std::move(to), binary, data = std::move(data), due]() mutable {
        if (auto s = to.lock()) s->deliver(binary, std::move(data), due);
    });
}

}  // namespace

}  // namespace boards
