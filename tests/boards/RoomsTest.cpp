// The online rooms of the board server: two players' WebSockets relayed, on
// a real redis-server (and a Redis Cluster for the token check), driven by a
// small WebSocket client.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "BoardStack.h"
#include "RoomClient.h"
#include "ServerStack.h"

using nlohmann::json;
using roomclient::Message;
using roomclient::RoomClient;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kSetup = R"({"seed":7,"scene":"Versus_1","settings":{"rounds":3}})";

std::string hello(const std::string& token, const std::string& build, const char* setup = nullptr, long have = 0) {
    json h = {{"t", "hello"}, {"token", token}, {"build", build}, {"have", have}};
    if (setup) h["setup"] = json::parse(setup);
    return h.dump();
}

json parsed(const std::string& text) { return json::parse(text, nullptr, false); }

// A board server (on one Redis, or on a cluster of three) and its players.
class Stack {
public:
    Stack(const std::string& settings, bool cluster) {
        if (!cluster) {
            one_ = std::make_unique<boardstack::BoardStack>(settings);
            url_ = one_->ready() ? one_->url() : "";
            return;
        }
        if (cluster_.start(folder_.path, false) &&
            server_.start(folder_.path, {"--redis-cluster", cluster_.addresses()}, settings))
            url_ = server_.url();
    }
    bool ready() const { return !url_.empty(); }
    int port() const { return serverstack::portOf(url_); }
    std::string token(const std::string& name = "Ann") {
        serverstack::RawHttp http(port());
        std::string body;
        EXPECT_EQ(http.request("POST", "/v1/players", json{{"name", name}}.dump(), "", &body), 200) << body;
        return parsed(body).value("token", "");
    }

private:
    std::unique_ptr<boardstack::BoardStack> one_;
    serverstack::Folder folder_;
    serverstack::Cluster cluster_;
    serverstack::Server server_;
    std::string url_;
};

struct Player {
    std::string token, build;
    RoomClient ws;
};

// Connects and says hello; the room answer (null when none came).
json enter(Stack& stack, Player& p, const std::string& code, const char* setup = nullptr, long have = 0) {
    if (!p.ws.connect(stack.port(), "/v1/rooms/" + code)) return nullptr;
    p.ws.sendText(hello(p.token, p.build, setup, have));
    json answer = parsed(p.ws.readText());
    return answer.is_object() && answer.value("t", "") == "room" ? answer : json(nullptr);
}

// Ann makes a room, Bob joins it; both have read their answer and the peer notice.
struct Pair {
    Player ann, bob;
    std::string code;
    bool made(Stack& stack) {
        ann.token = stack.token("Ann");
        bob.token = stack.token("Bob");
        ann.build = "native-1.0";
        bob.build = "web-1.0";
        json a = enter(stack, ann, "new", kSetup);
        if (a.is_null()) return false;
        code = a.value("code", "");
        json b = enter(stack, bob, code);
        return !b.is_null() && parsed(bob.ws.readText()).value("state", "") == "joined" &&
               parsed(ann.ws.readText()).value("state", "") == "joined";
    }
};

std::string bytesOf(int i, std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t k = 0; k < size; ++k) s[k] = static_cast<char>((i * 31 + static_cast<int>(k)) & 0xFF);
    return s;
}

// The next binary messages, in order, until count came or the time ran out.
std::vector<std::string> binaries(RoomClient& ws, std::size_t count, double seconds = 5) {
    std::vector<std::string> got;
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    Message m;
    while (got.size() < count && Clock::now() < end && ws.read(m, 0.5))
        if (m.binary) got.push_back(m.data);
    return got;
}

// The error the server closed with, "" when it sent none or did not close.
std::string refusal(RoomClient& ws) {
    json e = parsed(ws.readText());
    if (!ws.closedByServer()) return "(still open)";
    return e.is_object() && e.value("t", "") == "error" ? e.value("reason", "") : "";
}

class Rooms : public ::testing::TestWithParam<bool> {};

