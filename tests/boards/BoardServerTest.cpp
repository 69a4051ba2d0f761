// The board server on a real redis-server, driven by the game's board client.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BoardClient.h"
#include "BoardStack.h"
#include "Http.h"
#include "RunConfig.h"
#include "ServerStack.h"
#include "Store.h"

using namespace brunthe;

namespace {

// Both ids must match the ones in kSettings below, or each write and read in these tests would be
// answered as an unknown board.
constexpr const char* kStars = "brunthe_totalstars";
constexpr const char* kKills = "brunthe_best_kills";
// The tests lean on these numbers: a star score of 301 is refused because max is 300, the seventh
// write in a minute is refused, and 5 is the retry time expected while Redis is down. Change one
// here and its expectations must change with it.
constexpr const char* kSettings = R"({"boards": [{"id": "brunthe_totalstars", "max": 300},
                                                {"id": "brunthe_best_kills", "max": 100000}],
                                     "writesPerMinute": 6, "retryAfterSeconds": 5})";

// The board server on one Redis, or on a Redis Cluster of three masters.
class Backend {
public:
    // Fixtures own a backend through a pointer to this base, so the destructor must be virtual for
    // the derived class's processes and folder to be cleaned up.
    virtual ~Backend() = default;
    virtual bool ready() const = 0;
    virtual std::string url() const = 0;
    virtual std::string keys() = 0;  // how many keys Redis holds, as ":N"
    virtual std::string where() const = 0;
};

// The stack is a public member because BoardsOnOneRedis reaches into it to stop and restart Redis.
class OneRedis : public Backend {
public:
    explicit OneRedis(const char* settings) : stack(settings) {}
    bool ready() const override { return stack.ready(); }
    std::string url() const override { return stack.url(); }
    std::string keys() override { return boardstack::redisLine(stack.redisPort(), "DBSIZE"); }
    std::string where() const override { return stack.folder(); }
    boardstack::BoardStack stack;
};

class OnCluster : public Backend {
public:
    explicit OnCluster(const char* settings) {
        clusterUp = cluster.start(folder.path, false);
        // The server is started only if the cluster came up. clusterUp is kept apart from ok so
        // that where() can say which of the two failed.
        ok = clusterUp && server.start(folder.path, {"--redis-cluster", cluster.addresses()}, settings);
    }
    bool ready() const override { return ok; }
    std::string url() const override { return server.url(); }
    std::string keys() override {
        long n = 0;
        // Each reply looks like ":2", so + 1 steps over the colon before the number is read.
        // Counts of 2, 3 and 1 add up to ":6", the same form OneRedis returns, which lets a test
        // compare either backend with one string.
        for (auto& node : cluster.nodes()) n += std::atol(boardstack::redisLine(node->port(), "DBSIZE").c_str() + 1);
        return ":" + std::to_string(n);
    }
    std::string where() const override {
        return folder.path + (clusterUp ? ": the board server" : ": the cluster");
    }
    bool clusterUp = false;
    // Members are destroyed in reverse order: the server first, then the cluster it talks to, then
    // the folder whose path both were given. Keep this order when adding members.
    serverstack::Folder folder;
    serverstack::Cluster cluster;
    serverstack::Server server;
    bool ok = false;
};

// The parameter picks the backend: false is one Redis, true is the cluster. Each TEST_P below runs
// once on both.
class Boards : public ::testing::TestWithParam<bool> {
protected:
    // Each test gets a backend of its own, so boards start empty and exact key counts can be
    // expected.
    void SetUp() override {
        if (GetParam())
            backend = std::make_unique<OnCluster>(kSettings);
        else
            backend = std::make_unique<OneRedis>(kSettings);
        // A fatal failure here makes googletest skip the test body, so no test goes on to use the
        // client, which is still null at this point.
        ASSERT_TRUE(backend->ready()) << "redis-server or brunthe-boards did not start (see " << backend->where() << ")";
        client = std::make_unique<BoardClient>(backend->url(), 3);
    }

    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    // After a failed registration the caller goes on with whatever the result holds, so look at
    // the first failure reported.
    BoardPlayer join(const std::string& name) {
        auto r = client->registerPlayer(name);
        EXPECT_TRUE(r.ok()) << name << ": " << r.message;
        return r.value;
    }

