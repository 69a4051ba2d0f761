// The boards through the headless runner: after a won level and an endless
// record the board screen shows the total stars and the best kills, the
// summary's "boards" holds them, and a restart of the game keeps them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HeadlessRun.h"
#include "Store.h"

using namespace brunthe::test;

namespace {

nlohmann::json lastScreen(const RunResult& r) {
    auto s = r.of("boardScreen");
    return s.empty() ? nlohmann::json() : s.back()["boards"];
}

bool hasScene(const std::string& name) {
    std::ifstream in(std::filesystem::path(BRUNTHE_SOURCE_CONTENT) / "scenes.json");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all.find("\"" + name + "\"") != std::string::npos;
}

const char* kStars = "brunthe_totalstars";
const char* kKills = "brunthe_best_kills";

}  // namespace

TEST(BoardRuns, AWonLevelAndAnEndlessRecordShowOnTheBoardScreenAndSurviveARestart) {
    RunnerRuns runs("boards");
    // Level 1 won with the kill-all booster, then back to the level list.
    RunResult won = runs.run("--scene Classic_1 --seconds 12 --ads ready", R"([
        {"t": 0.5, "press": "TutorialManager.clickDone"}, {"t": 1.0, "press": "SkipMission"},
        {"t": 6.0, "press": "GUIScreenSpace.clickPause"}, {"t": 6.5, "click": "GUIManager/GUI_/panelPause/Card/Boosters/btkill"},
        {"t": 9.0, "press": "GUIManager.click_ToLevels"}])");
    ASSERT_EQ(won.code, 0) << won.output;
    int stars = won.storeInt("Classic1");
    ASSERT_GE(stars, 1);
    ASSERT_LE(stars, 3);

    // The endless record: an endless run when the build has the scene, else
    // the record such a run leaves in the store.
    int best = 0;
    if (hasScene("EndlessMode")) {
        // The first way of playing that ends the run with kills counted.
        for (const char* axes : {R"({"Horizontal": -0.3})", R"({"Horizontal": 0.3})", "{}"}) {
            RunResult endless = runs.run("--scene EndlessMode --seconds 90 --ads notready",
                                         std::string(R"([{"t": 1.0, "axes": )") + axes + "}]");
            ASSERT_EQ(endless.code, 0) << endless.output;
            best = endless.storeInt("BESTKILL");
            if (best > 0) break;
        }
        ASSERT_GT(best, 0) << "one of the ways of playing the endless match ends with kills";
    } else {
        brunthe::Store::open(runs.dataDir().string());
        brunthe::Store::setInt("BESTKILL", 7);
        brunthe::Store::save();
        brunthe::Store::close();
        best = 7;
    }

    // The title scene reports both and its board button shows them.
    RunResult title = runs.run("--seconds 4 --date 2025-03-14", R"([
        {"t": 0.5, "press": "DailyManager.clickBackDaily"}, {"t": 2, "press": "LeaderboardController.showLeaderBoardsUI"}])");
    ASSERT_EQ(title.code, 0) << title.output;
    EXPECT_EQ(title.storeInt("TOTALSTAR"), stars);
    nlohmann::json shown = lastScreen(title);
    ASSERT_EQ(shown[kStars].size(), 1u);
    EXPECT_EQ(shown[kStars][0]["score"], stars);
    EXPECT_EQ(shown[kStars][0]["own"], true);
    EXPECT_EQ(shown[kStars][0]["rank"], 1);
    EXPECT_EQ(shown[kKills][0]["score"], best);
    EXPECT_EQ(title.summary["boards"][kStars][0]["score"], stars);
    EXPECT_EQ(title.summary["boards"][kKills][0]["score"], best);

    // A restart: the boards come from their file before anything is reported.
    RunResult again = runs.run("--seconds 2 --date 2025-03-14", R"([{"t": 0.5, "press": "DailyManager.clickBackDaily"},
        {"t": 1, "press": "LeaderboardController.showLeaderBoardsUI"}])");
    ASSERT_EQ(again.code, 0) << again.output;
    EXPECT_EQ(lastScreen(again)[kStars][0]["score"], stars);
    EXPECT_EQ(lastScreen(again)[kKills][0]["score"], best);
    EXPECT_EQ(again.summary["boards"][kKills][0]["player"], title.summary["boards"][kKills][0]["player"]);
    EXPECT_TRUE(std::filesystem::exists(runs.dataDir() / "boards.db"));
}
