// The board server against hostile or broken peers: bodies past the limit
// whatever their framing, slow and idle clients, too many connections, too
// many new players from one address, and a Redis that freezes or dies.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <mutex>
#include <thread>

#include "BoardClient.h"
#include "Log.h"
#include "ServerStack.h"

using namespace serverstack;

namespace {

constexpr const char* kStars = "/v1/boards/brunthe_totalstars";

struct Stack {
    Folder folder;
    Redis redis;
    Server server;
    bool start(const std::string& settings, const std::vector<std::string>& redisOptions = {}) {
        return redis.start(folder.path, redisOptions) &&
               server.start(folder.path, {"--redis", redis.address()}, settings);
    }
    // A registered player's token.
    std::string join(const std::string& name = "Ann") {
        RawHttp c(server.port());
        std::string body;
        if (c.request("POST", "/v1/players", "{\"name\":\"" + name + "\"}", "", &body) != 200) return "";
        auto j = nlohmann::json::parse(body, nullptr, false);
        return j.is_object() && j.contains("token") ? j["token"].get<std::string>() : "";
    }
    std::string top() {
        RawHttp c(server.port());
        std::string body;
        c.request("GET", std::string(kStars) + "/top?n=100", "", "", &body);
        return body;
    }
};

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

TEST(BoardLimits, ABodyPastTheLimitIs413WhateverItsFramingAndIsReadNoFurther) {
    Stack s;
    ASSERT_TRUE(s.start(""));
    // The growth, not the size: a sanitizer build starts larger than the 64 MB
    // the optimised server stays under whole.
    const auto before = s.server.residentKb();
    // Chunked: 64 KB chunks, up to 256 MB offered within 5 s. The server answers
    // after the first and closes; what was sent past that is what the kernel's
    // buffers took.
    {
        RawHttp c(s.server.port(), 0.5);
        ASSERT_TRUE(c.sendAll("POST /v1/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
        std::string chunk = "10000\r\n" + std::string(65536, 'x') + "\r\n";
        size_t sent = 0;
        auto t0 = Clock::now();
        while (sent < (256u << 20) && msSince(t0) < 5000 && c.sendAll(chunk)) sent += 65536;
        EXPECT_LT(sent, 64u << 20) << "the server went on reading past the limit";
        std::string body;
        EXPECT_EQ(c.readReply(body), 413);
        EXPECT_TRUE(c.closedByServer());
    }
    // A declared length past the limit is refused before any of it is sent.
    {
        RawHttp c(s.server.port());
        ASSERT_TRUE(c.sendAll("POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n"));
        std::string body;
        EXPECT_EQ(c.readReply(body), 413);
    }
    // Chunked within the limit is a request like any other.
    {
        RawHttp c(s.server.port());
        std::string json = R"({"name":"Chunky"})";
        char size[16];
        std::snprintf(size, sizeof size, "%zx", json.size());
        ASSERT_TRUE(c.sendAll("POST /v1/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                              std::string(size) + "\r\n" + json + "\r\n0\r\n\r\n"));
        std::string body;
        EXPECT_EQ(c.readReply(body), 200) << body;
    }
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"a header past 8 KB", "GET /v1/boards/x/top HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n", 431},
        {"many header lines", "GET / HTTP/1.1\r\n" + [] { std::string h; for (int i = 0; i < 1200; ++i) h += "X-" + std::to_string(i) + ": v\r\n"; return h; }() + "\r\n", 431},
        {"not HTTP", "HELLO\r\n\r\n", 400},
        {"a bad chunk size", "POST /v1/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"both framings", "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
    };
    for (auto& c : cases) {
        RawHttp http(s.server.port());
        ASSERT_TRUE(http.sendAll(c.request)) << c.what;
        std::string body;
        EXPECT_EQ(http.readReply(body), c.status) << c.what;
    }
    EXPECT_LT(s.server.residentKb() - before, 32 * 1024);
}

TEST(BoardLimits, PipelinedRequestsPastOneReadAreAllAnswered) {
    Stack s;
    ASSERT_TRUE(s.start(""));
    RawHttp c(s.server.port());
    // While the first request waits on Redis, 100 KB of requests pile up unread.
    s.redis.pause();
    ASSERT_TRUE(c.sendAll(std::string("GET ") + kStars + "/top HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int kPiled = 50;  // 2 KB each: far more than one read takes
    std::string burst;
    for (int i = 0; i < kPiled; ++i)
        burst += std::string("GET ") + kStars + "/top?n=1 HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(2000, 'p') +
                 "\r\n\r\n";
    ASSERT_TRUE(c.sendAll(burst));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s.redis.resume();
    int answered = 0;
    for (int i = 0; i < 1 + kPiled; ++i) {
        std::string body;
        if (c.readReply(body) == 200) ++answered;
    }
    EXPECT_EQ(answered, 1 + kPiled);
}

TEST(BoardLimits, SlowAndIdleClientsAreCutOffAndDoNotHoldUpOthers) {
    Stack s;
    ASSERT_TRUE(s.start(R"({"requestSeconds": 1, "idleSeconds": 2, "writesPerMinute": 1000000})"));
    std::string token = s.join();
    ASSERT_FALSE(token.empty());
    // 16 clients each sending a header byte every 100 ms, and one idle keep-alive connection.
    std::vector<std::unique_ptr<RawHttp>> slow;
    for (int i = 0; i < 16; ++i) slow.push_back(std::make_unique<RawHttp>(s.server.port(), 0.2));
    RawHttp idle(s.server.port(), 3.5);
    ASSERT_EQ(idle.request("GET", std::string(kStars) + "/top"), 200);
    const std::string header = "POST /v1/players HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(100, 's');
    RawHttp worker(s.server.port());
    auto t0 = Clock::now();
    size_t sentBytes = 0, slowOpen = slow.size();
    // Each worker request must be answered within its client's time-out: a
    // server held up by the slow ones fails it. The time is no measure here.
    while (msSince(t0) < 6000 && slowOpen > 0) {
        slowOpen = 0;
        for (auto& c : slow)
            if (c->open() && c->sendAll(std::string(1, header[sentBytes % header.size()]))) ++slowOpen;
        ++sentBytes;
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(worker.request("POST", std::string(kStars) + "/scores", R"({"score": 5})", token), 200);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(slowOpen, 0u) << "slow clients were not cut off";
    for (auto& c : slow) EXPECT_TRUE(c->closedByServer());
    // The idle one goes after its idle time (2 s), not before.
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_GT(msSince(t0), 1500);
}

TEST(BoardLimits, PastTheConnectionCapANewConnectionIsRefusedClearly) {
    Stack s;
    ASSERT_TRUE(s.start(R"({"maxConnections": 20})"));
    std::vector<std::unique_ptr<RawHttp>> held;
    for (int i = 0; i < 20; ++i) {
        held.push_back(std::make_unique<RawHttp>(s.server.port()));
        ASSERT_EQ(held.back()->request("GET", std::string(kStars) + "/top"), 200) << i;
    }
    RawHttp over(s.server.port());
    std::string body, headers;
    EXPECT_EQ(over.readReply(body, &headers), 503);
    EXPECT_NE(headers.find("Retry-After: 5"), std::string::npos);
    EXPECT_NE(body.find("connection limit"), std::string::npos);
    EXPECT_TRUE(over.closedByServer());
    held.resize(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RawHttp again(s.server.port());
    EXPECT_EQ(again.request("GET", std::string(kStars) + "/top"), 200) << "closed connections make room";
}

TEST(BoardLimits, NewPlayersPerAddressAreLimitedAndNamesAreCheckedAndTrimmed) {
    Stack s;
    ASSERT_TRUE(s.start(R"({"playersPerMinute": 3})"));
    struct Case {
        const char* what;
        std::string name;
        int status;
    };
    const Case cases[] = {
        {"a zero-width space", "Ann\u200BBob", 400},
        {"a right-to-left override", "\u202Enna", 400},
        {"a byte-order mark", "\uFEFFAnn", 400},
        {"a soft hyphen", "An\u00ADn", 400},
        {"a tag character", "Ann\U000E0041", 400},
        {"only spaces", " \u3000 ", 400},
    };
    for (auto& c : cases) {
        RawHttp http(s.server.port());
        EXPECT_EQ(http.request("POST", "/v1/players", nlohmann::json{{"name", c.name}}.dump()), c.status) << c.what;
    }
    std::string ann = s.join(" Ann "), bob = s.join("\u00A0Bob\u3000");
    ASSERT_FALSE(ann.empty());
    ASSERT_FALSE(bob.empty());
    EXPECT_FALSE(s.join("Cy").empty());
    RawHttp http(s.server.port());
    std::string body, headers;
    EXPECT_EQ(http.request("POST", "/v1/players", R"({"name":"Dee"})", "", &body, &headers), 429);
    auto at = headers.find("Retry-After: ");
    ASSERT_NE(at, std::string::npos);
    int wait = std::atoi(headers.c_str() + at + 13);
    EXPECT_GE(wait, 55);
    EXPECT_LE(wait, 60);
    // The stored names are trimmed.
    std::string names;
    for (auto& key : {"p:{" + ann.substr(0, 16) + "}", "p:{" + bob.substr(0, 16) + "}"})
        names += redisCli({"-p", std::to_string(s.redis.port()), "HGET", key, "name"}) + "|";
    EXPECT_EQ(names, "Ann|Bob|");
}

TEST(BoardLimits, ASubmitRefusedWhileRedisIsFrozenIsNotOnTheBoardAfterwards) {
    Stack s;
    ASSERT_TRUE(s.start(R"({"writesPerMinute": 1000000})"));
    std::string ann = s.join("Ann"), bob = s.join("Bob");
    ASSERT_FALSE(ann.empty());
    RawHttp c(s.server.port(), 0.5);
    ASSERT_EQ(c.request("POST", std::string(kStars) + "/scores", R"({"score": 10})", ann), 200);

    s.redis.pause();
    // Sent before the server could know: no answer (its outcome is unknown), never a 503.
    // The client waits long enough for the server to have read it on a busy machine.
    RawHttp first(s.server.port(), 1.5);
    EXPECT_EQ(first.request("POST", std::string(kStars) + "/scores", R"({"score": 20})", ann), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Redis is late with a reply now: nothing more is sent, and refusals come at once.
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        RawHttp r(s.server.port(), 1);
        std::string body, headers;
        int status = r.request("POST", std::string(kStars) + "/scores", "{\"score\": " + std::to_string(1000 + i) + "}",
                               bob, &body, &headers);
        // At once: a refusal that waited on the frozen Redis would miss the client's 1 s.
        if (status == 503) {
            ++refused;
            EXPECT_NE(headers.find("Retry-After: 5"), std::string::npos);
        }
    }
    EXPECT_EQ(refused, 200);
    s.redis.resume();
    // Bob's refused submits changed nothing; Ann's unanswered one ran when Redis woke.
    std::string top;
    auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end && (top = s.top()).find("\"score\":20") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(top.find("\"score\":20"), std::string::npos) << top;
    EXPECT_EQ(top.find("Bob"), std::string::npos) << top;
    EXPECT_EQ(redisCli({"-p", std::to_string(s.redis.port()), "EXISTS", "b:{brunthe_totalstars}:seq"}), "1");
    EXPECT_EQ(redisCli({"-p", std::to_string(s.redis.port()), "GET", "b:{brunthe_totalstars}:seq"}), "2");

    // While Redis was of no use the server complained about once a second, not once a request.
    std::ifstream log(s.server.log());
    int lines = 0;
    for (std::string l; std::getline(log, l);) ++lines;
    EXPECT_LE(lines, 6);
}

TEST(BoardLimits, AnAcknowledgedSubmitSurvivesRedisKilledAndTheServerRecoversAlone) {
    Stack s;
    ASSERT_TRUE(s.start(R"({"writesPerMinute": 1000000})", {"--appendonly", "yes", "--appendfsync", "everysec"}));
    std::vector<std::string> tokens;
    for (int i = 0; i < 8; ++i) tokens.push_back(s.join("P" + std::to_string(i)));
    std::atomic<bool> stop{false};
    std::vector<std::vector<int>> acked(tokens.size());
    std::mutex ackedLock;  // the clients add while the test reads the bests before the restart
    std::atomic<int> unavailable{0};
    std::atomic<bool> restarted{false};
    std::vector<std::atomic<int>> ackedAfter(tokens.size());
    std::vector<std::thread> clients;
    for (size_t t = 0; t < tokens.size(); ++t)
        clients.emplace_back([&, t] {
            auto c = std::make_unique<RawHttp>(s.server.port(), 1);
            for (int score = 1; score < 100000 && !stop; ++score) {
                if (!c->open()) c = std::make_unique<RawHttp>(s.server.port(), 1);
                int status = c->request("POST", std::string(kStars) + "/scores",
                                       "{\"score\": " + std::to_string(score) + "}", tokens[t]);
                if (status == 200) {
                    std::lock_guard<std::mutex> hold(ackedLock);
                    acked[t].push_back(score);
                }
                if (status == 200 && restarted) ++ackedAfter[t];
                if (status == 503) ++unavailable;
                std::this_thread::sleep_for(std::chrono::milliseconds(status == 200 ? 1 : 5));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.redis.stop(SIGKILL);
    std::vector<int> bestBefore;
    {
        std::lock_guard<std::mutex> hold(ackedLock);
        for (auto& a : acked) bestBefore.push_back(a.empty() ? 0 : a.back());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(s.redis.restart());
    auto back = Clock::now();
    std::string top;
    while (msSince(back) < 5000 && (top = s.top()).substr(0, 1) != "[")
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fprintf(stderr, "answering again %.0f ms after the restart\n", msSince(back));
    restarted = true;
    // Every client has a write acknowledged on the restarted Redis (within 10 s).
    auto recovering = Clock::now();
    auto allBack = [&] {
        for (auto& a : ackedAfter)
            if (a == 0) return false;
        return true;
    };
    while (!allBack() && msSince(recovering) < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    for (auto& th : clients) th.join();
    EXPECT_GT(unavailable.load(), 0) << "the server answered 503 while Redis was down";
    auto again = Clock::now();
    while (msSince(again) < 5000 && (top = s.top()).substr(0, 1) != "[")
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto rows = nlohmann::json::parse(top, nullptr, false);
    ASSERT_TRUE(rows.is_array()) << top;
    for (size_t t = 0; t < tokens.size(); ++t) {
        ASSERT_GT(acked[t].size(), bestBefore[t] > 0 ? 1u : 0u);
        std::int64_t onBoard = -1;
        for (auto& r : rows)
            if (r["name"] == "P" + std::to_string(t)) onBoard = r["score"].get<std::int64_t>();
        EXPECT_EQ(onBoard, acked[t].back()) << "P" << t << ": every acknowledged submit survived";
        EXPECT_GT(acked[t].back(), bestBefore[t]) << "P" << t << ": the server recovered alone";
    }
}

}  // namespace