    // "name:score" rows of a board's top 100, the way a board screen lists them.
    std::string board(const std::string& id) {
        auto r = client->top(id, 100);
        EXPECT_TRUE(r.ok()) << r.message;
        std::string s;
        for (auto& row : r.value) {
            // row is a reference into the vector, so the pointer difference is its index: the
            // first row must have rank 1, the next 2. Every call to board() therefore also checks
            // that ranks run without gaps or repeats, even among tied scores.
            EXPECT_EQ(row.rank, static_cast<std::int64_t>(&row - r.value.data()) + 1);
            s += (s.empty() ? "" : " ") + row.name + ":" + std::to_string(row.score);
        }
        return s;
    }

    // Goes round BoardClient, so a test can send bodies, methods and paths the client has no call
    // for, and see the reply's headers. An empty token leaves the Authorization header out
    // altogether.
    HttpReply raw(const std::string& method, const std::string& path, const std::string& body,
                  const std::string& token = "") {
        HttpRequest req;
        req.method = method;
        req.url = backend->url() + path;
        req.body = body;
        req.timeoutSeconds = 3;
        if (!token.empty()) req.headers.push_back({"Authorization", "Bearer " + token});
        return http.send(req);
    }

    std::unique_ptr<Backend> backend;
    std::unique_ptr<BoardClient> client;
    HttpClient http;
};

// Redis stopped and started again under the server: one Redis only (a
// cluster's master going is the failover test's).
class BoardsOnOneRedis : public Boards {
protected:
    // Does not call Boards::SetUp, since GetParam() may only be used in a parameterized test and
    // this fixture runs with TEST_F.
    void SetUp() override {
        backend = std::make_unique<OneRedis>(kSettings);
        // The cast holds because the line above has just made a OneRedis. The pointer owns nothing
        // and is valid only as long as backend is.
        stack = &static_cast<OneRedis*>(backend.get())->stack;
        ASSERT_TRUE(stack->ready()) << "redis-server or brunthe-boards did not start (see " << stack->folder() << ")";
        client = std::make_unique<BoardClient>(stack->url(), 3);
    }
    boardstack::BoardStack* stack = nullptr;
};

TEST_P(Boards, BestScoreOnlyRisesAndMovesTheRank) {
    BoardPlayer ann = join("Ann");
    EXPECT_EQ(ann.player.size(), 16u);
    // A token is the 16-character player id, a dot and a 32-character secret, 49 in all. The bad
    // input test relies on this when it cuts the secret out with substr(17).
    EXPECT_EQ(ann.token.size(), 16u + 1 + 32);
    EXPECT_EQ(ann.token.substr(0, 17), ann.player + ".");
    // Names need not be unique: the same name again gives a second player with a new id. This one
    // never submits, so it never shows on a board.
    BoardPlayer ann2 = join("Ann");
    EXPECT_NE(ann.player, ann2.player);

    auto first = client->submit(kStars, ann.token, 40);
    ASSERT_TRUE(first.ok()) << first.message;
    EXPECT_EQ(first.value.rank, 1);
    EXPECT_EQ(first.value.best, 40);

    BoardPlayer bob = join("Bob");
    auto b = client->submit(kStars, bob.token, 60);
    EXPECT_EQ(b.value.rank, 1);

    auto lower = client->submit(kStars, ann.token, 10);
    ASSERT_TRUE(lower.ok());
    // A lower score is not an error. The reply gives the standing best, 40, and the rank that
    // belongs to it, not the 10 just sent.
    EXPECT_EQ(lower.value.best, 40);
    EXPECT_EQ(lower.value.rank, 2);
    EXPECT_EQ(board(kStars), "Bob:60 Ann:40");

    auto higher = client->submit(kStars, ann.token, 90);
    EXPECT_EQ(higher.value.rank, 1);
    EXPECT_EQ(higher.value.best, 90);
    EXPECT_EQ(board(kStars), "Ann:90 Bob:60");
    EXPECT_EQ(board(kKills), "") << "boards are separate";

    // A name is counted in characters: 24 two-byte ones are fine.
    std::string accents;
    for (int i = 0; i < 24; ++i) accents += "\xC3\xA9";
    BoardPlayer e = join(accents);
    // Two limits are touched from the inside: 24 characters is the longest name accepted (25 gets
    // 400 below), and 100000 equals this board's max, so the maximum itself is allowed.
    ASSERT_TRUE(client->submit(kKills, e.token, 100000).ok());
    EXPECT_EQ(board(kKills), accents + ":100000");
}

