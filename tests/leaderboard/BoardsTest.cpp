// The leaderboards: the embedded boards in their SQLite file, the two
// components' sign-in and reports, the connectivity probe of a configured
// service (a loopback server that answers, answers late, or is not there), and
// the board screen's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <fstream>

#include "BoardService.h"
#include "Engine.h"
#include "GPGSIds.h"
#include "Leaderboards.h"
#include "LocalBoards.h"
#include "LoopbackServer.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TempFolder.h"
#include "TestWorld.h"
#include "Ui.h"

namespace brunthe::test {

namespace fs = std::filesystem;

namespace {

const std::string kStars = GPGSIds::leaderboard_hight_star;
const std::string kKills = GPGSIds::leaderboard_best_kiler;

// A service that records what it is asked, signs in as told, and probes `address`.
struct FakeBoards : BoardService {
    // Empty unless a test fills it in; only the probe test does, with the loopback server's
    // address or that of a port where nobody listens.
    std::string address;
    // Read anew at each authenticate(), so a test can let the first sign-ins fail and a later one
    // succeed on the same service.
    bool signInWorks = true;
    bool signedIn = false;
    int signIns = 0;
    // Pairs of board and score, the reverse of reportScore()'s parameters; expected pairs must be
    // written in this order.
    std::vector<std::pair<std::string, std::int64_t>> reports;
    const char* kind() const override { return "fake"; }
    std::string probeAddress() const override { return address; }
    // Completes at once, so no frame has to pass for the answer. Failed attempts count too, and a
    // failed one ends an earlier sign-in.
    Pending<bool> authenticate() override {
        ++signIns;
        signedIn = signInWorks;
        return Pending<bool>::now(signedIn);
    }
    bool authenticated() const override { return signedIn; }
    // Accepts a report even when signed out. Whether a signed-out player's scores are sent is thus
    // the component's decision alone, which is what the button test looks at.
    Pending<bool> reportScore(std::int64_t score, const std::string& board) override {
        reports.emplace_back(board, score);
        return Pending<bool>::now(true);
    }
    Pending<BoardPage> page(const std::string& board, int) override {
        BoardPage p;
        p.board = board;
        return Pending<BoardPage>::now(p);
    }
    // Derived from the reports held, so each new report raises it and clearing the list puts it
    // back to 0.
    int version() const override { return static_cast<int>(reports.size()); }
    nlohmann::json summary() override { return nlohmann::json::object(); }
};

}  // namespace

class Boards : public ::testing::Test {
protected:
    // The service is reached through static calls and would outlast a test, so it is reset before
    // and after each one; a fake set by one test must not answer in the next.
    Boards() {
        Social::reset();
    }
    ~Boards() override {
        // The engine goes first, so that no component outlives the service or the store it works
        // with.
        world.engine.reset();
        Social::reset();
        Store::close();
    }
    // Social takes ownership; the returned pointer is good only while that service stays set, so
    // not after the next fake() or Social::reset(). Call it before adding the components that are
    // to use it.
    FakeBoards& fake() {
        auto f = std::make_unique<FakeBoards>();
        FakeBoards* raw = f.get();
        Social::setBoards(std::move(f));
        return *raw;
    }
    std::string file() const { return (store.path() / "boards.db").string(); }

    TestWorld world;
    TempStore store{perTest("boards")};
    EventRecorder events;
};

TEST_F(Boards, TheEmbeddedBoardsKeepEachPlayersBestRankedHighToLowAndTiesByWhoCameFirst) {
    LocalBoards b("");
    EXPECT_EQ(b.submit(kStars, "a", "Ann", 5)->score, 5);
    // submit() hands back the player's standing row, not the score just sent: 3 after 5 still
    // returns 5.
    EXPECT_EQ(b.submit(kStars, "a", "Ann", 3)->score, 5) << "a lower score changes nothing";
    b.submit(kStars, "b", "Bo", 7);
    b.submit(kStars, "c", "Cy", 5);
    // The scores are now Bo 7, Ann 5 and Cy 5. Ann's later, lower 3 must not cost her the earlier
    // place in the tie.
    auto top = b.top(kStars, 10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].player, "b");
    EXPECT_EQ(top[1].player, "a");  // reached 5 before Cy
    EXPECT_EQ(top[2].player, "c");
    EXPECT_EQ(b.row(kStars, "c")->rank, 3);
    // 9 passes Bo's 7, so Cy moves from rank 3 to rank 1: a better score replaces the player's row
    // and the ranks follow.
    b.submit(kStars, "c", "Cy", 9);
    EXPECT_EQ(b.row(kStars, "c")->rank, 1);
    EXPECT_TRUE(b.top(kKills, 10).empty());
}

