#pragma once
// The lockstep of an online room: two processes run the same deterministic
// fight, each frame only once both players' sticks for that frame are known.
//
// Each side samples its own stick before a frame and sends it for the frame
// `delayFrames()` later (an input delay that hides the round trip; it follows
// the measured round trip unless fixed). Inputs go by frame number, so a delay
// that changes never loses or repeats a frame: a longer one sends the frames in
// between with the same stick, a shorter one waits until the frame catches up.
// Both sides apply the same quantised values, their own included.
//
// Once a second of simulated time each side sends a checksum of its world; a
// checksum of the other side that differs from the own one for that frame
// ends the match (Ended, "online.error.desync") on both sides, each having
// compared both.
//
// The room itself is the board server's relay (docs/online.md): a hello, the
// room's answer, the other player's comings and goings, and the binary
// messages below relayed in order and kept for the room's life. A link that
// breaks is opened again with `have` (the other's messages received) and
// sends again from the server's `received`; the other side meanwhile sees the
// player away and, after `peerAwayLimit` seconds, wins.
//
// Binary messages, little-endian, the first byte the kind:
//   1 input     u32 first frame, u8 count (at most 62), count x (i16 horizontal, i16 vertical)
//   2 checksum  u32 frame, u64 hash
//   3 ping      u32 id           (the other side answers at once with a pong)
//   4 pong      u32 id
// Anything else, or a message cut short, is a fault of the other side: the
// match ends as a network failure.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "WebSocket.h"

namespace brunthe {

// A stick as it goes over the network: each axis from -32767 to 32767.
struct StickInput {
    std::int16_t h = 0, v = 0;
    static StickInput of(float horizontal, float vertical);
    float horizontal() const { return h / 32767.0f; }
    float vertical() const { return v / 32767.0f; }
    bool operator==(const StickInput&) const = default;
};

// The link under a session: the WebSocket one, or a pair in memory in tests.
class RoomLink {
public:
    virtual ~RoomLink() = default;
    virtual WebSocketLink::State state() const = 0;
    virtual std::string closeReason() const = 0;
    virtual void sendText(std::string text) = 0;
    virtual void sendBinary(std::string bytes) = 0;
    virtual bool poll(WebSocketMessage& out) = 0;
};

// A room link over a WebSocketLink to `url` (ws://HOST:PORT/v1/rooms/CODE);
// none, with `error` set, when the address is not one the link speaks.
std::unique_ptr<RoomLink> openWebSocketRoom(const std::string& url, std::string& error);

namespace lockstep {
enum Kind : std::uint8_t { Input = 1, Checksum = 2, Ping = 3, Pong = 4 };
std::string encodeInputs(std::uint32_t first, const std::vector<StickInput>& sticks);
std::string encodeChecksum(std::uint32_t frame, std::uint64_t hash);
std::string encodePing(Kind kind, std::uint32_t id);
// The input delay for a round trip: the frames a one-way trip takes, and one more.
int delayForRoundTrip(double roundTripMs, double dt);
constexpr int kMinDelay = 2, kMaxDelay = 30;
// The relay takes binary messages of 256 bytes at most: 6 + 4 a frame.
constexpr std::size_t kMaxFramesPerMessage = 62;
}  // namespace lockstep

class LockstepSession {
public:
    enum class Phase { Idle, Connecting, Waiting, Playing, PeerAway, Ended, Failed };

    // Opens a link to the room `code` ("new" for a room of one's own).
    using Connector = std::function<std::unique_ptr<RoomLink>(const std::string& code, std::string& error)>;

    struct Settings {
        std::string token;  // the board token
        std::string build;  // this build's name; another build on the other side is refused
        double dt = 1.0 / 60.0;
        int fixedDelay = 0;          // frames; 0: follows the round trip
        double peerAwayLimit = 10;   // seconds the other player may be gone
        double reconnectFor = 10;    // seconds this side tries to come back
        // Seconds between pings (the relay keeps every message of a room, at most 32 768 a side).
        double pingEvery = 1.0;
        // Inputs go out at most this often, several frames a message when the
        // game runs faster than that (the relay limits messages a second).
        double sendEvery = 1.0 / 120;
    };