TEST_P(Boards, TiesRankByWhoReachedTheScoreFirst) {
    // Submitted in index order, so a lower index means an earlier arrival. The two 70s come out as
    // P1, P5 and the three 50s as P0, P2, P4.
    const int scores[] = {50, 70, 50, 30, 50, 70};
    std::vector<BoardPlayer> p;
    for (int i = 0; i < 6; ++i) {
        p.push_back(join("P" + std::to_string(i)));
        ASSERT_TRUE(client->submit(kStars, p[i].token, scores[i]).ok());
    }
    EXPECT_EQ(board(kStars), "P1:70 P5:70 P0:50 P2:50 P4:50 P3:30");
    // Sending the same score again keeps the first time it was reached.
    EXPECT_EQ(client->submit(kStars, p[0].token, 50).value.rank, 3);
    // Had a repeat renewed the time, P0's resubmission above would have put it behind P2 and P4,
    // at rank 5 instead of 3.
    EXPECT_EQ(client->submit(kStars, p[2].token, 50).value.rank, 4);
    // Reaching a tied score later ranks after those already there.
    auto late = client->submit(kStars, p[3].token, 70);
    // P3 climbs from 30 to 70, passing the 50s but staying behind P1 and P5, who were there before
    // it.
    EXPECT_EQ(late.value.rank, 3);
    EXPECT_EQ(board(kStars), "P1:70 P5:70 P3:70 P0:50 P2:50 P4:50");

    auto top = client->top(kStars, 2);
    ASSERT_TRUE(top.ok());
    // The limit of 2 cuts through a three-way tie at 70, so it must keep the two who got there
    // first and leave P3 out.
    ASSERT_EQ(top.value.size(), 2u);
    EXPECT_EQ(top.value[1].player, p[5].player);
    EXPECT_EQ(top.value[1].name, "P5");
    EXPECT_EQ(top.value[1].score, 70);

    struct Case {
        // who is an index into p, k the number of rows asked for on each side, and rank and rows
        // the ranks expected in the reply.
        int who, k;
        std::int64_t rank;
        std::vector<std::int64_t> rows;
    };
    // Worked on the order just checked: P0 has rank 4, so k = 1 gives ranks 3 to 5. P1 is first,
    // so k = 2 gives only 1 to 3. P5 with k = 50, the largest value accepted, gets all six rows.
    // Missing neighbours on one side are not made up for on the other.
    const Case cases[] = {
        {0, 1, 4, {3, 4, 5}},     // middle
        {1, 2, 1, {1, 2, 3}},     // the top: nothing above
        {4, 2, 6, {4, 5, 6}},     // the last: nothing below
        {2, 0, 5, {5}},           // only the player's own row
        {5, 50, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (auto& c : cases) {
        auto r = client->around(kStars, p[c.who].player, c.k);
        ASSERT_TRUE(r.ok()) << "P" << c.who << ": " << r.message;
        EXPECT_EQ(r.value.rank, c.rank) << "P" << c.who;
        EXPECT_EQ(r.value.score, c.who == 4 || c.who == 0 || c.who == 2 ? 50 : 70);
        std::vector<std::int64_t> ranks;
        for (auto& row : r.value.rows) ranks.push_back(row.rank);
        EXPECT_EQ(ranks, c.rows) << "P" << c.who << " k=" << c.k;
        // Looks for the player by id, as names can repeat. The row's own rank must agree with the
        // rank given for the whole reply.
        auto own = std::find_if(r.value.rows.begin(), r.value.rows.end(),
                                [&](const BoardRow& row) { return row.player == p[c.who].player; });
        ASSERT_NE(own, r.value.rows.end());
        EXPECT_EQ(own->rank, c.rank);
    }
    // P0 is a registered player but has no score on this board, which is reported as not found and
    // not as an empty list.
    auto absent = client->around(kKills, p[0].player, 2);
    EXPECT_EQ(absent.error, BoardError::NotFound);
}

// A page on another site (the browser build on a static host) asks before
// it sends a token or a JSON body, and may read every reply, Retry-After too.
TEST_P(Boards, APageOnAnotherSiteMayAskFirstAndReadTheReplies) {
    BoardPlayer ann = join("Ann");
    const std::string keys = backend->keys();
    const std::string scores = std::string("/v1/boards/") + kStars + "/scores";
    // The last path does not exist, yet the asking request gets the same answer there; only the
    // real request that follows is told 404.
    for (const std::string& path : {scores, std::string("/v1/players"), std::string("/nowhere")}) {
        SCOPED_TRACE(path);
        HttpReply ask = raw("OPTIONS", path, "");
        EXPECT_EQ(ask.status, 204);
        EXPECT_EQ(ask.body, "");
        EXPECT_EQ(ask.header("access-control-allow-origin"), "*");
        EXPECT_EQ(ask.header("access-control-allow-methods"), "GET, POST");
        EXPECT_EQ(ask.header("access-control-allow-headers"), "Authorization, Content-Type");
    }
    EXPECT_EQ(backend->keys(), keys) << "asking changes nothing";
    // One reply is a success and the other a 404: a page can read an error only if that reply
    // carries the headers too.
    for (const HttpReply& r : {raw("POST", scores, R"({"score":150})", ann.token), raw("GET", "/nowhere", "")}) {
        EXPECT_EQ(r.header("access-control-allow-origin"), "*");
        // Browsers hide Retry-After from a page's script on a cross-site reply unless it is named
        // in this header.
        EXPECT_EQ(r.header("access-control-expose-headers"), "Retry-After");
    }
}

TEST_P(Boards, BadInputGetsItsStatusAndChangesNothing) {
    BoardPlayer ann = join("Ann");
    BoardPlayer bob = join("Bob");
    ASSERT_TRUE(client->submit(kStars, ann.token, 100).ok());
    ASSERT_TRUE(client->submit(kStars, bob.token, 50).ok());
    const std::string before = board(kStars);
    const std::string keys = backend->keys();
    ASSERT_EQ(keys, ":6");  // two players, their write counters, the board and its counter

    const std::string scores = std::string("/v1/boards/") + kStars + "/scores";
    // Skips the 16-character id and the dot, leaving Bob's secret to be joined to ids that are not
    // his.
    const std::string bobSecret = bob.token.substr(17);
    // Generic, so that it takes both the client's typed results and a raw HttpReply; all it needs
    // is a status member.
    auto status = [](auto r) { return r.status; };
    struct Case {
        const char* what;
        // Held as a function so that the request goes out in the loop below, where its status is
        // checked beside its label, and not while the table is being built.
        std::function<int()> send;
        int expected;
    };
    // Cases sending 150 use a score that is legal and above Ann's 100, so one accepted by mistake
    // would change the board. 1e2 is likewise in range and refused for its form alone. More than
    // six of these carry Ann's good token, so they get their own status only if the write limit
    // does not answer 429 first. Keep that in mind when adding cases.
    const Case cases[] = {
        {"unknown board, write", [&] { return status(client->submit("brunthe_coins", ann.token, 5)); }, 404},
        {"unknown board, top", [&] { return status(client->top("brunthe_coins", 5)); }, 404},
        {"unknown board, around", [&] { return status(client->around("nope", ann.player, 1)); }, 404},
        {"negative score", [&] { return status(client->submit(kStars, ann.token, -1)); }, 400},
        {"score above the board's range", [&] { return status(client->submit(kStars, ann.token, 301)); }, 400},
        {"huge score", [&] { return status(client->submit(kStars, ann.token, 1LL << 62)); }, 400},
        {"fractional score", [&] { return status(raw("POST", scores, R"({"score": 150.5})", ann.token)); }, 400},
        {"score as text", [&] { return status(raw("POST", scores, R"({"score": "150"})", ann.token)); }, 400},
        {"score as exponent", [&] { return status(raw("POST", scores, R"({"score": 1e2})", ann.token)); }, 400},
        {"no score", [&] { return status(raw("POST", scores, R"({"points": 150})", ann.token)); }, 400},
        {"not JSON", [&] { return status(raw("POST", scores, "score=150", ann.token)); }, 400},
        {"a list", [&] { return status(raw("POST", scores, "[150]", ann.token)); }, 400},
        {"nested too deep", [&] { return status(raw("POST", scores, R"({"score":150,"x":[[[[[1]]]]]})", ann.token)); }, 400},
        {"body over 4 KB", [&] { return status(raw("POST", scores, R"({"score":150,"pad":")" + std::string(4200, 'x') + "\"}", ann.token)); }, 413},
        {"no token", [&] { return status(client->submit(kStars, "", 150)); }, 401},
        {"malformed token", [&] { return status(client->submit(kStars, "abc", 150)); }, 401},
        {"wrong secret", [&] { return status(client->submit(kStars, ann.player + "." + std::string(32, '0'), 150)); }, 401},
        {"another player's secret on Ann's id", [&] { return status(client->submit(kStars, ann.player + "." + bobSecret, 150)); }, 401},
        {"unknown player's token", [&] { return status(client->submit(kStars, std::string(16, 'a') + "." + bobSecret, 150)); }, 401},
        {"basic scheme", [&] {
             // Ann's token is good here and only the scheme is wrong. The request is built by hand
             // because raw() always writes Bearer.
             HttpRequest req{"POST", backend->url() + scores, R"({"score":150})", {{"Authorization", "Basic " + ann.token}}};
             return status(http.send(req)); }, 401},
        {"name of 25 characters", [&] { return status(client->registerPlayer(std::string(25, 'n'))); }, 400},
        {"empty name", [&] { return status(client->registerPlayer("")); }, 400},
        {"name with a newline", [&] { return status(client->registerPlayer("Ann\nBob")); }, 400},
        {"name with a tab", [&] { return status(client->registerPlayer("Ann\tBob")); }, 400},
        {"name with DEL", [&] { return status(client->registerPlayer("Ann\x7f")); }, 400},
        {"name with a C1 control", [&] { return status(client->registerPlayer("Ann\xC2\x85")); }, 400},
        {"name not UTF-8", [&] { return status(raw("POST", "/v1/players", "{\"name\": \"Ann\xff\"}")); }, 400},
        {"name overlong UTF-8", [&] { return status(raw("POST", "/v1/players", "{\"name\": \"\xC0\xAF\"}")); }, 400},
        {"name not text", [&] { return status(raw("POST", "/v1/players", R"({"name": 7})")); }, 400},
        {"register body over 4 KB", [&] { return status(client->registerPlayer(std::string(5000, 'n'))); }, 413},
        {"top of 0", [&] { return status(client->top(kStars, 0)); }, 400},
        {"top of 101", [&] { return status(client->top(kStars, 101)); }, 400},
        {"top of -1", [&] { return status(client->top(kStars, -1)); }, 400},
        {"top of text", [&] { return status(raw("GET", std::string("/v1/boards/") + kStars + "/top?n=ten", "")); }, 400},
        {"around 51", [&] { return status(client->around(kStars, ann.player, 51)); }, 400},
        {"around -1", [&] { return status(client->around(kStars, ann.player, -1)); }, 400},
        {"around an unknown player", [&] { return status(client->around(kStars, std::string(16, 'b'), 1)); }, 404},
        {"around a malformed id", [&] { return status(client->around(kStars, "../../x", 1)); }, 404},
        {"unknown path", [&] { return status(raw("GET", "/v1/nothing", "")); }, 404},
    };
    for (auto& c : cases) EXPECT_EQ(c.send(), c.expected) << c.what;

    EXPECT_EQ(board(kStars), before);
    EXPECT_EQ(board(kKills), "");
    // The key count catches what the boards cannot show, such as a player registered under a
    // refused name.
    EXPECT_EQ(backend->keys(), keys) << "no key was added";

    // Errors come back to the game as kinds it can act on.
    EXPECT_EQ(client->submit(kStars, "", 1).error, BoardError::Unauthorized);
    EXPECT_EQ(client->submit(kStars, ann.token, -1).error, BoardError::BadRequest);
    EXPECT_EQ(client->top("nope", 1).error, BoardError::NotFound);
}

TEST_P(Boards, WritesPerPlayerPerMinuteAreLimited) {
    BoardPlayer ann = join("Ann");
    BoardPlayer bob = join("Bob");
    for (int i = 1; i <= 6; ++i) ASSERT_TRUE(client->submit(kStars, ann.token, i).ok()) << i;
    // The seventh write goes to a different board with a score legal there, so the refusal shows
    // that one count covers a player's writes on all boards.
    auto over = client->submit(kKills, ann.token, 200);
    EXPECT_EQ(over.status, 429);
    EXPECT_EQ(over.error, BoardError::RateLimited);
    // The wait is what is left of the minute, so only its bounds can be checked. It is separate
    // from the 5 seconds configured for Redis being away.
    EXPECT_GE(over.retryAfter, 1);
    EXPECT_LE(over.retryAfter, 60);
    EXPECT_EQ(board(kStars), "Ann:6");
    EXPECT_EQ(board(kKills), "");
    EXPECT_TRUE(client->submit(kStars, bob.token, 3).ok()) << "the limit is per player";
}

TEST_F(BoardsOnOneRedis, RedisStoppedAnswersUnavailableAndWritesWorkWhenItIsBack) {
    BoardPlayer ann = join("Ann");
    ASSERT_TRUE(client->submit(kStars, ann.token, 10).ok());

    stack->stopRedis();
    auto write = client->submit(kStars, ann.token, 20);
    EXPECT_EQ(write.status, 503);
    EXPECT_EQ(write.error, BoardError::Unavailable);
    // This is retryAfterSeconds from kSettings, carried through to the client.
    EXPECT_EQ(write.retryAfter, 5);
    EXPECT_EQ(client->top(kStars, 10).error, BoardError::Unavailable);
    EXPECT_EQ(client->around(kStars, ann.player, 1).error, BoardError::Unavailable);
    EXPECT_EQ(client->registerPlayer("Bob").error, BoardError::Unavailable);

    ASSERT_TRUE(stack->startRedisAgain());
    // Ann's old token must still work here, so the test depends on Redis coming back with the data
    // it held before it was stopped.
    auto again = client->submit(kStars, ann.token, 20);
    ASSERT_TRUE(again.ok()) << again.message;
    EXPECT_EQ(again.value.best, 20);
    EXPECT_EQ(board(kStars), "Ann:20");

    // A restart between two requests: the server's open connections are stale.
    stack->stopRedis();
    // No request is sent while Redis is down, so the write below is the first to meet the dead
    // connections, and it has to succeed without the client trying again.
    ASSERT_TRUE(stack->startRedisAgain());
    auto afterRestart = client->submit(kStars, ann.token, 30);
    EXPECT_TRUE(afterRestart.ok()) << afterRestart.message;
    EXPECT_EQ(board(kStars), "Ann:30");
}

// The suffix makes test names such as On/Boards.WritesPerPlayerPerMinuteAreLimited/Cluster, so a
// filter can pick one backend.
INSTANTIATE_TEST_SUITE_P(On, Boards, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Cluster" : "OneRedis"; });

// ------------------------------------------------------------ the client alone

// Answers every connection on a loopback port with one canned reply.
class CannedServer {
public:
    // Binds with port 0, so the system chooses a free port and getsockname reads it back. The
    // thread starts last, once the socket it polls is listening. With answer false there is no
    // thread: clients can connect, but nothing reads or replies.
    explicit CannedServer(std::string reply, bool answer = true) : reply_(std::move(reply)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 8);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (answer) thread_ = std::thread([this] { serve(); });
    }
    ~CannedServer() {
        // The order matters: set the flag, wait for the thread, then close. Closing first would
        // leave serve() polling a descriptor that may already belong to something else.
        done_ = true;
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        // The short poll lets the loop notice done_ within about 20 ms when idle. After 200
        // rounds, some 4 seconds without visitors, it stops answering.
        for (int i = 0; i < 200 && !done_; ++i) {  // bounded: 200 polls of 20 ms
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request;
            char buf[1024];
            // Waits for the blank line that ends the headers. The whole text gathered so far is
            // searched, so a terminator split between two reads is still found. After 100 rounds
            // the reply is sent regardless.
            for (int k = 0; k < 100 && request.find("\r\n\r\n") == std::string::npos; ++k) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 20) != 1) continue;
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            size_t sent = 0;
            while (sent < reply_.size()) {
                // send may take only part of a large reply, hence the loop. MSG_NOSIGNAL turns a
                // client that hangs up early into an error return; without it SIGPIPE could end
                // the whole test program.
                ssize_t n = send(c, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            close(c);
        }
    }
    std::string reply_;
    int fd_ = -1, port_ = 0;
    // Atomic because the destructor sets it on the test's thread while serve() reads it on its
    // own.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Content-Length is worked out from the body, 2 for "{}", so the replies built here are sound as
// HTTP and a case fails only for what it means to test.
std::string httpReply(const std::string& body, int status = 200) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(BoardClientAlone, NoServerOrNoAnswerIsUnavailable) {
    BoardClient nobody("http://127.0.0.1:" + std::to_string(boardstack::freeLoopbackPort()), 1);
    auto r = nobody.top(kStars, 10);
    EXPECT_EQ(r.error, BoardError::Unavailable);
    // Status 0 tells that no HTTP reply came at all; a server that answers 503 gives the same
    // error with its status set.
    EXPECT_EQ(r.status, 0);

    CannedServer silent("", /*answer=*/false);  // accepts into its backlog, never replies
    BoardClient waiting(silent.url(), 0.3);
    EXPECT_EQ(waiting.submit(kStars, "t", 1).error, BoardError::Unavailable);

    EXPECT_EQ(BoardClient("file:///etc/passwd").top(kStars, 1).error, BoardError::Unavailable);
}

TEST(BoardClientAlone, RepliesOutsideTheProtocolAreBadReplies) {
    // One bracket outside and six inside make seven nested lists. The text is valid JSON, so only
    // its depth can be the reason for refusal.
    std::string deep = "[" + std::string(6, '[') + std::string(6, ']') + "]";
    // The large body is an empty list padded with 70 * 1024 spaces, 71682 bytes with its brackets:
    // valid JSON, and wrong only in size.
    const std::pair<const char*, std::string> cases[] = {
        {"larger than the limit", httpReply("[" + std::string(70 * 1024, ' ') + "]")},
        {"nested deeper than the limit", httpReply(deep)},
        {"not JSON", httpReply("<html>")},
        {"rank as text", httpReply(R"([{"rank": "1", "player": "a", "name": "b", "score": 1}])")},
        {"an object for a list", httpReply(R"({"rank": 1})")},
        {"a status the protocol has not", httpReply("{}", 302)},
    };
    for (auto& [what, reply] : cases) {
        CannedServer server(reply);
        BoardClient c(server.url(), 2);
        EXPECT_EQ(c.top(kStars, 1).error, BoardError::BadReply) << what;
    }
    // The body holds nothing useful, so the kind of error must come from the status and the wait
    // from the header. A 503 is part of the protocol and must not turn into BadReply.
    CannedServer busy("HTTP/1.1 503 X\r\nRetry-After: 7\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    auto r = BoardClient(busy.url(), 2).submit(kStars, "t", 1);
    EXPECT_EQ(r.error, BoardError::Unavailable);
    EXPECT_EQ(r.retryAfter, 7);
}

TEST(BoardClientAlone, TheFlagWinsOverTheStoredAddress) {
    Store::open("");
    // A flag left over from another test would win over everything set below.
    RunConfig::clear();
    EXPECT_EQ(BoardClient::configuredAddress(), "") << "embedded boards by default";
    Store::setString("BOARDS_ADDRESS", "http://127.0.0.1:8001");
    EXPECT_EQ(BoardClient::configuredAddress(), "http://127.0.0.1:8001");
    RunConfig::set("boards", "http://127.0.0.1:8002");
    EXPECT_EQ(BoardClient::configuredAddress(), "http://127.0.0.1:8002");
    // The flag has to go before the next check, or it would hide the stored ftp address.
    RunConfig::clear();
    Store::setString("BOARDS_ADDRESS", "ftp://boards.example:21");
    EXPECT_EQ(BoardClient::configuredAddress(), "") << "a stored address that is not one keeps the boards embedded";
    Store::close();

    for (const char* ok : {"http://127.0.0.1:8001", "https://boards.example", "http://boards.example/", "http://[::1]:80"})
        EXPECT_TRUE(BoardClient::validAddress(ok)) << ok;
    // Besides a wrong or missing scheme, these cover an empty host, a colon with no port, ports
    // just outside the range (0 and 65536), a path, a user part, white space or a line break in
    // the host, and an IPv6 address whose bracket is unclosed or followed by stray text. A lone
    // trailing slash is the one path accepted above.
    for (const char* bad : {"", "127.0.0.1:8001", "file:///etc/passwd", "http://", "http://:80", "http://host:",
                            "http://host:0", "http://host:65536", "http://host:80/v1", "http://user@host",
                            "http://host name", "http://host\r\nX: y", "http://[::1", "http://[::1]x"})
        EXPECT_FALSE(BoardClient::validAddress(bad)) << bad;
}

}  // namespace