TEST_P(Rooms, MakeJoinAndRelayBothWaysInOrder) {
    Stack stack("", GetParam());
    ASSERT_TRUE(stack.ready());
    Player ann{stack.token("Ann"), "native-1.0", {}}, bob{stack.token("Bob"), "web-2.0", {}};

    json a = enter(stack, ann, "new", kSetup);
    ASSERT_FALSE(a.is_null());
    std::string code = a.value("code", "");
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << code;
    EXPECT_EQ(a["side"], 1);
    EXPECT_EQ(a["setup"], json::parse(kSetup));
    EXPECT_EQ(a["build"], "");
    EXPECT_EQ(a["received"], 0);

    json b = enter(stack, bob, code);
    ASSERT_FALSE(b.is_null());
    EXPECT_EQ(b["code"], code);
    EXPECT_EQ(b["side"], 2);
    EXPECT_EQ(b["setup"], json::parse(kSetup));
    EXPECT_EQ(b["build"], "native-1.0");
    EXPECT_EQ(b["received"], 0);
    EXPECT_EQ(parsed(bob.ws.readText()), json({{"t", "peer"}, {"state", "joined"}, {"build", "native-1.0"}}));
    EXPECT_EQ(parsed(ann.ws.readText()), json({{"t", "peer"}, {"state", "joined"}, {"build", "web-2.0"}}));

    // Interleaved both ways, every size from empty to the largest.
    const int n = 120;
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(ann.ws.sendBinary(bytesOf(i, static_cast<std::size_t>(i * 256 / (n - 1)))));
        ASSERT_TRUE(bob.ws.sendBinary(bytesOf(i + 1000, 8)));
    }
    auto toBob = binaries(bob.ws, n), toAnn = binaries(ann.ws, n);
    ASSERT_EQ(toBob.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(toAnn.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(toBob[i], bytesOf(i, static_cast<std::size_t>(i * 256 / (n - 1)))) << i;
        EXPECT_EQ(toAnn[i], bytesOf(i + 1000, 8)) << i;
    }

    // A text message after the hello reaches nobody.
    ann.ws.sendText(R"({"t":"chat"})");
    ann.ws.sendBinary("x");
    EXPECT_EQ(binaries(bob.ws, 1), std::vector<std::string>{"x"});

    ann.ws.close();
    EXPECT_EQ(parsed(bob.ws.readText()), json({{"t", "peer"}, {"state", "left"}}));
}

