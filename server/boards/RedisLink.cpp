/*
 * Sends commands to Redis without blocking, over TCP or TLS, and in a cluster picks the node that
 * owns a key. The router hashes a key to a slot, finds that slot's connection and follows
 * redirects; the connection writes commands one behind the other and matches replies to them
 * purely by order. A handler learns whether its command was answered, was not run, or was lost
 * after it may have run, and it may be called before send returns. Each new connect, failure or
 * close raises generation_, which turns socket callbacks of the previous link into no-ops.
 * Connections and routers take no lock, so use them from the thread that runs their io_context;
 * only the late marks are shared between threads.
 */
#include "RedisLink.h"

#include <hiredis/hiredis.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <mutex>
#include <optional>

#include "LogLimiter.h"

namespace boards {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

void ReplyFree::operator()(redisReply* r) const {
    if (r) freeReplyObject(r);
}

namespace {

constexpr std::size_t kSlots = 16384;
constexpr int kMaxHops = 5;

// CRC-16 with polynomial 0x1021, start value 0 and the high bit first, as Redis Cluster defines
// it; any change would send keys to the wrong nodes. For a single byte 0x01, crc starts as 0x0100,
// seven shifts make it 0x8000, and the eighth drops the top bit and leaves 0x1021, which is slot
// 4129.
std::uint16_t crc16(const char* p, std::size_t n) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(p[i]) << 8);
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
    }
    return crc;
}

bool isError(const redisReply* r, const char* prefix) {
    return r && r->type == REDIS_REPLY_ERROR && std::strncmp(r->str, prefix, std::strlen(prefix)) == 0;
}

// Encodes a command in the Redis protocol: {"PING"} becomes "*1\r\n$4\r\nPING\r\n". Lengths are
// passed along with the pointers, so arguments may hold zero bytes or line breaks. The result is
// empty if hiredis cannot format the command.
std::string format(const Args& args) {
    std::vector<const char*> p;
    std::vector<std::size_t> len;
    for (auto& a : args) {
        p.push_back(a.data());
        len.push_back(a.size());
    }
    char* out = nullptr;
    int n = redisFormatCommandArgv(&out, static_cast<int>(p.size()), p.data(), len.data());
    std::string s = n > 0 ? std::string(out, static_cast<std::size_t>(n)) : std::string();
    if (out) redisFreeCommand(out);
    return s;
}

// "MOVED 3999 127.0.0.1:6381" -> the node.
bool redirectTarget(const redisReply* r, RedisNode& node, bool tls) {
    std::string_view s(r->str, r->len);
    auto space = s.rfind(' ');
    if (space == std::string_view::npos) return false;
    std::string why;
    if (!readRedisAddress(s.substr(space + 1), node, why)) return false;
    // The redirect names only a host and port, so whether to use TLS has to come from the caller.
    node.tls = tls;
    return true;
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// One mark per Redis node, shared by the connections of every worker.
std::shared_ptr<std::atomic<std::int64_t>> lateMark(const std::string& node) {
    static std::mutex mutex;
    // Marks are kept for the life of the process, so a connection made later to the same node
    // finds what earlier ones recorded. A mark of 0 means the node has not been seen late.
    static std::unordered_map<std::string, std::shared_ptr<std::atomic<std::int64_t>>> marks;
    std::lock_guard<std::mutex> lock(mutex);
    auto& m = marks[node];
    if (!m) m = std::make_shared<std::atomic<std::int64_t>>(0);
    return m;
}

}  // namespace

// Hashes only the text between the first '{' and the next '}' if there is any, so related keys can
// be kept on one node: "{u1}.a" and "{u1}.b" both hash "u1". With "a{}b" or an unclosed brace the
// whole key counts.
unsigned keySlot(const std::string& key) {
    auto open = key.find('{');
    if (open != std::string::npos) {
        auto close = key.find('}', open + 1);
        if (close != std::string::npos && close > open + 1)
            return crc16(key.data() + open + 1, close - open - 1) % kSlots;
    }
    return crc16(key.data(), key.size()) % kSlots;
}

