#pragma once
// The online rooms: two players' WebSockets in one room, their binary
// messages relayed to each other in order and kept for the room's life, so a
// player whose connection drops comes back and gets again what it missed.
// Rooms live in this process, shared by its event loops: one room's two
// sockets may be on two threads. A room's state is behind one lock; a socket
// is only ever touched on its own loop, and what one side sends reaches the
// other by a handler posted to the other's loop (in order: posted under the
// lock, run by one thread).
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "RoomRequests.h"

namespace boards {

class LogLimiter;
class RedisRouter;
class RoomSession;
struct Room;

struct RoomLimits {
    std::chrono::milliseconds helloTime{5000};  // from the upgrade to the hello
    std::chrono::milliseconds idleTime{60000};  // a room with nobody connected closes after this
    std::chrono::milliseconds pingTime{2000};   // a quiet socket is pinged after this, closed after twice it
    std::chrono::milliseconds relayDelay{0};    // a test aid: every relayed message waits this long
    int messagesPerSecond = 240;                // per socket, a second's worth at once
    int maxRooms = 1000;
    std::size_t maxText = 4096, maxBinary = 256;
    std::size_t maxStoredMessages = 32768, maxStoredBytes = 1 << 20;  // per side of a room
};

class Rooms {
public:
    // connections: the server's count of open connections; a room's socket keeps its place in it.
    Rooms(RoomLimits limits, std::atomic<int>& connections, LogLimiter& log);
    ~Rooms();
    Rooms(const Rooms&) = delete;
    Rooms& operator=(const Rooms&) = delete;

    // A socket that asked for a room (code "" for a new one) with an upgrade
    // request: the WebSocket handshake, the hello, the token (checked on the
    // socket's own loop's Redis), then the room.
    void open(boost::asio::ip::tcp::socket socket,
              boost::beast::http::request<boost::beast::http::string_body> request, std::string code,
              RedisRouter& redis);

    // Closes idle rooms now and then, on io's loop, until shutdown().
    void startSweeping(boost::asio::io_context& io);
    // Closes every room that has had nobody connected for the idle time.
    void sweep(std::chrono::steady_clock::time_point now);
    // Forgets every room and stops sweeping (before the loops go away).
    void shutdown();
    std::size_t openRooms() const;
    const RoomLimits& limits() const { return limits_; }

private:
    friend class RoomSession;
    enum class Refusal { None, NoRoom, Full, TooMany, Hello };
    struct Joined {
        std::string answer;                 // the room answer
        std::string peer;                   // the peer notice that follows it ("" when nobody else came)
        std::vector<std::string> replay;    // the other side's messages from the hello's have on
    };
    Refusal join(const std::shared_ptr<RoomSession>& s, const std::string& code, const Hello& hello, Joined& out);
    // false: the side has stored all it may.
    bool relay(RoomSession& s, const std::string& bytes, std::chrono::steady_clock::time_point at);
    void leave(RoomSession& s);

    RoomLimits limits_;
    std::atomic<int>& connections_;
    LogLimiter& log_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Room>> rooms_;
    std::unique_ptr<boost::asio::steady_timer> sweepTimer_;
    bool shut_ = false;
};

}  // namespace boards
