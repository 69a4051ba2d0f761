// The whole game on a board server, through the headless runner: a won level
// puts the player on the server's stars board, a second data folder (a second
// player) sees both rows, the board screen falls back to the device's boards
// with the notice while Redis is down, and the game's writes reach the server
// again once Redis is back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../menus/RunnerRuns.h"
#include "BoardClient.h"
#include "BoardStack.h"
#include "OnlineBoards.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

constexpr const char* kStars = "brunthe_totalstars";

// Level 1 won with the kill-all booster, then back to the level list (the
// title scene, whose leaderboard components report the stars).
const char* kWinClassic1 = R"([
    {"t": 0.5, "press": "TutorialManager.clickDone"}, {"t": 1.0, "press": "SkipMission"},
    {"t": 6.0, "press": "GUIScreenSpace.clickPause"}, {"t": 6.5, "click": "GUIManager/GUI_/panelPause/Card/Boosters/btkill"},
    {"t": 9.0, "press": "GUIManager.click_ToLevels"}])";

// The title on a day whose gift is taken, then its board button.
const char* kOpenBoards = R"([{"t": 0.5, "press": "DailyManager.clickBackDaily"},
    {"t": 2, "press": "LeaderboardController.showLeaderBoardsUI"}])";

nlohmann::json lastScreen(const RunResult& r) {
    auto s = r.of("boardScreen");
    return s.empty() ? nlohmann::json::object() : s.back();
}

// "name:score:own" for each row of a board on the last board screen.
std::string shown(const RunResult& r, const char* board) {
    std::string out;
    const nlohmann::json screen = lastScreen(r);
    for (auto& row : screen["boards"][board])
        out += (out.empty() ? "" : " ") + row["name"].get<std::string>() + ":" + std::to_string(row["score"].get<int>()) +
               (row["own"].get<bool>() ? ":own" : "");
    return out;
}

std::string onServer(const std::string& url, const char* board) {
    BoardClient client(url, 3);
    auto top = client.top(board, 10);
    if (!top.ok()) return "unavailable";
    std::string out;
    for (auto& row : top.value) out += (out.empty() ? "" : " ") + row.name + ":" + std::to_string(row.score);
    return out;
}

bool uiSays(const RunResult& r, const std::string& text) {
    for (auto& t : r.summary["ui"]["texts"])
        if (t["text"] == text) return true;
    return false;
}

}  // namespace

TEST(GameRuns, AWonLevelReachesTheServerAndTheBoardScreenFollowsRedisDownAndBack) {
    auto stack = std::make_unique<boardstack::BoardStack>();
    ASSERT_TRUE(stack->ready()) << "redis-server or brunthe-boards did not start";
    const std::string boards = " --boards " + stack->url();
    RunnerRuns ann("boards-ann"), bob("boards-bob");

    // Ann wins level 1: her stars are on the server under her device's name.
    RunResult won = ann.run("--scene Classic_1 --seconds 12 --ads ready" + boards, kWinClassic1);
    ASSERT_EQ(won.code, 0) << won.output;
    const int stars = won.storeInt("Classic1");  // 1..3 stars once won (4: open, not won yet)
    ASSERT_GE(stars, 1);
    ASSERT_LE(stars, 3);
    ASSERT_FALSE(won.of("banner").empty());
    EXPECT_EQ(won.of("banner")[0]["text"], "WIN!");
    ASSERT_FALSE(won.of("boardProbe").empty());
    EXPECT_EQ(won.of("boardProbe")[0]["connected"], true);
    ASSERT_EQ(won.summary["boards"][kStars].size(), 1u) << won.summary["boards"];
    const std::string annName = won.summary["boards"][kStars][0]["player"];
    EXPECT_EQ(onServer(stack->url(), kStars), annName + ":" + std::to_string(stars));

    // Bob, another data folder, opens the boards: both rows, his own marked.
    RunResult bobs = bob.run("--seconds 4 --date 2025-03-14" + boards, kOpenBoards);
    ASSERT_EQ(bobs.code, 0) << bobs.output;
    ASSERT_EQ(bobs.summary["boards"][kStars].size(), 2u) << bobs.summary["boards"];
    const std::string bobName = bobs.summary["boards"][kStars][1]["player"];
    EXPECT_NE(bobName, annName);
    EXPECT_EQ(shown(bobs, kStars), annName + ":" + std::to_string(stars) + " " + bobName + ":0:own");
    EXPECT_EQ(lastScreen(bobs)["fallback"], false);
    EXPECT_EQ(lastScreen(bobs)["notice"], "在线排行榜  Online boards");

    // Redis stops: Ann's board screen shows her device's boards and says why.
    stack->stopRedis();
    RunResult down = ann.run("--seconds 4 --date 2025-03-14" + boards, kOpenBoards);
    ASSERT_EQ(down.code, 0) << down.output;
    EXPECT_EQ(down.of("boardProbe").at(0)["connected"], false);
    EXPECT_EQ(lastScreen(down)["fallback"], true);
    EXPECT_EQ(lastScreen(down)["notice"], OnlineBoards::offlineNotice());
    EXPECT_TRUE(uiSays(down, OnlineBoards::offlineNotice())) << down.summary["ui"];
    EXPECT_EQ(shown(down, kStars), annName + ":" + std::to_string(stars) + ":own") << "the same name on both";
    EXPECT_EQ(onServer(stack->url(), kStars), "unavailable");

    // Redis back: Bob wins level 1 too, and his stars reach the server.
    ASSERT_TRUE(stack->startRedisAgain());
    RunResult bobWon = bob.run("--scene Classic_1 --seconds 12 --ads ready" + boards, kWinClassic1);
    ASSERT_EQ(bobWon.code, 0) << bobWon.output;
    const int bobStars = bobWon.storeInt("Classic1");
    ASSERT_GE(bobStars, 1);
    ASSERT_LE(bobStars, 3);
    BoardClient client(stack->url(), 3);
    auto top = client.top(kStars, 10);
    ASSERT_TRUE(top.ok()) << top.message;
    ASSERT_EQ(top.value.size(), 2u);
    for (auto& row : top.value) EXPECT_EQ(row.score, row.name == bobName ? bobStars : stars) << row.name;

    RunResult annAgain = ann.run("--seconds 4 --date 2025-03-14" + boards, kOpenBoards);
    ASSERT_EQ(annAgain.code, 0) << annAgain.output;
    EXPECT_EQ(lastScreen(annAgain)["fallback"], false);
    EXPECT_EQ(lastScreen(annAgain)["boards"][kStars].size(), 2u) << shown(annAgain, kStars);
}