TEST_F(Boards, TheBoardsFileSurvivesARestartAndADamagedOneIsSetAsideNotTrusted) {
    {
        // The block ends this object's life, so the next one has to read everything from the file,
        // as after a restart.
        EmbeddedBoards boards(file());
        ASSERT_TRUE(boards.authenticate().take());
        EXPECT_TRUE(boards.reportScore(12, kStars).take());
        EXPECT_TRUE(boards.reportScore(4, kKills).take());
        // An unknown board and a negative score are both refused with a plain false.
        EXPECT_FALSE(boards.reportScore(3, "your ID").take()) << "a board the service does not have";
        EXPECT_FALSE(boards.reportScore(-1, kKills).take());
    }
    {
        // Nothing signs in here before reading: the summary and the page must work from the file
        // alone, and still tell which row is the player's own.
        EmbeddedBoards again(file());
        auto j = again.summary();
        ASSERT_EQ(j[kStars].size(), 1u);
        EXPECT_EQ(j[kStars][0]["score"], 12);
        EXPECT_EQ(j[kStars][0]["rank"], 1);
        EXPECT_EQ(j[kKills][0]["score"], 4);
        EXPECT_EQ(j[kKills][0]["player"], again.playerName());
        BoardPage p = again.page(kKills, 5).take();
        ASSERT_EQ(p.rows.size(), 1u);
        EXPECT_TRUE(p.rows[0].own);
    }
    // SQLite keeps its write-ahead log in these side files. They go too, so that the text written
    // next is all that it finds.
    fs::remove(file() + "-wal");
    fs::remove(file() + "-shm");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // boards open the file.
    std::ofstream(file(), std::ios::trunc) << "not a database, only some text long enough to be read as one";
    EmbeddedBoards fresh(file());
    EXPECT_TRUE(fs::exists(file() + ".damaged-1"));
    EXPECT_TRUE(fresh.summary()[kStars].empty());
    EXPECT_TRUE(fresh.reportScore(2, kStars).take()) << "the new file works";
}

// No fake is set, so this runs against the service Social provides by itself. Stars are reported
// before kills, and with nothing stored both scores are 0.
TEST_F(Boards, AFirstStartSignsInAndReportsZeroToBothBoards) {
    world.engine->createObject("Managers")->addComponent<LeaderboardGG>();
    world.frames(3);
    auto reports = events.of("boardReport");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["board"], kStars);
    EXPECT_EQ(reports[1]["board"], kKills);
    for (auto& r : reports) EXPECT_EQ(r["score"], 0);
    EXPECT_EQ(events.of("boardProbe").at(0)["connected"], true);
}

TEST_F(Boards, TheGGButtonReportsOnlyWhenSignedInTheControllerAlwaysAndOpensTheScreen) {
    FakeBoards& f = fake();
    f.signInWorks = false;
    Store::setInt(keys::TOTALSTAR, 6);
    Store::setInt(keys::BESTKILL, 9);
    auto* gg = world.engine->createObject("Managers")->addComponent<LeaderboardGG>();
    // The screen has to exist before the controller is asked to show it; the check further down
    // reaches it through BoardScreen::Instance.
    GameObject* screenHost = world.engine->instantiate("leaderboard/board_screen");
    ASSERT_NE(screenHost, nullptr);
    auto* ctl = world.engine->createObject("btnBoards")->addComponent<LeaderboardController>();
    world.frames(3);
    // Two sign-ins but only two reports: the controller sent one for each board after its failed
    // attempt, the other component none.
    EXPECT_EQ(f.signIns, 2);  // each component tried
    EXPECT_EQ(f.reports.size(), 2u) << "the controller reports after any sign-in result";
    // Emptied before each press, so that the counts below belong to that press alone.
    f.reports.clear();

    gg->OnShowLeaderBoard();
    world.frames(1);
    EXPECT_TRUE(f.reports.empty()) << "signed out: the GG button does nothing";

    ctl->showLeaderBoardsUI();
    world.frames(1);
    ASSERT_EQ(f.reports.size(), 2u);
    EXPECT_EQ(f.reports[0], (std::pair<std::string, std::int64_t>{kStars, 6}));
    EXPECT_EQ(f.reports[1], (std::pair<std::string, std::int64_t>{kKills, 9}));
    EXPECT_TRUE(BoardScreen::Instance->isOpen());

    // The flag alone changes nothing until LogIn() asks again. Whatever that sign-in reports is
    // cleared before the button is pressed.
    f.signInWorks = true;
    gg->LogIn();
    world.frames(1);
    f.reports.clear();
    gg->OnShowLeaderBoard();
    world.frames(1);
    EXPECT_EQ(f.reports.size(), 2u);
}

