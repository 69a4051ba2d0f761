/*
 * Plays two lockstep sessions against each other in one process and checks that both run the same
 * frames with the same pair of sticks. Pair holds the room server, a hand-driven clock and a toy
 * world per side; a tick pumps the session, offers the local stick and runs the frame once both
 * sticks are there. Delays, drops, refusals and differing checksums are tried through that pair,
 * so time passes without real waiting. Malformed messages are fed through a scripted link instead,
 * with no second side.
 */
#include "Lockstep.h"
#include "ScriptedLink.h"

#include <gtest/gtest.h>

#include "MemoryRoom.h"

namespace brunthe {
namespace {

// Two sides of one room in memory, each with a toy world that folds both
// sticks of every frame it runs into a number, as a fight would.
struct Pair {
    // Declared before the sides so that it is destroyed after their sessions, whose connectors
    // reach it.
    memoryroom::Server server;
    double now = 0;
    struct Side {
        std::unique_ptr<LockstepSession> session;
        std::uint32_t frame = 0;
        // A running hash of the sticks applied so far; both sides must start from the same number
        // for their checksums to agree.
        std::uint64_t world = 1;
        std::vector<std::pair<StickInput, StickInput>> applied;
        int hold = 0;  // frames held so far
    };
    Side a, b;

    LockstepSession::Settings settings(const std::string& token, const std::string& build = "native-test") {
        LockstepSession::Settings s;
        s.token = token;
        s.build = build;
        s.fixedDelay = 3;
        return s;
    }
    LockstepSession::Connector connector() {
        // Captures this, so a Pair must stay where it is while its sessions may still connect.
        return [this](const std::string& code, std::string&) { return server.connect(code); };
    }
    // The order matters: the first pump gives the creator its room code, which the joiner needs,
    // and the creator is pumped again to learn that the joiner came. The default sendEvery is
    // shorter than a tick of a sixtieth, so sending is not held back between ticks.
    void open(const std::string& buildB = "native-test", int delayA = 3, int delayB = 3, double sendEvery = 1.0 / 120) {
        auto sa = settings("token-a"), sb = settings("token-b", buildB);
        sa.fixedDelay = delayA;
        sb.fixedDelay = delayB;
        sa.sendEvery = sb.sendEvery = sendEvery;
        a.session = std::make_unique<LockstepSession>(connector(), sa);
        b.session = std::make_unique<LockstepSession>(connector(), sb);
        a.session->create({{"seed", "7"}, {"scene", "2 Player"}});
        a.session->pump(now);
        b.session->join(a.session->code());
        b.session->pump(now);
        a.session->pump(now);
    }
    // The stick a side's person holds at a frame (different on each side).
    static StickInput stickOf(int side, std::uint32_t frame) {
        // Side 1 varies its horizontal value and side 2 its vertical one, the two values that tick
        // folds into the world.
        float t = static_cast<float>(frame);
        return side == 1 ? StickInput::of(std::sin(t * 0.05f), 0.3f) : StickInput::of(-0.5f, std::cos(t * 0.11f));
    }
    // One tick of a side: its frame runs when both sticks are there.
    void tick(Side& s, int side, std::uint32_t frames, std::uint64_t corrupt = 0) {
        LockstepSession& l = *s.session;
        // Pumped even when this side has run all its frames, so that it still serves the link
        // while the other catches up.
        l.pump(now);
        if (s.frame >= frames || l.phase() == LockstepSession::Phase::Ended ||
            l.phase() == LockstepSession::Phase::Failed)
            return;
        // Offered before asking ready, since the frame needs this side's stick too. A held tick
        // leaves the frame number alone, so the next one offers the same stick for the same frame
        // again.
        l.sendLocal(s.frame, stickOf(side, s.frame));
        if (!l.ready(s.frame)) {
            ++s.hold;
            return;
        }
        StickInput one = l.playerOne(s.frame), two = l.playerTwo(s.frame);
        s.applied.emplace_back(one, two);
        // Multiplying by an odd number keeps different worlds different, so under equal sticks a
        // split does not heal by itself. The casts to 16 bits turn negative values into positive
        // ones before they are mixed.
        s.world = s.world * 1000003u ^ (static_cast<std::uint16_t>(one.h) * 31u + static_cast<std::uint16_t>(two.v));
        // Checksums go out after frames 59, 119, 179 and so on. The corruption alters just the
        // reported number, from frame 120 on, so the first one to differ is that of 179.
        if ((s.frame + 1) % 60 == 0) l.checksum(s.frame, s.world + (s.frame >= 120 ? corrupt : 0));
        ++s.frame;
    }
    // Both sides, `frames` frames, the clock advancing a sixtieth a tick.
    void run(std::uint32_t frames, std::uint64_t corruptB = 0, int maxTicks = 100000) {
        // The tick limit ends a run in which a side is stuck, so callers check the frame counts
        // afterwards.
        for (int i = 0; i < maxTicks && (a.frame < frames || b.frame < frames); ++i) {
            tick(a, 1, frames);
            tick(b, 2, frames, corruptB);
            now += 1.0 / 60;
            if (a.session->phase() == LockstepSession::Phase::Ended && b.session->phase() == LockstepSession::Phase::Ended)
                break;
        }
    }
};

TEST(Lockstep, BothSidesRunTheSameFramesWithBothSticks) {
    Pair p;
    p.open();
    ASSERT_EQ(p.a.session->phase(), LockstepSession::Phase::Playing);
    ASSERT_EQ(p.b.session->phase(), LockstepSession::Phase::Playing);
    EXPECT_EQ(p.a.session->side(), 1);
    EXPECT_EQ(p.b.session->side(), 2);
    EXPECT_EQ(p.b.session->setup()["seed"], "7");  // the joiner runs the creator's setup
    p.run(600);
    ASSERT_EQ(p.a.frame, 600u);
    ASSERT_EQ(p.b.frame, 600u);
    EXPECT_EQ(p.a.applied, p.b.applied);
    EXPECT_EQ(p.a.world, p.b.world);
    EXPECT_EQ(p.a.session->desyncFrame(), -1);
    // Each side's own stick reaches its player delayFrames later, quantised alike on both sides.
    EXPECT_EQ(p.a.applied[100].first, Pair::stickOf(1, 97));
    EXPECT_EQ(p.a.applied[100].second, Pair::stickOf(2, 97));
    EXPECT_EQ(p.a.applied[0].first, Pair::stickOf(1, 0));  // the first frames take the first stick
}

TEST(Lockstep, SidesWithDifferentDelaysStillAgreeFrameByFrame) {
    Pair p;
    p.open("native-test", 2, 9);
    p.run(300);
    ASSERT_EQ(p.a.frame, 300u);
    EXPECT_EQ(p.a.applied, p.b.applied);
    // Side 2 has a delay of 9, so its stick of frame 191 is applied at frame 200, on side 1 as
    // well.
    EXPECT_EQ(p.b.applied[200].second, Pair::stickOf(2, 191));
}

TEST(Lockstep, ManyFramesAtOnceGoInMessagesTheRelayTakes) {
    Pair p;
    p.open("native-test", 3, 3, /*sendEvery=*/1.0);
    p.a.session->sendLocal(0, StickInput::of(1, 0));
    // With a delay of 3 this stick reaches up to frame 203, while the first one covers frames 0 to
    // 3.
    p.a.session->sendLocal(200, StickInput::of(0, 1));  // 200 frames more before the next send
    for (int i = 0; i < 3; ++i) {
        // Steps of 0.6 pass the one-second send interval on the second turn, at 1.2.
        p.now += 0.6;
        p.a.session->pump(p.now);
        p.b.session->pump(p.now);
    }
    // At six bytes of head and four a stick, as in the malformed messages below, 204 frames take
    // over 800 bytes and have to be split.
    EXPECT_LE(p.server.largest, 256u);
    EXPECT_GT(p.server.largest, 240u);  // full messages
    p.b.session->sendLocal(0, {});
    // 3 is the last frame with the first stick, 4 the first with the second, and 203 the last one
    // sent.
    for (std::uint32_t f : {0u, 3u, 4u, 100u, 203u}) {
        p.b.session->sendLocal(f, {});
        EXPECT_TRUE(p.b.session->ready(f)) << f;
        EXPECT_EQ(p.b.session->playerOne(f), f <= 3 ? StickInput::of(1, 0) : StickInput::of(0, 1)) << f;
    }
}

TEST(Lockstep, AChecksumThatDiffersEndsTheMatchOnBothSides) {
    Pair p;
    p.open();
    p.run(600, /*corruptB=*/1);
    for (auto* s : {p.a.session.get(), p.b.session.get()}) {
        EXPECT_EQ(s->phase(), LockstepSession::Phase::Ended);
        EXPECT_EQ(s->errorKey(), "online.error.desync");
        EXPECT_EQ(s->desyncFrame(), 179);  // the first checksum after the worlds parted
    }
}

TEST(Lockstep, ADroppedPlayerWhoComesBackResumes) {
    Pair p;
    p.open();
    p.run(200);
    p.b.session->dropFor(3, p.now);
    bool sawAway = false;
    // Written out instead of calling run, because the phase has to be looked at on each tick to
    // catch the absence.
    for (int i = 0; i < 2000 && (p.a.frame < 900 || p.b.frame < 900); ++i) {
        p.tick(p.a, 1, 900);
        p.tick(p.b, 2, 900);
        sawAway |= p.a.session->phase() == LockstepSession::Phase::PeerAway;
        p.now += 1.0 / 60;
    }
    EXPECT_TRUE(sawAway);
    ASSERT_EQ(p.a.frame, 900u);
    ASSERT_EQ(p.b.frame, 900u);
    EXPECT_EQ(p.a.applied, p.b.applied);
    EXPECT_EQ(p.a.session->phase(), LockstepSession::Phase::Playing);
    EXPECT_EQ(p.b.session->phase(), LockstepSession::Phase::Playing);
    // Three seconds away are about 180 ticks, of which the sticks already exchanged cover a few.
    EXPECT_GT(p.a.hold, 100);  // it waited while the other was away
}

TEST(Lockstep, APlayerAwayLongerThanTheLimitLosesTheMatch) {
    Pair p;
    p.open();
    p.run(200);
    double droppedAt = p.now;
    p.b.session->dropFor(30, p.now);
    // Side 2 is no longer ticked, so it cannot come back. The 1200 ticks are 20 seconds, twice the
    // limit expected below.
    for (int i = 0; i < 1200 && p.a.session->phase() != LockstepSession::Phase::Ended; ++i) {
        p.tick(p.a, 1, 900);
        p.now += 1.0 / 60;
    }
    EXPECT_EQ(p.a.session->phase(), LockstepSession::Phase::Ended);
    EXPECT_TRUE(p.a.session->wonByForfeit());
    EXPECT_EQ(p.a.session->errorKey(), "online.error.peer_gone");
    EXPECT_NEAR(p.now - droppedAt, 10, 0.1);
}

TEST(Lockstep, RefusalsEndInTheirOwnKeys) {
    {
        Pair p;
        p.open("web-test");  // another build on the other side
        EXPECT_EQ(p.b.session->phase(), LockstepSession::Phase::Failed);
        EXPECT_EQ(p.b.session->errorKey(), "online.error.build");
        EXPECT_EQ(p.a.session->errorKey(), "online.error.build");
    }
    {
        Pair p;
        LockstepSession s(p.connector(), p.settings("x"));
        // This server has no rooms yet, so any code is unknown to it.
        s.join("NOROOM");
        s.pump(0);
        EXPECT_EQ(s.phase(), LockstepSession::Phase::Failed);
        EXPECT_EQ(s.errorKey(), "online.error.no_room");
    }
    {
        Pair p;
        p.open();
        // A token that neither player in the room uses, so this counts as a third person and not
        // as one coming back.
        LockstepSession third(p.connector(), p.settings("token-c"));
        third.join(p.a.session->code());
        third.pump(0);
        EXPECT_EQ(third.errorKey(), "online.error.full");
    }
}

using brunthe::test::ScriptedLink;

TEST(Lockstep, MalformedMessagesFromTheOtherSideEndAsANetworkFault) {
    const std::string room = R"({"t": "room", "code": "ABCDEF", "side": 1, "build": "native-test", "received": 0})";
    const struct {
        bool binary;
        std::string data;
    } cases[] = {
        {true, ""},
        {true, std::string("\x01\x00\x00", 3)},                        // an input cut short
        {true, std::string("\x01\x05\x00\x00\x00\x01\x00\x00\x00\x00", 10)},  // a gap: frame 5 before frame 0
        {true, std::string("\x01\x00\x00\x00\x00\x02\x00\x00\x00\x00", 10)},  // two sticks announced, one there
        {true, std::string("\x02\x00\x00\x00\x00\x01", 6)},            // a checksum cut short
        {true, std::string("\x09", 1)},                                // an unknown kind
        {false, "not json"},
        {false, R"({"t": "room", "code": "AB", "side": 3})"},
    };
    for (const auto& c : cases) {
        LockstepSession::Settings s;
        s.build = "native-test";
        // Set when create calls the connector. The session owns the link, so this pointer is good
        // just while the session keeps it.
        ScriptedLink* link = nullptr;
        LockstepSession session(
            [&](const std::string&, std::string&) {
                auto l = std::make_unique<ScriptedLink>();
                link = l.get();
                return l;
            },
            s);
        session.create({});
        // The valid room reply goes first, so the malformed message meets a session that already
        // has its room; one pump reads both.
        link->queue.push_back({false, room});
        link->queue.push_back({c.binary, c.data});
        session.pump(0);
        EXPECT_EQ(session.phase(), LockstepSession::Phase::Failed) << c.data.size();
        EXPECT_EQ(session.errorKey(), "online.error.network");
    }
}

TEST(Lockstep, TheInputDelayFollowsTheRoundTrip) {
    const struct {
        // At a sixtieth a frame, 40 ms are 2.4 frames and give 3, while 120 ms are 7.2 and give 5.
        // No round trip still gives 2, and 1000 ms, or 60 frames, stops at the maximum.
        double ms;
        int frames;
    } cases[] = {{0, 2}, {40, 3}, {120, 5}, {1000, lockstep::kMaxDelay}};
    for (const auto& c : cases) EXPECT_EQ(lockstep::delayForRoundTrip(c.ms, 1.0 / 60), c.frames) << c.ms;
}

}  // namespace
}  // namespace brunthe
