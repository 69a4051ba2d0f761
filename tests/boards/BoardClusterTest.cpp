// The board server on a real Redis Cluster made on loopback: slots that move
// under it (MOVED, ASK), a submit that stays atomic when one player's submits
// race, and a master killed under load whose replica takes over.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "BoardKeys.h"
#include "ServerStack.h"

using namespace serverstack;

namespace {

constexpr const char* kKills = "/v1/boards/brunthe_best_kills";
constexpr const char* kSettings = R"({"writesPerMinute": 1000000000})";

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct OnCluster {
    Folder folder;
    Cluster cluster;
    Server server;
    bool start(bool replicas) {
        // With replicas, a write is answered once its replica has it.
        return cluster.start(folder.path, replicas) &&
               server.start(folder.path, {"--redis-cluster", cluster.addresses()},
                            replicas ? R"({"writesPerMinute": 1000000000, "replicasToWait": 1})" : kSettings);
    }
    // A registration is tried again when it went unanswered: with replicas to
    // wait for, a loaded machine may keep the replica's answer past WAIT's second,
    // and the server then leaves the request unanswered, as it promises.
    std::string join(const std::string& name) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            RawHttp c(server.port());
            std::string body;
            int status = c.request("POST", "/v1/players", "{\"name\":\"" + name + "\"}", "", &body);
            auto j = nlohmann::json::parse(body, nullptr, false);
            if (status == 200 && j.is_object() && j.contains("token")) return j["token"].get<std::string>();
            std::fprintf(stderr, "join %s: %d %s\n", name.c_str(), status, body.c_str());
            if (status != 0 && status != 503) return "";
        }
        return "";
    }
    // name -> score of the board's top 100, or an empty map.
    std::map<std::string, std::int64_t> board() {
        RawHttp c(server.port());
        std::string body;
        std::map<std::string, std::int64_t> out;
        if (int status = c.request("GET", std::string(kKills) + "/top?n=100", "", "", &body); status != 200) {
            std::fprintf(stderr, "top: %d %s\n", status, body.c_str());
            return out;
        }
        auto rows = nlohmann::json::parse(body, nullptr, false);
        if (rows.is_array())
            for (auto& r : rows) out[r["name"].get<std::string>()] = r["score"].get<std::int64_t>();
        return out;
    }
    int submit(const std::string& token, std::int64_t score, std::string* body = nullptr) {
        RawHttp c(server.port());
        return c.request("POST", std::string(kKills) + "/scores", "{\"score\": " + std::to_string(score) + "}", token,
                         body);
    }
    std::string cli(int port, const std::vector<std::string>& args) {
        std::vector<std::string> a{"-p", std::to_string(port)};
        a.insert(a.end(), args.begin(), args.end());
        return redisCli(a);
    }
};

TEST(BoardCluster, ASlotMovingUnderTheServerIsFollowedThroughAskAndMoved) {
    OnCluster s;
    ASSERT_TRUE(s.start(false)) << s.folder.path;
    std::string ann = s.join("Ann");
    ASSERT_FALSE(ann.empty());
    ASSERT_EQ(s.submit(ann, 10), 200);

    const std::string board = boards::boardKey("brunthe_best_kills"), seq = boards::sequenceKey("brunthe_best_kills");
    int from = s.cluster.masterOf(board);
    int to = 0;
    for (auto& n : s.cluster.nodes())
        if (n->port() != from) to = n->port();
    ASSERT_NE(from, 0);
    std::string slot = s.cli(from, {"CLUSTER", "KEYSLOT", board});
    std::string fromId = s.cli(from, {"CLUSTER", "MYID"}), toId = s.cli(to, {"CLUSTER", "MYID"});
    // The board's keys go over while the slot is migrating: the old node answers ASK.
    s.cli(to, {"CLUSTER", "SETSLOT", slot, "IMPORTING", fromId});
    s.cli(from, {"CLUSTER", "SETSLOT", slot, "MIGRATING", toId});
    EXPECT_EQ(s.cli(from, {"MIGRATE", "127.0.0.1", std::to_string(to), "", "0", "5000", "KEYS", board, seq}), "OK");
    std::string body;
    EXPECT_EQ(s.submit(ann, 20, &body), 200) << body;
    EXPECT_EQ(body, R"({"rank":1,"best":20})");
    // The slot is the new node's: the old one answers MOVED.
    for (auto& n : s.cluster.nodes()) s.cli(n->port(), {"CLUSTER", "SETSLOT", slot, "NODE", toId});
    EXPECT_EQ(s.submit(ann, 30), 200);
    EXPECT_EQ(s.cli(to, {"GET", seq}), "3");
    EXPECT_EQ(s.board(), (std::map<std::string, std::int64_t>{{"Ann", 30}}));
}

