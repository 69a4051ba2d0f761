/*
 * Runs one side of a two-player lockstep match over a relayed room. After create() or join(), the
 * game calls pump() regularly: it sends held inputs, reads the link, reopens a lost one and pings.
 * sendLocal() fills local_ and the other side's messages fill remote_, both indexed by frame, and
 * a frame can run once both hold it. Each binary message sent stays in sent_ and each one received
 * is counted in have_, which lets a reopened link carry on where the old one stopped. Checksums
 * from both sides are paired by frame, and a difference ends the match.
 */
#include "Lockstep.h"

#include <algorithm>
#include <cmath>

#include "JsonText.h"

namespace brunthe {

// Scales each axis to whole steps and rounds: 0.5 becomes 16384, and -2 is clamped to -32767. NaN
// and infinity give 0, as they have no usable integer value.
StickInput StickInput::of(float horizontal, float vertical) {
    auto q = [](float x) {
        if (!std::isfinite(x)) return std::int16_t{0};
        return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
    };
    return {q(horizontal), q(vertical)};
}

namespace {

class WebSocketRoom : public RoomLink {
public:
    WebSocketLink link;
    WebSocketLink::State state() const override { return link.state(); }
    std::string closeReason() const override { return link.closeReason(); }
    void sendText(std::string text) override { link.sendText(std::move(text)); }
    void sendBinary(std::string bytes) override { link.sendBinary(std::move(bytes)); }
    bool poll(WebSocketMessage& out) override { return link.poll(out); }
};

// Appends the lowest `bytes` bytes of v, low byte first: 258 in two bytes is 02 01. Higher bits
// are dropped.
void put(std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reads `bytes` bytes at `at`; false when the message is shorter.
bool get(const std::string& s, std::size_t& at, int bytes, std::uint64_t& v) {
    if (at + bytes > s.size()) return false;
    v = 0;
    // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and set all the
    // bits above it.
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    at += bytes;
    return true;
}

}  // namespace

std::unique_ptr<RoomLink> openWebSocketRoom(const std::string& url, std::string& error) {
    auto room = std::make_unique<WebSocketRoom>();
    if (!room->link.open(url, error)) return nullptr;
    return room;
}

namespace lockstep {

// The count takes one byte, so callers must split long runs, as flushInputs() does. Three sticks
// make 6 + 3 * 4 = 18 bytes.
std::string encodeInputs(std::uint32_t first, const std::vector<StickInput>& sticks) {
    std::string s;
    s.push_back(static_cast<char>(Input));
    put(s, first, 4);
    put(s, sticks.size(), 1);
    for (const StickInput& k : sticks) {
        // The cast keeps the bit pattern of a negative axis (-1 is sent as FF FF), and onBinary()
        // casts it back.
        put(s, static_cast<std::uint16_t>(k.h), 2);
        put(s, static_cast<std::uint16_t>(k.v), 2);
    }
    return s;
}

std::string encodeChecksum(std::uint32_t frame, std::uint64_t hash) {
    std::string s;
    s.push_back(static_cast<char>(Checksum));
    put(s, frame, 4);
    put(s, hash, 8);
    return s;
}

std::string encodePing(Kind kind, std::uint32_t id) {
    std::string s;
    s.push_back(static_cast<char>(kind));
    put(s, id, 4);
    return s;
}

int delayForRoundTrip(double roundTripMs, double dt) {
    // Written as negated comparisons so that NaN also falls back to the minimum.
    if (!(roundTripMs >= 0) || !(dt > 0)) return kMinDelay;
    double oneWay = roundTripMs / 2000.0;
    // 100 ms at 60 frames a second is 0.05 s one way, or 3 frames, and one more makes 4. The 1e-9
    // keeps a rounding error just above 3 from becoming a fourth frame before the one is added.
    int frames = static_cast<int>(std::ceil(oneWay / dt - 1e-9)) + 1;
    return std::clamp(frames, kMinDelay, kMaxDelay);
}

}  // namespace lockstep

LockstepSession::LockstepSession(Connector connect, Settings settings)
    : connect_(std::move(connect)), settings_(std::move(settings)) {}

void LockstepSession::create(nlohmann::json setup) {
    creator_ = true;
    setup_ = std::move(setup);
    phase_ = Phase::Connecting;
    connect("new");
}

// setup_ is left alone here; the room's answer fills it in for side 2.
void LockstepSession::join(const std::string& code) {
    creator_ = false;
    phase_ = Phase::Connecting;
    connect(code);
}

LockstepSession::~LockstepSession() { leave(); }

void LockstepSession::leave() {
    // The frames still waiting go first: the other side may need them to end its run.
    lastFlush_ = -1e9;
    flushInputs(now_);
    link_.reset();
    phase_ = Phase::Idle;
}

void LockstepSession::connect(const std::string& code) {
    code_ = code;
    std::string error;
    link_ = connect_(code, error);
    if (!link_) return fail("online.error.network", error);
    welcomed_ = false;
    sendHello();
}

// The first message on each new link. `have` tells the server how many of the other side's binary
// messages were read here.
void LockstepSession::sendHello() {
    nlohmann::json hello = {{"t", "hello"}, {"token", settings_.token}, {"build", settings_.build}, {"have", have_}};
    if (creator_) hello["setup"] = setup_;
    link_->sendText(hello.dump());
}

bool LockstepSession::connected() const {
    // An open link is not enough: until the room has answered, its count of received messages is
    // unknown, so binary messages wait in sent_.
    return link_ && welcomed_ && link_->state() == WebSocketLink::State::Open;
}

// A message's place in sent_ must match the server's count, so it is recorded even while the link
// is down, and in sending order. bytesSent_ counts it once, however often it is sent again.
void LockstepSession::sendMessage(std::string bytes) {
    bytesSent_ += bytes.size();
    sent_.push_back(bytes);
    // Sent at once when the room is there; a return to it sends the rest.
    if (connected()) link_->sendBinary(std::move(bytes));
}

void LockstepSession::fail(const std::string& key, const std::string& detail) {
    // The first ending stands: a later fault changes neither the phase nor the reason.
    if (phase_ == Phase::Ended || phase_ == Phase::Failed) return;
    phase_ = Phase::Failed;
    errorKey_ = key;
    detail_ = detail;
    link_.reset();
}

// Unlike fail(), this keeps the link, so pump() still reads and sends after the match has ended.
void LockstepSession::end(const std::string& key, const std::string& detail) {
    if (phase_ == Phase::Ended || phase_ == Phase::Failed) return;
    phase_ = Phase::Ended;
    errorKey_ = key;
    detail_ = detail;
}

double LockstepSession::peerAwaySeconds(double now) const {
    return phase_ == Phase::PeerAway && awaySince_ >= 0 ? now - awaySince_ : 0;
}

int LockstepSession::delayFrames() const {
    if (settings_.fixedDelay > 0) return settings_.fixedDelay;
    // Until a first pong has been measured, the minimum delay applies.
    return measured_ ? lockstep::delayForRoundTrip(rtt_, settings_.dt) : lockstep::kMinDelay;
}

// Sets the down and retry times itself, so pump() finds the loss already noted and waits until
// retryAt_ instead of its usual half second.
void LockstepSession::dropFor(double seconds, double now) {
    if (!link_) return;
    link_.reset();
    welcomed_ = false;
    dropped_ = true;
    downSince_ = now;
    retryAt_ = now + seconds;
}

void LockstepSession::pump(double now) {
    if (phase_ == Phase::Idle || phase_ == Phase::Failed) return;
    now_ = now;
    flushInputs(now);
    // What arrived before a close is read first (an error comes just before it).
    WebSocketMessage m;
    while (link_ && link_->poll(m)) {
        if (m.binary) onBinary(m.data, now);
        else onText(m.data, now);
        // fail() has let go of the link; going on would look like a lost room and start a
        // reconnect.
        if (phase_ == Phase::Failed) return;
    }
    if (!link_ || link_->state() == WebSocketLink::State::Closed) {
        // Never in a room: nothing to go back to.
        if (side_ == 0) return fail("online.error.network", link_ ? link_->closeReason() : detail_);
        // A finished match has no need of the room, so a lost link is not reopened.
        if (phase_ == Phase::Ended) return;
        // This side lost the room: it tries again with what it has, for a while.
        if (downSince_ < 0) {
            downSince_ = now;
            retryAt_ = now + 0.5;
            detail_ = link_ ? link_->closeReason() : "";
            link_.reset();
            welcomed_ = false;
        }
        double limit = settings_.reconnectFor + (dropped_ ? retryAt_ - downSince_ : 0);
        if (!link_ && now - downSince_ > limit)
            return fail("online.error.network", "the room could not be reached again: " + detail_);
        if (!link_ && now >= retryAt_) {
            std::string error;
            link_ = connect_(code_, error);
            if (link_) sendHello();
            else retryAt_ = now + 1.0;
        } else if (link_ && link_->state() == WebSocketLink::State::Closed) {
            link_.reset();  // that try failed: another in a second
            retryAt_ = now + 1.0;
        }
        return;
    }
    // While a new link is opening or awaits the room's answer, there is neither a forfeit nor a
    // ping.
    if (!connected()) return;
    // Messages were read above, so a "back" arriving in this same pump still prevents the forfeit.
    if (phase_ == Phase::PeerAway && now - awaySince_ >= settings_.peerAwayLimit) {
        forfeit_ = true;
        end("online.error.peer_gone", "the other player did not come back");
    }
    if (peerHere_ && now >= nextPingAt_ && phase_ != Phase::Ended) {
        nextPingAt_ = now + settings_.pingEvery;
        pings_[nextPing_] = now;
        // Kept with the rest: the server's count of received messages counts pings too.
        std::string ping = lockstep::encodePing(lockstep::Ping, nextPing_++);
        bytesSent_ += ping.size();
        sent_.push_back(ping);
        link_->sendBinary(std::move(ping));
    }
}

// Handles the server's "error", "room" and "peer" messages. Other kinds are ignored, but text that
// is not an object with a string "t" fails the session.
void LockstepSession::onText(const std::string& text, double now) {
    nlohmann::json msg;
    std::string error;
    // The limit of 8 covers the whole message, whose outer object is level 1, so a setup inside it
    // can have 7 levels of its own.
    if (!JsonText::parse(text, msg, error, JsonLimits{8}) || !msg.is_object() || !msg.contains("t") || !msg["t"].is_string())
        return fail("online.error.network", "the server sent something that is not a room message");
    const std::string t = msg["t"];
    auto textOf = [&](const char* k) { return msg.contains(k) && msg[k].is_string() ? msg[k].get<std::string>() : ""; };
    if (t == "error") {
        std::string reason = textOf("reason");
        if (reason == "no_room" || reason == "full") return fail("online.error." + reason, "the server: " + reason);
        return fail("online.error.network", "the server refused: " + reason);
    }
    if (t == "room") {
        std::string code = textOf("code");
        int side = msg.contains("side") && msg["side"].is_number_integer() ? msg["side"].get<int>() : 0;
        if (code.size() != 6 || (side != 1 && side != 2))
            return fail("online.error.network", "the room's answer has no code or side");
        code_ = code;
        side_ = side;
        welcomed_ = true;
        downSince_ = -1;
        dropped_ = false;
        // Taken only while setup_ is null, so the answer after a reconnect does not replace the
        // setup already in use.
        if (side == 2 && msg.contains("setup") && msg["setup"].is_object() && setup_.is_null()) setup_ = msg["setup"];
        std::string build = textOf("build");
        if (!build.empty() && build != settings_.build)
            return fail("online.error.build", "the other player runs " + build + ", this is " + settings_.build);
        if (side == 2 || !build.empty()) peerHere_ = true;
        std::uint64_t received = 0;
        if (msg.contains("received") && msg["received"].is_number_unsigned()) received = msg["received"];
        // Sends what the server lacks: with 8 sent and 5 received, messages 5 to 7 go out. A count
        // above sent_.size() sends nothing.
        for (std::size_t i = std::min<std::uint64_t>(received, sent_.size()); i < sent_.size(); ++i)
            link_->sendBinary(sent_[i]);
        // Only a first welcome sets the phase; after a reconnect, Playing or PeerAway stays as it
        // was.
        if (phase_ == Phase::Connecting) phase_ = peerHere_ ? Phase::Playing : Phase::Waiting;
        return;
    }
    if (t == "peer") {
        std::string state = textOf("state");
        if (state == "joined" || state == "back") {
            std::string build = textOf("build");
            if (!build.empty() && build != settings_.build)
                return fail("online.error.build", "the other player runs " + build + ", this is " + settings_.build);
            peerHere_ = true;
            awaySince_ = -1;
            if (phase_ == Phase::Waiting || phase_ == Phase::PeerAway) phase_ = Phase::Playing;
        } else if (state == "left") {
            peerHere_ = false;
            // Only a running match turns to PeerAway, so a player leaving after the end does not
            // reopen it.
            if (phase_ == Phase::Playing) {
                phase_ = Phase::PeerAway;
                awaySince_ = now;
            }
        }
    }
}

void LockstepSession::onBinary(const std::string& bytes, double now) {
    // Counted before any check, because `have` must match the number of messages relayed, not the
    // number understood.
    ++have_;
    std::size_t at = 1;
    std::uint64_t a = 0, b = 0;
    const auto bad = [this] { fail("online.error.network", "the other player sent a malformed message"); };
    if (bytes.empty()) return bad();
    switch (static_cast<unsigned char>(bytes[0])) {
    case lockstep::Input: {
        // The length must fit exactly: with a count of 3, `at` is 6 here and the message must have
        // 18 bytes. The reads in the loop therefore cannot run short.
        if (!get(bytes, at, 4, a) || !get(bytes, at, 1, b) || bytes.size() != at + 4 * b) return bad();
        for (std::uint64_t i = 0; i < b; ++i) {
            std::uint64_t h = 0, v = 0;
            get(bytes, at, 2, h);
            get(bytes, at, 2, v);
            std::uint64_t frame = a + i;
            if (frame < remote_.size()) continue;  // sent again after a return
            // remote_ is indexed by frame, so a gap cannot be stored. With 10 frames held, a
            // message for frames 8 to 11 skips two and appends two.
            if (frame > remote_.size()) return bad();
            remote_.push_back({static_cast<std::int16_t>(h), static_cast<std::int16_t>(v)});
        }
        return;
    }
    case lockstep::Checksum:
        if (!get(bytes, at, 4, a) || !get(bytes, at, 8, b) || at != bytes.size()) return bad();
        otherSums_[static_cast<std::uint32_t>(a)] = b;
        return compare(static_cast<std::uint32_t>(a));
    case lockstep::Ping:
        if (!get(bytes, at, 4, a) || at != bytes.size()) return bad();
        if (connected()) {
            std::string pong = lockstep::encodePing(lockstep::Pong, static_cast<std::uint32_t>(a));
            bytesSent_ += pong.size();
            sent_.push_back(pong);
            link_->sendBinary(std::move(pong));
        }
        return;
    case lockstep::Pong: {
        if (!get(bytes, at, 4, a) || at != bytes.size()) return bad();
        auto it = pings_.find(static_cast<std::uint32_t>(a));
        if (it == pings_.end()) return;
        double sample = (now - it->second) * 1000.0;
        // Ids rise with time, so this also drops older pings that got no answer, which keeps
        // pings_ from growing.
        pings_.erase(pings_.begin(), std::next(it));
        // The first sample is taken whole, later ones by a fifth: 100 ms followed by a sample of
        // 150 gives 110.
        rtt_ = measured_ ? rtt_ * 0.8 + sample * 0.2 : sample;
        measured_ = true;
        return;
    }
    default:
        return bad();
    }
}

// Fills local_ up to frame + delay. With a delay of 4, frame 0 stores its stick for frames 0 to 4,
// and frame 1 adds only frame 5. If the delay then falls to 2, frames 2 and 3 add nothing and
// frame 4 adds frame 6.
void LockstepSession::sendLocal(std::uint32_t frame, StickInput stick) {
    long long target = static_cast<long long>(frame) + delayFrames();
    while (lastSent_ < target) {
        ++lastSent_;
        local_.push_back(stick);
        batch_.push_back(stick);
    }
    flushInputs(now_);
}

void LockstepSession::flushInputs(double now) {
    if (batch_.empty() || now - lastFlush_ < settings_.sendEvery) return;
    lastFlush_ = now;
    // The batch ends at lastSent_: with lastSent_ 9 and three sticks waiting, it starts at frame
    // 7.
    std::uint32_t first = static_cast<std::uint32_t>(lastSent_ + 1 - static_cast<long long>(batch_.size()));
    for (std::size_t at = 0; at < batch_.size(); at += lockstep::kMaxFramesPerMessage) {
        std::size_t n = std::min<std::size_t>(lockstep::kMaxFramesPerMessage, batch_.size() - at);
        sendMessage(lockstep::encodeInputs(first + static_cast<std::uint32_t>(at),
                                           std::vector<StickInput>(batch_.begin() + at, batch_.begin() + at + n)));
    }
    // Cleared even when the link is down, since sendMessage() has kept the encoded inputs in
    // sent_.
    batch_.clear();
}

bool LockstepSession::ready(std::uint32_t frame) const {
    // Both lists are filled without gaps from frame 0, so their sizes are enough to tell.
    return frame < local_.size() && frame < remote_.size();
}

const std::vector<StickInput>& LockstepSession::sticksOf(int player) const {
    // True when the player asked for is this side's own: on side 2, player 2 gives local_ and
    // player 1 gives remote_.
    return (player == 1) == (side_ == 1) ? local_ : remote_;
}

StickInput LockstepSession::playerOne(std::uint32_t frame) const {
    const auto& v = sticksOf(1);
    // A frame not yet known gives a stick at rest rather than an error, so ask ready() first or
    // the two worlds may part.
    return frame < v.size() ? v[frame] : StickInput{};
}

StickInput LockstepSession::playerTwo(std::uint32_t frame) const {
    const auto& v = sticksOf(2);
    return frame < v.size() ? v[frame] : StickInput{};
}

void LockstepSession::checksum(std::uint32_t frame, std::uint64_t hash) {
    ownSums_[frame] = hash;
    sendMessage(lockstep::encodeChecksum(frame, hash));
    compare(frame);
}

// Called when either checksum arrives; the first of a pair finds no partner and waits in its map.
// Pairs are erased once compared, and only the first difference found sets desyncFrame_ and ends
// the match.
void LockstepSession::compare(std::uint32_t frame) {
    auto own = ownSums_.find(frame), other = otherSums_.find(frame);
    if (own == ownSums_.end() || other == otherSums_.end()) return;
    if (own->second != other->second && desyncFrame_ < 0) {
        desyncFrame_ = frame;
        end("online.error.desync", "the worlds differ after frame " + std::to_string(frame));
    }
    ownSums_.erase(own);
    otherSums_.erase(other);
}

}  // namespace brunthe