INSTANTIATE_TEST_SUITE_P(On, Rooms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cluster" : "OneRedis"; });

TEST(RoomRefusals, EachWithItsReasonThenClosed) {
    Stack stack(R"({"maxRooms": 2})", false);
    ASSERT_TRUE(stack.ready());
    Pair pair;
    ASSERT_TRUE(pair.made(stack));
    std::string carl = stack.token("Carl");
    std::string forged = carl.substr(0, 17) + std::string(32, '0');
    std::string big(4097, ' ');
    big.replace(0, 2, "{}");

    struct Case {
        const char* what;
        std::string path, first;
        bool binary;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a token of nobody", "new", hello(forged, "native-1.0", kSetup), false, "token"},
        {"a token that is not one", "new", hello("Bearer x", "native-1.0", kSetup), false, "token"},
        {"an unknown room", "ZZZZZZ", hello(carl, "native-1.0"), false, "no_room"},
        {"a third player", pair.code, hello(carl, "native-1.0"), false, "full"},
        {"not JSON", "new", "hello", false, "hello"},
        {"not a hello", "new", R"({"t":"room"})", false, "hello"},
        {"a binary hello", "new", "\x01\x02", true, "hello"},
        {"no build", "new", json{{"t", "hello"}, {"token", carl}, {"setup", json::object()}}.dump(), false, "hello"},
        {"a new room without its setup", "new", hello(carl, "native-1.0"), false, "hello"},
        {"more than there is", pair.code, hello(pair.bob.token, "web-1.0", nullptr, 1), false, "hello"},
        {"a hello past 4 KB", "new", big, false, "too_large"},
        {"a binary hello past 256 bytes", "new", std::string(257, 'b'), true, "too_large"},
    };
    for (auto& c : cases) {
        RoomClient ws;
        ASSERT_TRUE(ws.connect(stack.port(), "/v1/rooms/" + c.path)) << c.what;
        if (c.binary)
            ws.sendBinary(c.first);
        else
            ws.sendText(c.first);
        EXPECT_EQ(refusal(ws), c.reason) << c.what;
    }
    // The case of "a third player" left the pair as it was.
    pair.ann.ws.sendBinary("still");
    EXPECT_EQ(binaries(pair.bob.ws, 1), std::vector<std::string>{"still"});

    // A binary message past 256 bytes from a player in the room.
    pair.bob.ws.sendBinary(std::string(257, 'x'));
    EXPECT_EQ(refusal(pair.bob.ws), "too_large");

    // Past the rooms' cap (two): the second fits, the third is refused.
    Player second{carl, "native-1.0", {}};
    EXPECT_FALSE(enter(stack, second, "new", kSetup).is_null());
    Player third{stack.token("Dee"), "native-1.0", {}};
    ASSERT_TRUE(third.ws.connect(stack.port(), "/v1/rooms/new"));
    third.ws.sendText(hello(third.token, third.build, kSetup));
    EXPECT_EQ(refusal(third.ws), "too_many");

    // Silence after the upgrade: refused once the hello's 5 s are up.
    RoomClient quiet;
    ASSERT_TRUE(quiet.connect(stack.port(), "/v1/rooms/new"));
    auto t0 = Clock::now();
    json e = parsed(quiet.readText(7));
    EXPECT_EQ(e.value("reason", ""), "hello");
    EXPECT_GT(Clock::now() - t0, std::chrono::milliseconds(4500));

    // No upgrade at all, and a code that is not one: plain HTTP answers.
    serverstack::RawHttp http(stack.port());
    std::string body;
    EXPECT_EQ(http.request("GET", "/v1/rooms/new", "", "", &body), 426) << body;
    RoomClient badCode;
    EXPECT_FALSE(badCode.connect(stack.port(), "/v1/rooms/abcdef"));
    EXPECT_EQ(badCode.status(), 404);
}

TEST(RoomLimits, MessagesPastTheRateAndPastTheStoreAreRefused) {
    Stack stack(R"({"roomMessagesPerSecond": 50})", false);
    ASSERT_TRUE(stack.ready());
    Pair pair;
    ASSERT_TRUE(pair.made(stack));
    // A second's worth at once passes; the burst beyond it does not.
    for (int i = 0; i < 45; ++i) ASSERT_TRUE(pair.ann.ws.sendBinary("a"));
    EXPECT_EQ(binaries(pair.bob.ws, 45).size(), 45u);
    for (int i = 0; i < 60; ++i) pair.ann.ws.sendBinary("a");
    EXPECT_EQ(refusal(pair.ann.ws), "too_many");

    // A side's store holds 1 MB: 4096 messages of 256 bytes fit, one more does not.
    Stack fast(R"({"roomMessagesPerSecond": 1000000})", false);
    ASSERT_TRUE(fast.ready());
    Pair big;
    ASSERT_TRUE(big.made(fast));
    for (int i = 0; i < 4096; ++i) ASSERT_TRUE(big.ann.ws.sendBinary(bytesOf(i, 256)));
    auto all = binaries(big.bob.ws, 4096, 20);
    ASSERT_EQ(all.size(), 4096u);
    EXPECT_EQ(all.back(), bytesOf(4095, 256));
    big.ann.ws.sendBinary("one more");
    EXPECT_EQ(refusal(big.ann.ws), "too_many");
    EXPECT_EQ(parsed(big.bob.ws.readText()).value("state", ""), "left");
}

TEST(RoomReturns, ComingBackGetsWhatWasMissedAndSaysWhatTheServerHolds) {
    Stack stack("", false);
    ASSERT_TRUE(stack.ready());
    Pair pair;
    ASSERT_TRUE(pair.made(stack));
    for (int i = 0; i < 3; ++i) pair.bob.ws.sendBinary(bytesOf(100 + i, 16));
    ASSERT_EQ(binaries(pair.ann.ws, 3).size(), 3u);
    for (int i = 0; i < 10; ++i) pair.ann.ws.sendBinary(bytesOf(i, 32));
    ASSERT_EQ(binaries(pair.bob.ws, 4).size(), 4u);  // Bob has 4 of Ann's when his line drops
    pair.bob.ws.drop();
    EXPECT_EQ(parsed(pair.ann.ws.readText()), json({{"t", "peer"}, {"state", "left"}}));
    for (int i = 10; i < 15; ++i) pair.ann.ws.sendBinary(bytesOf(i, 32));

    Player bob2{pair.bob.token, "web-1.1", {}};
    json b = enter(stack, bob2, pair.code, nullptr, 4);
    ASSERT_FALSE(b.is_null());
    EXPECT_EQ(b["side"], 2);
    EXPECT_EQ(b["received"], 3);
    EXPECT_EQ(b["setup"], json::parse(kSetup));
    EXPECT_EQ(parsed(bob2.ws.readText()).value("state", ""), "joined");  // Ann is here
    auto missed = binaries(bob2.ws, 11);
    ASSERT_EQ(missed.size(), 11u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(missed[i], bytesOf(4 + i, 32)) << i;
    EXPECT_EQ(parsed(pair.ann.ws.readText()), json({{"t", "peer"}, {"state", "back"}}));

    // Ann on a second socket while her first is still open: the first goes, the
    // second is Ann (side 1, her 15 held), Bob hears nothing of it.
    Player ann2{pair.ann.token, "native-1.0", {}};
    json a = enter(stack, ann2, pair.code, nullptr, 3);
    ASSERT_FALSE(a.is_null());
    EXPECT_EQ(a["side"], 1);
    EXPECT_EQ(a["received"], 15);
    EXPECT_EQ(a["build"], "web-1.1");
    EXPECT_TRUE(pair.ann.ws.closedByServer());
    ann2.ws.sendBinary("new socket");
    Message m;
    ASSERT_TRUE(bob2.ws.read(m));
    EXPECT_TRUE(m.binary);
    EXPECT_EQ(m.data, "new socket");
}

TEST(RoomLife, AnEmptyRoomClosesAfterTheIdleTimeAndADeadPeerIsReportedLeft) {
    Stack stack(R"({"roomIdleSeconds": 2, "roomPingSeconds": 1})", false);
    ASSERT_TRUE(stack.ready());
    Pair pair;
    ASSERT_TRUE(pair.made(stack));

    // Bob stops answering (his loop no longer runs): pinged after 1 s, gone after 2.
    auto t0 = Clock::now();
    json left = parsed(pair.ann.ws.readText(6));
    EXPECT_EQ(left.value("state", ""), "left");
    EXPECT_GT(Clock::now() - t0, std::chrono::milliseconds(1500));
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(4500));
    // Ann answers her pings all along: still in the room.
    pair.ann.ws.pump(2.5);
    EXPECT_TRUE(pair.ann.ws.open());

    // Empty for less than the idle time, the room is still there; for longer, gone.
    pair.ann.ws.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Player back{pair.ann.token, "native-1.0", {}};
    EXPECT_FALSE(enter(stack, back, pair.code, nullptr, 0).is_null());
    back.ws.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(2800));
    Player late{pair.bob.token, "web-1.0", {}};
    ASSERT_TRUE(late.ws.connect(stack.port(), "/v1/rooms/" + pair.code));
    late.ws.sendText(hello(late.token, late.build));
    EXPECT_EQ(refusal(late.ws), "no_room");
}

