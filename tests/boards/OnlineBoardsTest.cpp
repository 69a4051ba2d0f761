// The game's side of a board server: one player per data folder, its
// registration kept between runs, and the embedded boards whenever the server
// cannot answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BoardStack.h"
#include "Files.h"
#include "Log.h"
#include "OnlineBoards.h"

using namespace brunthe;
namespace fs = std::filesystem;

namespace {

// A real board server and Redis run under each test, and an OnlineBoards object plays the part of
// one run of the game. Two objects on the same account file are the same player at different
// times, while different files are different players. The first report registers the player and
// writes the file, and later objects read it back. The tests then disturb one side, by stopping or
// emptying Redis or by writing the file by hand, and check what report, view and the account say.
constexpr const char* kStars = "brunthe_totalstars";
constexpr const char* kKills = "brunthe_best_kills";

// Every test gets its own stack and an empty folder, so ranks and the number of registered players
// start from nothing. Log lines are collected for the whole test so that they can be searched for
// secrets.
class Online : public ::testing::Test {
protected:
    void SetUp() override {
        stack = std::make_unique<boardstack::BoardStack>();
        ASSERT_TRUE(stack->ready()) << "redis-server or brunthe-boards did not start (see " << stack->folder() << ")";
        root = fs::path(BRUNTHE_TEST_TMP) / ("online-" + std::string(
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An account file left from an earlier run would make a device count as signed in before
        // its first report.
        fs::remove_all(root);
        fs::create_directories(root);
        previousSink = Log::setSink([this](LogLevel, const std::string& line) { logged.push_back(line); });
    }
    // The sink captures this fixture and appends to its vector. It has to be replaced before the
    // fixture is destroyed, or a later log line would write into freed memory.
    void TearDown() override { Log::setSink(previousSink); }

    // The account file of a data folder of its own: a player of its own.
    std::string device(const std::string& name) { return (root / name / "boards-account.json").string(); }

    // Gives the top rows as "rank:score" separated by spaces, such as "1:45 2:30", and an empty
    // string when there are none.
    std::string rows(const BoardView& v) {
        std::string s;
        for (auto& r : v.top) s += (s.empty() ? "" : " ") + std::to_string(r.rank) + ":" + std::to_string(r.score);
        return s;
    }

    std::unique_ptr<boardstack::BoardStack> stack;
    fs::path root;
    std::vector<std::string> logged;
    Log::Sink previousSink;
};

TEST_F(Online, EachDataFolderIsOnePlayerKeptBetweenRuns) {
    std::string player, token;
    {
        OnlineBoards first(stack->url(), device("a"));
        // Constructing the object registers nobody; the report below does that before it sends the
        // score.
        EXPECT_FALSE(first.signedIn());
        auto r = first.report(kStars, 30);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.value.rank, 1);
        player = first.account().player;
        token = first.account().token;
        EXPECT_EQ(first.account().name.rfind("Player ", 0), 0u) << first.account().name;
    }
    // The secret is the player's alone: its file is private to its owner.
    struct stat st {};
    ASSERT_EQ(stat(device("a").c_str(), &st), 0);
    // The mask drops the file type bits from the mode and leaves the permissions: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    OnlineBoards second(stack->url(), device("b"));
    ASSERT_TRUE(second.report(kStars, 45).ok());
    EXPECT_NE(second.account().player, player);

    // A later run of the first device: the same player, no new registration.
    OnlineBoards again(stack->url(), device("a"));
    EXPECT_TRUE(again.signedIn());
    EXPECT_EQ(again.account().player, player);
    // 20 is below the 30 of the first run, so the best score stays 30. It also shows that the kept
    // token still works.
    auto lower = again.report(kStars, 20);
    EXPECT_EQ(lower.value.best, 30);
    EXPECT_EQ(boardstack::redisLine(stack->redisPort(), "EVAL \"return #redis.call('KEYS', 'p:{*}')\" 0"), ":2")
        << "two players registered in all";

    BoardView v = again.view(kStars, 10, 1);
    ASSERT_TRUE(v.online) << v.message;
    EXPECT_EQ(rows(v), "1:45 2:30");
    ASSERT_TRUE(v.ranked);
    EXPECT_EQ(v.own.rank, 2);
    // The player is second of two, so the own rows are the leader's at index 0 and the player's at
    // index 1.
    ASSERT_EQ(v.own.rows.size(), 2u);
    EXPECT_EQ(v.own.rows[1].player, player);
    EXPECT_EQ(v.own.rows[0].name, second.account().name);

    // A board the player has no score on: the rows, and no own row.
    BoardView kills = again.view(kKills);
    EXPECT_TRUE(kills.online);
    EXPECT_FALSE(kills.ranked);

    // The token is a 16-digit id, a dot and the secret, so the secret starts at index 17. Only
    // that part is searched for; the id may appear in the log.
    for (auto& line : logged) EXPECT_EQ(line.find(token.substr(17)), std::string::npos) << "secret logged: " << line;
}

TEST_F(Online, UnreachableServerShowsTheEmbeddedBoardsUntilItIsBack) {
    OnlineBoards game(stack->url(), device("a"));
    ASSERT_TRUE(game.report(kStars, 10).ok());

    stack->stopRedis();
    // The board server itself still runs and answers 503, which the game reports as the same
    // Unavailable error as a server that cannot be reached at all.
    auto write = game.report(kStars, 20);
    EXPECT_EQ(write.error, BoardError::Unavailable);
    EXPECT_EQ(write.status, 503);
    BoardView v = game.view(kStars);
    EXPECT_FALSE(v.online);
    EXPECT_EQ(v.error, BoardError::Unavailable);
    EXPECT_TRUE(v.top.empty());
    EXPECT_STRNE(OnlineBoards::offlineNotice(), "");

    ASSERT_TRUE(stack->startRedisAgain());
    // The score is sent again, so the result does not depend on whether the failed write was kept
    // anywhere.
    ASSERT_TRUE(game.report(kStars, 20).ok());
    v = game.view(kStars);
    EXPECT_TRUE(v.online);
    EXPECT_EQ(rows(v), "1:20");

    // No server at all, and a device that never signed in.
    OnlineBoards nobody("http://127.0.0.1:" + std::to_string(boardstack::freeLoopbackPort()), device("b"), 1);
    EXPECT_EQ(nobody.report(kStars, 5).error, BoardError::Unavailable);
    EXPECT_FALSE(nobody.view(kStars).online);
    EXPECT_FALSE(fs::exists(device("b"))) << "nothing kept without a registration";
}

TEST_F(Online, AServerThatForgotThePlayerRegistersItAgain) {
    OnlineBoards game(stack->url(), device("a"));
    ASSERT_TRUE(game.report(kStars, 10).ok());
    const std::string before = game.account().player, name = game.account().name;
    // Redis loses its players and scores while the account file still holds the old token, so the
    // two sides now disagree.
    ASSERT_EQ(boardstack::redisLine(stack->redisPort(), "FLUSHALL"), "+OK");

    // One call covers the whole recovery: the old token is refused, the device registers anew and
    // the score is sent under the new player. The caller sees only success.
    auto r = game.report(kStars, 15);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.value.rank, 1);
    EXPECT_NE(game.account().player, before);
    EXPECT_EQ(game.account().name, name) << "the device keeps its name";
    // A new object reads the file again, which shows that the new registration replaced the old
    // one on disk and not just in memory.
    EXPECT_EQ(OnlineBoards(stack->url(), device("a")).account().player, game.account().player) << "kept";
}

TEST_F(Online, AccountFilesAreCheckedWhenRead) {
    const std::string url = stack->url();
    const std::string good = R"({"player": "00000000000000aa", "token": "00000000000000aa.x", "name": "Ann"})";
    // Wraps an account as the entry for this test's server, since accounts are looked up by server
    // address.
    auto file = [&](const std::string& account) { return R"({"accounts": {")" + url + R"(": )" + account + "}}"; };
    // The last two rows hold a complete, valid account and are refused only for their nesting or
    // their size.
    const std::pair<const char*, std::string> refused[] = {
        {"not JSON", "accounts"},
        {"a list", "[]"},
        {"no accounts", R"({"name": "Ann"})"},
        {"another server only", R"({"accounts": {"http://127.0.0.1:1": )" + good + "}}"},
        {"token not text", file(R"({"player": "a", "token": 7, "name": "Ann"})")},
        {"token with a space", file(R"({"player": "a", "token": "a b", "name": "Ann"})")},
        {"token with a newline", file(R"({"player": "a", "token": "a\nb", "name": "Ann"})")},
        {"empty player", file(R"({"player": "", "token": "t", "name": "Ann"})")},
        {"no name", file(R"({"player": "a", "token": "t"})")},
        {"too deep", file(R"({"player": "a", "token": "t", "name": "Ann", "x": [[[1]]]})")},
        {"too large", file(R"({"player": "a", "token": "t", "name": ")" + std::string(70000, 'n') + "\"}")},
    };
    BoardAccount acc;
    EXPECT_TRUE(OnlineBoards::readAccount(file(good), url, acc));
    EXPECT_EQ(acc.token, "00000000000000aa.x");
    for (auto& [what, text] : refused) EXPECT_FALSE(OnlineBoards::readAccount(text, url, acc)) << what;

    // A damaged file: this device registers again and the file is whole after it.
    fs::create_directories(root / "a");
    // The text stops in the middle of an entry. The temporary stream closes at the end of the
    // statement, so the file is written before the game opens it.
    std::ofstream(device("a")) << "{\"accounts\": {\"" << url << "\": {\"player\": ";
    OnlineBoards game(url, device("a"));
    EXPECT_FALSE(game.signedIn());
    ASSERT_TRUE(game.report(kKills, 3).ok());
    auto text = Files::readText(device("a"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(OnlineBoards::readAccount(*text, url, acc));
    EXPECT_EQ(acc.player, game.account().player);

    // Registrations on other servers stay beside this one.
    fs::create_directories(root / "b");
    std::ofstream(device("b")) << R"({"accounts": {"http://127.0.0.1:1": )" << good << "}, \"name\": \"Ann\"}";
    OnlineBoards other(url, device("b"));
    // Signing in registers without reporting a score. It has to add its entry to the file and keep
    // the other server's, which the two reads below confirm.
    ASSERT_TRUE(other.signIn().ok());
    EXPECT_EQ(other.account().name, "Ann") << "the device's name is reused";
    text = Files::readText(device("b"));
    EXPECT_TRUE(OnlineBoards::readAccount(*text, "http://127.0.0.1:1", acc));
    EXPECT_TRUE(OnlineBoards::readAccount(*text, url, acc));
}

}  // namespace