// ------------------------------------------------------------ one connection

struct RedisConnection::Io {
    // Exactly one of plain and secure is filled, and the other methods choose by secure. socket()
    // returns the TCP socket beneath TLS, which is what connecting, closing and socket options
    // need.
    explicit Io(asio::io_context& io, asio::ssl::context* tls) {
        if (tls)
            secure.emplace(io, *tls);
        else
            plain.emplace(io);
    }
    tcp::socket& socket() { return secure ? secure->next_layer() : *plain; }
    template <class Buffers, class Handler>
    void write(const Buffers& b, Handler&& h) {
        if (secure)
            asio::async_write(*secure, b, std::forward<Handler>(h));
        else
            asio::async_write(*plain, b, std::forward<Handler>(h));
    }
    template <class Buffers, class Handler>
    void readSome(const Buffers& b, Handler&& h) {
        if (secure)
            secure->async_read_some(b, std::forward<Handler>(h));
        else
            plain->async_read_some(b, std::forward<Handler>(h));
    }
    std::optional<tcp::socket> plain;
    std::optional<asio::ssl::stream<tcp::socket>> secure;
};

// Nothing is connected here; start or the first queued command does that. The TLS context is kept
// only if the node asks for TLS, and a null tls_ makes connect build a plain socket.
RedisConnection::RedisConnection(asio::io_context& io, RedisNode node, const RedisAuth& auth,
                                 asio::ssl::context* tls, RedisTimings timings, LogLimiter& log)
    : io_(io), node_(std::move(node)), auth_(auth), tls_(node_.tls ? tls : nullptr), timings_(timings), log_(log),
      tick_(io), in_(16384), lateSeen_(lateMark(node_.name())) {}

RedisConnection::~RedisConnection() {
    if (reader_) redisReaderFree(static_cast<redisReader*>(reader_));
}

// A failed connection counts as unhealthy only for one connect timeout after the failure; then it
// reads as healthy again, so that a caller tries it and so reconnects. While connecting it is
// given the benefit of the doubt.
bool RedisConnection::healthy() const {
    if (state_ == State::Down) return Clock::now() - lastFailure_ > timings_.connect;
    if (state_ != State::Up) return true;
    return !late();
}

// True if this connection's oldest unanswered command has waited for the stall time, or if any
// worker marked the node late a short while ago. With a stall of 1000 ms a mark counts for 600 ms.
// A stuck connection renews its mark about every 100 ms, so the mark stays fresh while the trouble
// lasts and fades by itself afterwards.
bool RedisConnection::late() const {
    auto now = Clock::now();
    if (!pending_.empty() && now - pending_.front().sent >= timings_.stall) return true;
    std::int64_t seen = lateSeen_->load(std::memory_order_relaxed);
    return seen != 0 && nowNs() - seen < std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              timings_.stall / 2 + std::chrono::milliseconds(100)).count();
}

void RedisConnection::start() {
    if (state_ == State::Down) connect();
}

void RedisConnection::send(const Args& args, ReplyHandler done) { queue(format(args), std::move(done), false); }

void RedisConnection::sendAsking(const Args& args, ReplyHandler done) {
    queue(format(args), std::move(done), true);
}

// Takes a formatted command and either sends it, keeps it in waiting_ until the handshake is done,
// or refuses it as NotSent when the node is late. A refusal calls done before this returns, so
// callers must be ready for that.
void RedisConnection::queue(std::string formatted, ReplyHandler done, bool asking) {
    switch (state_) {
        case State::Up: {
            auto now = Clock::now();
            if (late()) {
                done(Outcome::NotSent, nullptr);  // Redis is late: queue nothing behind the stuck reply
                return;
            }
            // ASKING covers just the next command on the connection, so the two are appended
            // together. Its own reply needs an entry in pending_ too, marked to be dropped, or
            // every later reply would go to the wrong handler.
            if (asking) {
                out_ += format({"ASKING"});
                pending_.push_back({nullptr, now, true});
            }
            out_ += formatted;
            pending_.push_back({std::move(done), now, false});
            flush();
            return;
        }
        case State::Down:
        case State::Connecting:
        case State::Handshake:
            if (late()) {
                done(Outcome::NotSent, nullptr);  // this node is not answering others either
                return;
            }
            if (state_ == State::Down) connect();
            waiting_.push_back({std::move(formatted), std::move(done), asking});
            return;
    }
}