TEST(RoomRelay, TheDelayAidHoldsEveryMessageThatLongInOrder) {
    Stack stack(R"({"relayDelayMs": 150})", false);
    ASSERT_TRUE(stack.ready());
    Pair pair;
    ASSERT_TRUE(pair.made(stack));
    auto t0 = Clock::now();
    for (int i = 0; i < 20; ++i) pair.ann.ws.sendBinary(bytesOf(i, 4));
    Message m;
    ASSERT_TRUE(pair.bob.ws.read(m));
    auto first = Clock::now() - t0;
    EXPECT_GE(first, std::chrono::milliseconds(150));
    EXPECT_LT(first, std::chrono::milliseconds(600));
    auto rest = binaries(pair.bob.ws, 19);
    ASSERT_EQ(rest.size(), 19u);
    EXPECT_EQ(m.data, bytesOf(0, 4));
    for (int i = 0; i < 19; ++i) EXPECT_EQ(rest[i], bytesOf(i + 1, 4));
}

TEST(RoomRelay, ManyRoomsAtOnceOverTheServersThreadsKeepEveryOrder) {
    Stack stack(R"({"roomMessagesPerSecond": 100000})", false);
    ASSERT_TRUE(stack.ready());
    constexpr int kRooms = 8, kEach = 300;
    std::vector<std::unique_ptr<Pair>> pairs;
    for (int r = 0; r < kRooms; ++r) {
        pairs.push_back(std::make_unique<Pair>());
        ASSERT_TRUE(pairs.back()->made(stack)) << r;
    }
    // Each room's two players on threads of their own, both sending and reading at once.
    std::vector<std::thread> threads;
    std::vector<int> wrong(kRooms * 2, -1);
    for (int r = 0; r < kRooms; ++r)
        for (int side = 0; side < 2; ++side)
            threads.emplace_back([&, r, side] {
                RoomClient& me = side ? pairs[r]->bob.ws : pairs[r]->ann.ws;
                int bad = 0;
                std::size_t got = 0;
                for (int i = 0; i < kEach; ++i) {
                    me.sendBinary(bytesOf(r * 10000 + side * 1000 + i, 64));
                    Message m;
                    while (me.read(m, 0)) bad += !(m.binary && m.data == bytesOf(r * 10000 + (1 - side) * 1000 +
                                                                                      static_cast<int>(got++), 64));
                }
                for (auto& m : binaries(me, kEach - got, 10))
                    bad += m != bytesOf(r * 10000 + (1 - side) * 1000 + static_cast<int>(got++), 64);
                wrong[r * 2 + side] = got == kEach ? bad : -1;
            });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kRooms * 2; ++i) EXPECT_EQ(wrong[i], 0) << "room " << i / 2 << " side " << i % 2;
}