    LockstepSession(Connector connect, Settings settings);
    ~LockstepSession();
    LockstepSession(const LockstepSession&) = delete;
    LockstepSession& operator=(const LockstepSession&) = delete;

    void setFrameTime(double dt) { settings_.dt = dt; }
    void create(nlohmann::json setup);
    void join(const std::string& code);
    void leave();

    // Reads the link and acts on it; `now` is a steady clock in seconds.
    void pump(double now);

    Phase phase() const { return phase_; }
    const std::string& code() const { return code_; }
    int side() const { return side_; }
    const nlohmann::json& setup() const { return setup_; }  // the creator's, on both sides
    const std::string& errorKey() const { return errorKey_; }
    const std::string& detail() const { return detail_; }  // a line for the log
    bool peerHere() const { return peerHere_; }
    // The other player left and did not come back in time: this side wins.
    bool wonByForfeit() const { return forfeit_; }
    double peerAwaySeconds(double now) const;
    double peerAwayLimit() const { return settings_.peerAwayLimit; }
    int delayFrames() const;
    int roundTripMs() const { return static_cast<int>(rtt_ + 0.5); }
    bool connected() const;

    // ---- the frames
    // The own stick sampled before `frame` (frames in order from 0).
    void sendLocal(std::uint32_t frame, StickInput stick);
    bool ready(std::uint32_t frame) const;
    // Player one's and player two's sticks for a ready frame.
    StickInput playerOne(std::uint32_t frame) const;
    StickInput playerTwo(std::uint32_t frame) const;
    // The own world's checksum after `frame`; the other's is compared with it.
    void checksum(std::uint32_t frame, std::uint64_t hash);
    // The first frame whose checksums differed (desync), else -1.
    long long desyncFrame() const { return desyncFrame_; }

    // ---- a test aid: the link closed now and opened again `seconds` later
    void dropFor(double seconds, double now);

    // ---- figures
    std::uint64_t bytesSent() const { return bytesSent_; }
    std::uint64_t messagesSent() const { return sent_.size(); }

private:
    void connect(const std::string& code);
    void sendHello();
    void sendMessage(std::string bytes);
    void flushInputs(double now);
    void onText(const std::string& text, double now);
    void onBinary(const std::string& bytes, double now);
    void fail(const std::string& key, const std::string& detail);
    void end(const std::string& key, const std::string& detail);
    void compare(std::uint32_t frame);
    const std::vector<StickInput>& sticksOf(int player) const;

    Connector connect_;
    Settings settings_;
    std::unique_ptr<RoomLink> link_;
    Phase phase_ = Phase::Idle;
    std::string code_ = "new";
    int side_ = 0;
    nlohmann::json setup_;
    bool creator_ = false;
    std::string errorKey_, detail_;
    bool peerHere_ = false, forfeit_ = false, welcomed_ = false;
    double awaySince_ = -1;
    // The link: down since (this side's own trouble), and when to try again.
    double downSince_ = -1, retryAt_ = -1;
    bool dropped_ = false;
    // Every binary message sent, for the server's `received` after a return.
    std::vector<std::string> sent_;
    std::uint64_t have_ = 0;  // the other's binary messages read
    std::uint64_t bytesSent_ = 0;
    std::vector<StickInput> local_, remote_;
    long long lastSent_ = -1;
    std::vector<StickInput> batch_;  // frames lastSent_ - size + 1 .. lastSent_, not sent yet
    double lastFlush_ = -1e9, now_ = 0;
    std::map<std::uint32_t, std::uint64_t> ownSums_, otherSums_;
    long long desyncFrame_ = -1;
    // Round trip: pings by id and when each left.
    std::map<std::uint32_t, double> pings_;
    std::uint32_t nextPing_ = 1;
    double nextPingAt_ = 0;
    double rtt_ = 0;
    bool measured_ = false;
};

}  // namespace brunthe