// Keeps at most one timer wait running. The wait holds only a weak pointer, so the timer does not
// keep an otherwise unused connection alive.
void RedisConnection::armTick() {
    if (tickArmed_) return;
    tickArmed_ = true;
    tick_.expires_after(std::chrono::milliseconds(100));
    tick_.async_wait([self = weak_from_this()](boost::system::error_code) {
        if (auto c = self.lock()) {
            c->tickArmed_ = false;
            c->tick();
        }
    });
}

void RedisConnection::tick() {
    auto now = Clock::now();
    log_.flush();
    // connectStarted_ is not reset between the steps, so a single deadline covers name lookup,
    // TCP, TLS and the greeting together.
    if ((state_ == State::Connecting || state_ == State::Handshake) && now - connectStarted_ > timings_.connect) {
        lateSeen_->store(nowNs(), std::memory_order_relaxed);
        return fail("no answer from " + node_.name() + " within " + std::to_string(timings_.connect.count()) + " ms");
    }
    // Replies come in order, so the front entry is the oldest. Past the stall time the node is
    // only marked late and new commands are refused, while the reply may still arrive; past the
    // abandon time the connection is given up.
    if (state_ == State::Up && !pending_.empty() && now - pending_.front().sent >= timings_.stall)
        lateSeen_->store(nowNs(), std::memory_order_relaxed);
    if (state_ == State::Up && !pending_.empty() && now - pending_.front().sent > timings_.abandon)
        return fail(node_.name() + " sent no reply for " + std::to_string(timings_.abandon.count()) + " ms");
    // Ticking ends when the connection is down, and connect arms it again.
    if (state_ != State::Down) armTick();
}

void RedisConnection::connect() {
    state_ = State::Connecting;
    connectStarted_ = Clock::now();
    unsigned gen = ++generation_;
    sock_ = std::make_unique<Io>(io_, tls_);
    // A fresh reader is needed because the old one may hold half a reply from the previous link.
    if (reader_) redisReaderFree(static_cast<redisReader*>(reader_));
    reader_ = redisReaderCreate();
    armTick();
    boost::system::error_code ec;
    auto address = asio::ip::make_address(node_.host, ec);
    auto self = shared_from_this();
    auto connected = [this, self, gen](boost::system::error_code e) {
        if (gen != generation_) return;
        if (e) return fail("cannot reach " + node_.name() + ": " + e.message());
        onConnected();
    };
    // A literal IP address is connected to directly; if it does not parse, ec is set and the host
    // is looked up as a name.
    if (!ec) {
        sock_->socket().async_connect(tcp::endpoint(address, static_cast<unsigned short>(node_.port)), connected);
        return;
    }
    auto resolver = std::make_shared<tcp::resolver>(io_);
    resolver->async_resolve(node_.host, std::to_string(node_.port),
                            [this, self, gen, resolver, connected](boost::system::error_code e,
                                                                   tcp::resolver::results_type results) {
                                if (gen != generation_) return;
                                if (e) return fail("cannot resolve " + node_.host + ": " + e.message());
                                asio::async_connect(sock_->socket(), results,
                                                    [connected](boost::system::error_code e2, const tcp::endpoint&) {
                                                        connected(e2);
                                                    });
                            });
}