TEST(RoomReturns, ComingBackOverAndOverWhileTheOtherSendsMissesNothingAndRepeatsNothing) {
    Stack stack(R"({"roomMessagesPerSecond": 100000})", false);
    ASSERT_TRUE(stack.ready());
    Pair pair;
    ASSERT_TRUE(pair.made(stack));
    constexpr int kTotal = 3000;
    std::thread sender([&] {
        for (int i = 0; i < kTotal; ++i) {
            pair.ann.ws.sendBinary(bytesOf(i, 12));
            if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    // Bob's line drops, or he comes in again on a new socket while the old is
    // still open, every few messages; each time he says how many he has.
    int got = 0, returns = 0, wrong = 0;
    auto bobAgain = [&] {
        auto p = std::make_unique<Player>();
        p->token = pair.bob.token;
        p->build = "web-1.0";
        return p;
    };
    auto bob = bobAgain();
    std::unique_ptr<Player> old;
    auto end = Clock::now() + std::chrono::seconds(30);
    while (got < kTotal && Clock::now() < end) {
        json b = enter(stack, *bob, pair.code, nullptr, got);
        if (b.is_null() || b["received"] != 0) ++wrong;
        ++returns;
        old.reset();  // a replaced socket goes only now, after its successor is in
        Message m;
        for (int k = 0; k < 7 + returns % 23 && got < kTotal && bob->ws.read(m, 2);)
            if (m.binary) {
                wrong += m.data != bytesOf(got++, 12);
                ++k;
            }
        if (returns % 2)
            bob->ws.drop();
        else
            old = std::move(bob);
        bob = bobAgain();
    }
    sender.join();
    EXPECT_EQ(got, kTotal);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(returns, 100);
}

}  // namespace