// The probe asks the configured service only: it answers in time, too late, or not at all.
TEST_F(Boards, TheProbeAsksTheConfiguredServiceWithinItsTimeOut) {
    std::mutex m;  // the server answers on its own thread
    std::vector<std::string> asked;
    // Set by the test between cases and read on the server's thread, hence atomic.
    std::atomic<double> delay{0};
    LoopbackServer server([&](const LoopbackRequest& r) {
        std::lock_guard<std::mutex> lock(m);
        // Recorded before the delayed reply goes out, so a request that is answered too late is
        // still checked at the end.
        asked.push_back(r.target);
        return LoopbackReply{200, "[]", {}, delay.load()};
    });
    ASSERT_TRUE(server.running());
    // Against a time-out of 0.5 s, a reply after 0 s is in time and one after 2.0 s is too late;
    // at the third address nothing listens at all.
    struct Case {
        std::string address;
        double delay;
        bool connected;
    } cases[] = {{server.address(), 0, true}, {server.address(), 2.0, false}, {"http://127.0.0.1:1", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " " + std::to_string(c.delay));
        FakeBoards& f = fake();
        f.address = c.address;
        delay = c.delay;
        events.events.clear();
        GameObject* host = world.engine->createObject("Managers");
        auto* gg = host->addComponent<LeaderboardGG>();
        // Set before the first frame runs, so the probe starts with the short limit.
        gg->probeTimeout = 0.5f;
        // The server answers in real time, so every round sleeps as well: 400 rounds of 5 ms give
        // the probe at least 2 s, well past its limit.
        for (int i = 0; i < 400 && events.of("boardProbe").empty(); ++i) {
            world.frames(1);
            usleep(5000);
        }
        ASSERT_EQ(events.of("boardProbe").size(), 1u);
        EXPECT_EQ(events.of("boardProbe")[0]["connected"], c.connected);
        // Sign-in waits for the probe's result and is not tried at all when the service could not
        // be reached.
        EXPECT_EQ(f.signIns, c.connected ? 1 : 0);
        // The host goes, with a frame to carry that out, before the next case replaces the service
        // its component was using.
        world.engine->destroy(host);
        world.frames(1);
    }
    std::lock_guard<std::mutex> lock(m);
    ASSERT_FALSE(asked.empty());
    // The whole request target is compared: the probe reads just one row of the star board.
    for (auto& a : asked) EXPECT_EQ(a, "/v1/boards/" + kStars + "/top?n=1");
}

TEST_F(Boards, TheBoardScreenShowsRankNameAndScoreWithTheOwnRowMarked) {
    BoardService& service = Social::boards();
    service.authenticate().take();
    service.reportScore(7, kStars).take();
    GameObject* host = world.engine->instantiate("leaderboard/board_screen");
    world.frames(1);
    BoardScreen* screen = BoardScreen::Instance.get();
    ASSERT_NE(screen, nullptr);
    screen->open();
    world.frames(2);
    GameObject* row = host->find("Panel/Card/Stars/Row1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->find("Rank")->getComponent<Text>()->text, "#1");
    EXPECT_EQ(row->find("Score")->getComponent<Text>()->text, "7");
    auto* column = host->find("Panel/Card/Stars")->getComponent<BoardColumn>();
    std::string name = row->find("Name")->getComponent<Text>()->text;
    // The mark is looked for inside the name, since the label holds the player's name as well.
    EXPECT_NE(name.find(column->ownMark), std::string::npos);
    EXPECT_FALSE(host->find("Panel/Card/Stars/Empty")->activeSelf());
    // Nothing was reported to the kills board yet, so its column shows the note for an empty board
    // while the stars column hides its own.
    EXPECT_TRUE(host->find("Panel/Card/Kills/Empty")->activeSelf());
    // A report while it shows appears at once.
    service.reportScore(3, kKills).take();
    // The screen stays open throughout; the new row has to be built without closing and opening it
    // again.
    world.frames(2);
    ASSERT_NE(host->find("Panel/Card/Kills/Row1"), nullptr);
    EXPECT_EQ(host->find("Panel/Card/Kills/Row1/Score")->getComponent<Text>()->text, "3");
    EXPECT_EQ(column->shownRows(), 1);
}

}  // namespace brunthe::test