void RedisConnection::onConnected() {
    boost::system::error_code ignored;
    sock_->socket().set_option(tcp::no_delay(true), ignored);
    state_ = State::Handshake;
    unsigned gen = generation_;
    auto self = shared_from_this();
    auto greet = [this, self, gen] {
        // AUTH when there is a password, else PING: either way Redis must
        // answer before anything of a request is sent.
        Args hello = auth_.password.empty() ? Args{"PING"}
                     : auth_.user.empty()   ? Args{"AUTH", auth_.password}
                                            : Args{"AUTH", auth_.user, auth_.password};
        out_ = format(hello);
        // This handler is stored in the connection's own pending_, so it captures a bare this; a
        // shared pointer would make the connection own itself.
        pending_.push_back({[this, gen](Outcome o, Reply r) {
                                if (gen != generation_) return;
                                // A greeting answered with an error such as LOADING arrives here
                                // as NotSent. The state then stays Handshake until tick's connect
                                // deadline fails the connection.
                                if (o != Outcome::Replied) return;
                                if (r->type == REDIS_REPLY_ERROR)
                                    return fail(node_.name() + " refused the connection: " + std::string(r->str));
                                ready();
                            },
                            Clock::now(), false});
        flush();
        readMore();
    };
    if (!sock_->secure) return greet();
    // These must be set before the handshake: the name tells the server which certificate to
    // present, and the checks reject one that is not trusted or does not match the host.
    SSL_set_tlsext_host_name(sock_->secure->native_handle(), node_.host.c_str());
    sock_->secure->set_verify_mode(asio::ssl::verify_peer);
    sock_->secure->set_verify_callback(asio::ssl::host_name_verification(node_.host));
    sock_->secure->async_handshake(asio::ssl::stream_base::client,
                                   [this, self, gen, greet](boost::system::error_code e) {
                                       if (gen != generation_) return;
                                       if (e) return fail("TLS with " + node_.name() + " failed: " + e.message());
                                       greet();
                                   });
}

// Moves the waiting commands to the wire in the order they came and sends them with one flush.
// Their sent time is taken now, so the time spent connecting does not count towards stall or
// abandon.
void RedisConnection::ready() {
    state_ = State::Up;
    auto now = Clock::now();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& w : waiting) {
        if (w.asking) {
            out_ += format({"ASKING"});
            pending_.push_back({nullptr, now, true});
        }
        out_ += w.formatted;
        pending_.push_back({std::move(w.done), now, false});
    }
    flush();
}

// Drops the link and settles each command still open. Those already in pending_ are Lost, since
// Redis may have run them; those in waiting_ were never written, so they are NotSent and can be
// repeated without running twice.
void RedisConnection::fail(const std::string& why) {
    log_.report(why);
    state_ = State::Down;
    lastFailure_ = Clock::now();
    ++generation_;
    if (sock_) {
        boost::system::error_code ignored;
        sock_->socket().close(ignored);
    }
    // The socket goes when its handlers have run (they hold this connection).
    auto pending = std::move(pending_);
    // Both queues are moved out and the state is reset before any handler runs, because a handler
    // may send again, which starts a new connection and fills these same members.
    auto waiting = std::move(waiting_);
    pending_.clear();
    waiting_.clear();
    out_.clear();
    // The write in flight returns early on its generation check and would never clear this flag,
    // so the next connection could not write.
    writeBusy_ = false;
    for (auto& p : pending)
        if (p.done && !p.dropReply) p.done(Outcome::Lost, nullptr);
    for (auto& w : waiting) w.done(Outcome::NotSent, nullptr);
}

// The router's destructor calls this. Socket callbacks hold shared pointers, so the connection can
// outlive the router for a moment; the raised generation makes those callbacks do nothing.
void RedisConnection::close() {
    // The server is ending: what waits is dropped unanswered, nothing is called back.
    ++generation_;
    state_ = State::Down;
    if (sock_) {
        boost::system::error_code ignored;
        sock_->socket().close(ignored);
    }
    pending_.clear();
    waiting_.clear();
    out_.clear();
}

// Only one write runs at a time, as asio requires for a stream, and its buffer must stay unchanged
// until it ends. Commands arriving meanwhile collect in out_, and the completion handler calls
// flush again to send them as one batch.
void RedisConnection::flush() {
    if (writeBusy_ || out_.empty() || !sock_) return;
    writeBusy_ = true;
    writing_.swap(out_);
    out_.clear();
    unsigned gen = generation_;
    sock_->write(asio::buffer(writing_), [this, self = shared_from_this(), gen](boost::system::error_code e,
                                                                                std::size_t) {
        if (gen != generation_) return;
        writeBusy_ = false;
        writing_.clear();
        if (e) return fail("writing to " + node_.name() + " failed: " + e.message());
        flush();
    });
}