TEST(BoardCluster, OnePlayersRacingSubmitsKeepTheBestAndItsOrderAtomic) {
    OnCluster s;
    ASSERT_TRUE(s.start(false)) << s.folder.path;
    std::string ann = s.join("Ann");
    ASSERT_FALSE(ann.empty());
    struct Seen {
        Clock::time_point sent, got;
        std::int64_t score, best;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    std::vector<std::thread> threads;
    const int kThreads = 16, kEach = 40;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            RawHttp c(s.server.port());
            for (int i = 0; i < kEach; ++i) {
                std::int64_t score = (i * 37 + t * 11) % kEach * kThreads + t;  // each score once
                std::string body;
                auto a = Clock::now();
                int status = c.request("POST", std::string(kKills) + "/scores",
                                       "{\"score\": " + std::to_string(score) + "}", ann, &body);
                EXPECT_EQ(status, 200) << body;
                if (status != 200) continue;
                auto b = Clock::now();
                auto j = nlohmann::json::parse(body, nullptr, false);
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back({a, b, score, j["best"].get<std::int64_t>()});
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
    // A best never goes back: a submit sent after another was answered sees at least its best.
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.got < b.got; });
    std::vector<std::int64_t> bestSoFar;
    for (auto& x : seen) bestSoFar.push_back(std::max(bestSoFar.empty() ? -1 : bestSoFar.back(), x.best));
    int raises = 0;
    for (auto& y : seen) {
        auto before = std::lower_bound(seen.begin(), seen.end(), y.sent,
                                       [](const Seen& a, Clock::time_point t) { return a.got < t; });
        if (before != seen.begin()) {
            EXPECT_GE(y.best, bestSoFar[before - seen.begin() - 1]);
        }
        EXPECT_GE(y.best, y.score);
        raises += y.best == y.score ? 1 : 0;  // scores are distinct: an answer of its own score is a raise
    }
    // Every raise took one number of the board's sequence, and the best is the highest sent.
    const std::string seq = boards::sequenceKey("brunthe_best_kills");
    EXPECT_EQ(s.cli(s.cluster.masterOf(seq), {"GET", seq}), std::to_string(raises));
    EXPECT_EQ(s.board()["Ann"], kThreads * kEach - 1);
}

TEST(BoardCluster, AMasterKilledUnderLoadLosesNoAcknowledgedScore) {
    OnCluster s;
    ASSERT_TRUE(s.start(true)) << s.folder.path;
    const int kClients = 8, kPerClient = 3;
    std::vector<std::vector<std::string>> tokens(kClients);
    for (int c = 0; c < kClients; ++c)
        for (int p = 0; p < kPerClient; ++p) {
            tokens[c].push_back(s.join("P" + std::to_string(c * kPerClient + p)));
            ASSERT_FALSE(tokens[c].back().empty());
        }
    std::vector<std::vector<std::int64_t>> acked(kClients * kPerClient);
    std::atomic<bool> stop{false};
    std::atomic<int> afterFailover{0};
    std::atomic<bool> failedOver{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            auto http = std::make_unique<RawHttp>(s.server.port(), 1);
            for (std::int64_t score = 1; score < 100000 && !stop; ++score) {
                int p = static_cast<int>(score % kPerClient);
                if (!http->open()) http = std::make_unique<RawHttp>(s.server.port(), 1);
                int status = http->request("POST", std::string(kKills) + "/scores",
                                           "{\"score\": " + std::to_string(score) + "}", tokens[c][p]);
                if (status == 200) {
                    acked[c * kPerClient + p].push_back(score);
                    if (failedOver) ++afterFailover;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(status == 200 ? 2 : 20));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::string board = boards::boardKey("brunthe_best_kills");
    int master = s.cluster.masterOf(board);
    Redis* killedNode = nullptr;
    for (auto& n : s.cluster.nodes())
        if (n->port() == master) {
            n->stop(SIGKILL);
            killedNode = n.get();
        }
    ASSERT_NE(killedNode, nullptr);
    auto killed = Clock::now();
    // Its replica takes over: the cluster names another master for the board's slot.
    while (msSince(killed) < 15000) {
        int now = s.cluster.masterOf(board);
        if (now != 0 && now != master) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    failedOver = true;
    std::fprintf(stderr, "the replica took over %.0f ms after the kill\n", msSince(killed));
    // The killed node comes back as the new master's replica: writes are
    // acknowledged again once it has them.
    ASSERT_TRUE(killedNode->restart());
    while (afterFailover < 200 && msSince(killed) < 20000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& th : clients) th.join();
    EXPECT_GE(afterFailover.load(), 200) << "the server did not come back on the new master and its replica";
    std::map<std::string, std::int64_t> onBoard;
    auto reading = Clock::now();
    while (onBoard.empty() && msSince(reading) < 5000) onBoard = s.board();
    for (size_t p = 0; p < acked.size(); ++p) {
        ASSERT_FALSE(acked[p].empty());
        EXPECT_EQ(onBoard["P" + std::to_string(p)], *std::max_element(acked[p].begin(), acked[p].end()))
            << "P" << p << ": an acknowledged score is missing";
    }
}

}  // namespace