void RedisConnection::readMore() {
    unsigned gen = generation_;
    sock_->readSome(asio::buffer(in_), [this, self = shared_from_this(), gen](boost::system::error_code e,
                                                                            std::size_t n) {
        if (gen != generation_) return;
        if (e) return fail("connection to " + node_.name() + " lost: " + e.message());
        auto* reader = static_cast<redisReader*>(reader_);
        if (redisReaderFeed(reader, in_.data(), n) != REDIS_OK) return fail("bad reply from " + node_.name());
        while (true) {
            void* r = nullptr;
            if (redisReaderGetReply(reader, &r) != REDIS_OK) return fail("bad reply from " + node_.name());
            // No complete reply is left; the reader keeps any partial one until more bytes arrive.
            if (!r) break;
            Reply reply(static_cast<redisReply*>(r));
            // Replies are matched by position alone, so a surplus one means the order is lost and
            // the connection cannot be used further.
            if (pending_.empty()) return fail("a reply nobody asked " + node_.name() + " for");
            // The entry is taken off before its handler runs, since the handler may queue more
            // commands or fail the connection.
            Pending p = std::move(pending_.front());
            pending_.pop_front();
            if (p.dropReply || !p.done) continue;
            // "Still loading" and the like: the command did not run.
            bool notRun = isError(reply.get(), "LOADING") || isError(reply.get(), "MASTERDOWN") ||
                          isError(reply.get(), "BUSY") || isError(reply.get(), "CLUSTERDOWN") ||
                          isError(reply.get(), "TRYAGAIN") || isError(reply.get(), "NOAUTH");
            // Such a reply is logged and reported as NotSent. Other errors, among them MOVED, ASK
            // and NOSCRIPT, pass on as Replied for the router or the caller to read.
            if (notRun) {
                log_.report(node_.name() + ": " + std::string(reply->str, reply->len));
                p.done(Outcome::NotSent, nullptr);
            } else {
                p.done(Outcome::Replied, std::move(reply));
            }
            if (gen != generation_) return;  // a handler closed this connection
        }
        readMore();
    });
}

// ------------------------------------------------------------ the router

RedisRouter::RedisRouter(asio::io_context& io, std::vector<RedisNode> seeds, bool cluster, RedisAuth auth,
                         asio::ssl::context* tls, RedisTimings timings, LogLimiter& log)
    : io_(io), seeds_(std::move(seeds)), cluster_(cluster), auth_(std::move(auth)), tls_(tls), timings_(timings),
      log_(log), refreshTimer_(io), alive_(std::make_shared<bool>(true)) {
    // In a cluster the slot map starts empty and is read from the nodes. Otherwise only the first
    // seed is used, and it must exist; it stays the sole entry of nodes_, which nodeFor relies on.
    if (cluster_) {
        slots_.resize(kSlots);
        refreshSlots();
    } else {
        connection(seeds_.front())->start();
    }
}

RedisRouter::~RedisRouter() {
    *alive_ = false;
    // Callbacks still under way hold a copy of alive_ and check it before they touch the router.
    for (auto& [name, c] : nodes_) c->close();
}

// Keeps one connection per node name and creates it on first use. Entries are not removed, so a
// node that comes back gets its old connection object.
std::shared_ptr<RedisConnection> RedisRouter::connection(const RedisNode& node) {
    auto& c = nodes_[node.name()];
    if (!c) c = std::make_shared<RedisConnection>(io_, node, auth_, tls_, timings_, log_);
    return c;
}

// Returns null in a cluster when the slot has no known owner, after asking for a new slot map.
std::shared_ptr<RedisConnection> RedisRouter::nodeFor(const std::string& key) {
    if (!cluster_) return nodes_.begin()->second;
    auto c = slots_[keySlot(key)];
    if (!c) refreshSlots();
    return c;
}

bool RedisRouter::healthy(const std::string& key) {
    auto c = nodeFor(key);
    if (!c) return true;  // the map is on its way: a command waits for it
    if (c->healthy()) return true;
    refreshSlots();  // a replica may have taken the slot over
    return false;
}

void RedisRouter::send(const std::string& key, Args args, ReplyHandler done) {
    auto c = nodeFor(key);
    // The cap bounds the memory held by waiting commands; beyond it they are refused as NotSent.
    // Each waits for one refresh only, whether that succeeds or not, and is refused if its slot
    // still has no owner.
    if (!c && cluster_ && awaiting_.size() < 100000) {
        // The slot map is being read: wait for it (once), rather than refuse.
        awaiting_.push_back([this, key, args = std::move(args), done = std::move(done)]() mutable {
            auto again = nodeFor(key);
            if (!again) return done(Outcome::NotSent, nullptr);
            route(std::move(again), key, std::move(args), std::move(done), 0, false);
        });
        return;
    }
    if (!c) return done(Outcome::NotSent, nullptr);
    route(std::move(c), key, std::move(args), std::move(done), 0, false);
}

void RedisRouter::route(std::shared_ptr<RedisConnection> c, const std::string& key, Args args, ReplyHandler done,
                        int hops, bool asking) {
    if (!cluster_) return c->send(args, std::move(done));
    auto alive = alive_;
    // The handler keeps its own copy of the key and arguments, because a redirect has to send the
    // whole command again to another node.
    auto handler = [this, alive, key, args, done, hops](Outcome o, Reply r) mutable {
        if (!*alive) return done(o, std::move(r));
        if (o != Outcome::Replied) {
            refreshSlots();  // the node may be gone: its replica may have taken its slots
            return done(o, std::move(r));
        }
        bool moved = isError(r.get(), "MOVED "), ask = isError(r.get(), "ASK ");
        RedisNode target;
        // hops starts at 0 and a redirect is followed while it is below 5, so a command is sent at
        // most six times even if nodes keep pointing at each other.
        if ((moved || ask) && hops < kMaxHops && redirectTarget(r.get(), target, seeds_.front().tls)) {
            auto next = connection(target);
            // MOVED means the slot has a new owner, so the map is corrected at once and then
            // reread in full. ASK concerns this one command during a migration, so the map stays
            // as it is and the next send is preceded by ASKING.
            if (moved) {
                slots_[keySlot(key)] = next;
                refreshSlots();
            }
            return route(next, key, std::move(args), std::move(done), hops + 1, ask);
        }
        // A redirect that is not followed still means that the node did not run the command.
        if (moved || ask) return done(Outcome::NotSent, nullptr);
        done(o, std::move(r));
    };
    if (asking)
        c->sendAsking(args, std::move(handler));
    else
        c->send(args, std::move(handler));
}

// Tries the script by its hash first, and on NOSCRIPT sends the full source with EVAL, which also
// caches it on that node. The first key chooses the node, so in a cluster all the keys must share
// its slot.
void RedisRouter::script(const std::string& source, const std::string& sha, const Args& keys, const Args& argv,
                         ReplyHandler done) {
    Args args{"EVALSHA", sha, std::to_string(keys.size())};
    args.insert(args.end(), keys.begin(), keys.end());
    args.insert(args.end(), argv.begin(), argv.end());
    const std::string key = keys.empty() ? std::string() : keys.front();
    auto alive = alive_;
    send(key, args, [this, alive, key, args, source, done](Outcome o, Reply r) mutable {
        if (*alive && o == Outcome::Replied && isError(r.get(), "NOSCRIPT")) {
            // Not run: this node has not seen the script yet.
            args[0] = "EVAL";
            args[1] = source;
            return send(key, std::move(args), std::move(done));
        }
        done(o, std::move(r));
    });
}

void RedisRouter::armRefresh() {
    // Setting the timer again cancels the earlier wait, whose handler then sees an error and
    // returns.
    refreshTimer_.expires_after(std::chrono::milliseconds(200));
    refreshTimer_.async_wait([this, alive = alive_](boost::system::error_code e) {
        if (e || !*alive) return;
        refreshSlots();
    });
}

// Asks one node after another for the slot map until one gives a usable answer. Calls during a
// refresh do nothing, and one less than 100 ms after the last start only sets the timer, so a
// burst of failures does not flood Redis with requests.
void RedisRouter::refreshSlots() {
    if (!cluster_) return;
    auto now = Clock::now();
    if (refreshing_ || now - lastRefresh_ < std::chrono::milliseconds(100)) {
        if (!refreshing_) armRefresh();
        return;
    }
    // Set before the first send, because a send can call its handler before it returns.
    refreshing_ = true;
    lastRefresh_ = now;
    // Any node will do: a healthy known one first, then the seeds.
    std::vector<std::shared_ptr<RedisConnection>> asks;
    for (auto& [name, c] : nodes_)
        if (c->healthy()) asks.push_back(c);
    // connection may add to nodes_, so the seeds are handled after the loop over that map has
    // ended.
    for (auto& s : seeds_) asks.push_back(connection(s));
    auto tryNext = std::make_shared<std::function<void(std::size_t)>>();
    *tryNext = [this, asks, tryNext, alive = alive_](std::size_t i) {
        if (!*alive) return;
        if (i >= asks.size()) {
            refreshing_ = false;
            *tryNext = nullptr;
            // No node gave a map: another try is scheduled, and the waiting commands are released
            // to be refused rather than held through repeated failures.
            armRefresh();
            wakeAwaiting();
            return;
        }
        asks[i]->send({"CLUSTER", "SLOTS"}, [this, i, tryNext, alive](Outcome o, Reply r) {
            if (!*alive || !*tryNext) return;
            if (o != Outcome::Replied || !readSlots(r.get())) return (*tryNext)(i + 1);
            refreshing_ = false;
            *tryNext = nullptr;
            // Slots without an owner stay null, for instance during a failover, so the map is read
            // again soon.
            bool whole = true;
            for (auto& s : slots_) whole = whole && s;
            if (!whole) armRefresh();
            wakeAwaiting();
        });
    };
    (*tryNext)(0);
}

void RedisRouter::wakeAwaiting() {
    // The list is moved out first, since a released command's handler may send again and add to
    // awaiting_.
    auto waiting = std::move(awaiting_);
    awaiting_.clear();
    for (auto& w : waiting) w();
}

// Builds the new map aside and swaps it in only when the whole reply has been read, so a malformed
// one leaves the current map in use. A range holds first slot, last slot, master and then
// replicas, which are ignored; 0 to 5460 fills 5461 entries with one shared connection.
bool RedisRouter::readSlots(const redisReply* r) {
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements == 0) return false;
    std::vector<std::shared_ptr<RedisConnection>> next(kSlots);
    for (std::size_t i = 0; i < r->elements; ++i) {
        const redisReply* range = r->element[i];
        if (range->type != REDIS_REPLY_ARRAY || range->elements < 3) return false;
        const redisReply* master = range->element[2];
        if (range->element[0]->type != REDIS_REPLY_INTEGER || range->element[1]->type != REDIS_REPLY_INTEGER ||
            master->type != REDIS_REPLY_ARRAY || master->elements < 2 ||
            master->element[0]->type != REDIS_REPLY_STRING || master->element[1]->type != REDIS_REPLY_INTEGER)
            return false;
        long long from = range->element[0]->integer, to = range->element[1]->integer;
        if (from < 0 || to >= static_cast<long long>(kSlots) || from > to) return false;
        RedisNode node;
        node.host = std::string(master->element[0]->str, master->element[0]->len);
        node.port = static_cast<int>(master->element[1]->integer);
        node.tls = seeds_.front().tls;
        if (node.host.empty()) node.host = seeds_.front().host;
        auto c = connection(node);
        for (long long s = from; s <= to; ++s) next[static_cast<std::size_t>(s)] = c;
    }
    slots_ = std::move(next);
    return true;
}

}  // namespace boards
