// Whole flows through the headless runner as a player meets them: the first
// start, the daily gift, the way into level 1, a won match and the way back to
// the level list; buying a mode with and without the coins for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "HeadlessRun.h"
#include "Store.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

bool visibleScreen(const RunResult& r, const std::string& name) {
    bool on = false;
    for (auto& e : r.of("screen"))
        if (e["name"] == name) on = e["visible"].get<bool>();
    return on;
}

// The presses of the first start; the end screen's way to the level list is
// pressed every second from the fight on, so a win found at any time takes it.
std::string campaignScript() {
    std::string s = R"([{"t": 1.2, "click": "Canvas/Daily/winDaily/Card/Days/Day1"},
        {"t": 3.2, "press": "StartManager.one_player"},
        {"t": 3.8, "press": "StartManager.activeSelectMode"},
        {"t": 4.4, "press": "ButtonMode.OnClickButton"},
        {"t": 5.0, "click": "Canvas/GUISelect/LevelView/Grid/btnLevel1"},
        {"t": 7.0, "press": "TutorialManager.clickDone"},
        {"t": 7.6, "press": "SkipMission"})";
    for (int t = 12; t <= 80; ++t) s += ", {\"t\": " + std::to_string(t) + ", \"press\": \"GUIManager.click_ToLevels\"}";
    return s + "]";
}

TEST(TitleRuns, FirstStartDailyGiftLevelOneWonAndBackToTheLevelList) {
    // The fight is the autoplay driver's; a seed whose fight it wins is searched.
    for (int seed : {6, 2, 4, 5, 1, 3, 7, 8, 9, 10}) {
        RunnerRuns runs("campaign-" + std::to_string(seed));
        RunResult r = runs.run("--seconds 82 --autoplay --date 2025-03-14 --seed " + std::to_string(seed),
                               campaignScript());
        ASSERT_EQ(r.code, 0) << r.output;
        if (r.storeInt("Classic1") == 4) continue;  // lost: another seed
        SCOPED_TRACE(seed);

        // The boot: the title scene, the first-run table, the daily panel on day 1.
        auto scenes = r.of("scene");
        ASSERT_EQ(scenes.size(), 3u);
        EXPECT_EQ(scenes[0]["name"], "Title");
        EXPECT_EQ(scenes[1]["name"], "Classic_1");
        EXPECT_EQ(scenes[2]["name"], "Title");
        EXPECT_EQ(r.summary["boot"]["firstTimePlayGame"], true);
        for (auto [key, value] : {std::pair{"FirstTimePlayGame", 1}, {"MUSIC", 1}, {"SOUND", 1}, {"VIBRATION", 0},
                                  {"BOOSTER_HEALTH", 1}, {"BOOSTER_STRENGH", 1}, {"BOOSTER_KILL", 1},
                                  {"DAYLATE", 14}, {"MONTHLATE", 3}, {"DAYCOUNT", 1}, {"Classicunlocked", 1},
                                  {"WATCHADNUM", 5}})
            EXPECT_EQ(r.storeInt(key), value) << key;
        EXPECT_FLOAT_EQ(r.summary["store"]["GAMESPEED"]["value"].get<float>(), 0.6f);
        auto daily = r.of("daily");
        ASSERT_EQ(daily.size(), 2u);  // one per title start
        EXPECT_EQ(daily[0]["dayCount"], 1);
        EXPECT_EQ(daily[0]["open"], true);
        EXPECT_EQ(daily[1]["open"], false);  // collected today
        ASSERT_EQ(r.of("dailyCollect").size(), 1u);
        EXPECT_EQ(r.storeInt("DAY 1"), 1);

        // Won, back on the title scene with the level list open directly.
        int stars = r.storeInt("Classic1");
        EXPECT_GE(stars, 1);
        EXPECT_LE(stars, 3);
        EXPECT_EQ(r.storeInt("Classic2"), 4);
        EXPECT_EQ(r.storeInt("ToLevel"), 0);
        EXPECT_TRUE(visibleScreen(r, "levels"));
        EXPECT_FALSE(visibleScreen(r, "title"));
        bool titleAfterReturn = false;
        double back = scenes[2]["t"].get<double>();
        for (auto& e : r.of("screen"))
            if (e["t"].get<double>() >= back && e["name"] == "title" && e["visible"] == true) titleAfterReturn = true;
        EXPECT_FALSE(titleAfterReturn);
        EXPECT_EQ(r.storeInt("TOTALSTAR"), stars);
        EXPECT_GT(r.storeInt("COIN"), 200);  // 100 to start, 100 from the gift, the match's coins
        bool levelTitle = false;
        for (auto& t : r.summary["ui"]["texts"]) levelTitle = levelTitle || t["path"] == "Canvas/GUISelect/Title";
        EXPECT_TRUE(levelTitle);
        return;
    }
    FAIL() << "the autoplay driver won level 1 with none of the seeds";
}

TEST(TitleRuns, BuyingWarriorTakesItsPriceOnlyWhenTheCoinsAreThere) {
    const std::string buy = R"([{"t": 1.2, "click": "Canvas/Daily/winDaily/Card/btnClose"},
        {"t": 1.5, "press": "StartManager.one_player"},
        {"t": 2.0, "press": "StartManager.activeSelectMode"},
        {"t": 2.5, "click": "Canvas/GUISelectMode/btnNext"},
        {"t": 3.5, "click": "Canvas/GUISelectMode/ModeView/Pages/Warrior/btnUnlock"}])";

    RunnerRuns poor("buy-poor");
    RunResult r = poor.run("--seconds 5 --date 2025-03-14", buy);
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(r.of("modeBuy").size(), 1u);
    EXPECT_EQ(r.of("modeBuy")[0]["bought"], false);
    EXPECT_EQ(r.storeInt("COIN"), 100);
    EXPECT_EQ(r.storeInt("Warrior1"), 0);
    EXPECT_EQ(r.storeInt("Warriorunlocked"), 0);

    // The showcase switch's first run brings 99999 coins; on the next start
    // without it, Warrior is still locked and for sale.
    RunnerRuns rich("buy-rich");
    RunResult first = rich.run("--frames 3 --sucai --date 2025-03-14");
    ASSERT_EQ(first.storeInt("COIN"), 99999);
    r = rich.run("--seconds 5 --date 2025-03-14", buy);
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(r.of("modeBuy").size(), 1u);
    EXPECT_EQ(r.of("modeBuy")[0]["bought"], true);
    EXPECT_EQ(r.storeInt("COIN"), 99999 - 3000);
    EXPECT_EQ(r.storeInt("Warrior1"), 4);
    EXPECT_EQ(r.storeInt("Warriorunlocked"), 1);
    RunResult after = rich.run("--frames 3 --date 2025-03-14");  // stored: still there on the next start
    EXPECT_EQ(after.storeInt("Warriorunlocked"), 1);
    EXPECT_EQ(after.storeInt("COIN"), 99999 - 3000);
}

TEST(TitleRuns, TheSummaryShowsTheTitleTextOfTheChannel) {
    for (auto [flag, title] : {std::pair{"", "Brunthe"}, {"--channel oppo", "Velkor"}}) {
        RunnerRuns runs(std::string("channel") + (title[0] == 'V' ? "-oppo" : ""));
        RunResult r = runs.run(std::string("--frames 2 ") + flag);
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(r.summary["scene"], "Title");
        EXPECT_EQ(r.summary["boot"]["titleText"], title);
        bool shown = false;
        for (auto& t : r.summary["ui"]["texts"]) shown = shown || t["text"] == title;
        EXPECT_TRUE(shown) << title;
    }
}

}  // namespace

namespace {

TEST(TitleRuns, AYesOnTheExitPanelEndsTheRun) {
    RunnerRuns runs("quit");
    RunResult r = runs.run("--seconds 10", R"([{"t": 1.2, "press": "DailyManager.clickBackDaily"},
        {"t": 1.5, "key": "escape"}, {"t": 2.0, "press": "Exit.OnYes"}])");
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(r.of("quit").size(), 1u);
    EXPECT_NEAR(r.summary["realTime"].get<double>(), 2.0, 0.02);
    EXPECT_EQ(r.storeInt("FirstTimePlayGame"), 1);  // progress written before the exit stays
}

// The simulated server of --online-sim: a made room is joined and versus
// loads; a join to a room that is not there says so; a bad outcome is refused.
TEST(TitleRuns, AnOnlineRoomOnTheSimulatedServerLoadsVersusOnceJoined) {
    RunnerRuns runs("online-sim");
    EXPECT_EQ(runs.run("--frames 1 --online-sim maybe").code, 2);
    const std::string opened = R"([{"t": 1.2, "press": "DailyManager.clickBackDaily"},
        {"t": 1.5, "press": "Multiplayer.clickMultiplayer"}, {"t": 2, "press": "OnlineMenu.clickOnline"})";
    RunResult r = runs.run("--seconds 9 --online-sim joins", opened + R"(, {"t": 2.5, "press": "OnlineMenu.click_create"}])");
    ASSERT_EQ(r.code, 0) << r.output;
    nlohmann::json room = r.screen("online_room", true);
    ASSERT_FALSE(room.is_null());
    auto scenes = r.of("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["name"], "2 Player");
    // Answered after 1 s, joined 3 s later, loaded 1 s after that.
    EXPECT_NEAR(scenes[1]["t"].get<double>() - room["t"].get<double>(), 5, 0.1);

    std::string join = opened + R"(, {"t": 2.5, "press": "OnlineMenu.click_join"})";
    for (int i = 0; i < 6; ++i) join += R"(, {"t": 3, "press": "OnlineMenu.typeLetter", "nth": )" + std::to_string(i) + "}";
    RunResult failed = runs.run("--seconds 6 --online-sim no_room", join + R"(, {"t": 3.5, "press": "OnlineMenu.submitCode"}])");
    ASSERT_EQ(failed.code, 0) << failed.output;
    EXPECT_EQ(failed.of("scene").size(), 1u);
    bool said = false;
    for (auto& t : failed.summary["ui"]["texts"]) said = said || t["text"] == "没有这个房间码";
    EXPECT_TRUE(said);
}

TEST(TitleRuns, SizeSetsTheScreenshotsAndABadSizeIsRefused) {
    RunnerRuns runs("size");
    EXPECT_EQ(runs.run("--frames 1 --size 10x10").code, 2);
    EXPECT_EQ(runs.run("--frames 1 --size wide").code, 2);
    TempFolder folder("menus-size-shots");
    const std::string shots = folder.string();
    RunResult r = runs.run("--frames 1 --size 1560x720 --screenshots " + shots + " --every 1");
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream png(shots + "/frame_000001.png", std::ios::binary);
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char*>(head), sizeof head);
    int w = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    int h = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
    EXPECT_EQ(w, 1560);
    EXPECT_EQ(h, 720);
}

}  // namespace

namespace {

// A later start of the game with the last level of Classic as the continue
// record: One player, Continue, the kill-all booster from stock, and the next
// action. The win ends the mode as a level button's way in would.
TEST(TitleRuns, ContinueIntoTheLastLevelOfAModeAndWinOpensTheNextMode) {
    RunnerRuns runs("continue-last");
    ASSERT_EQ(runs.run("--frames 3 --date 2025-03-14").code, 0);
    Store::open(runs.dataDir().string());
    Store::setString("MODE_CONTINUE", "Classic");
    Store::setInt("LEVEL_CONTINUE", 10);
    Store::setInt("Classic10", 4);
    Store::setInt("NEVERSHOWAGAIN", 1);
    Store::save();
    Store::close();
    RunResult r = runs.run("--seconds 14 --date 2025-03-14", R"([
        {"t": 0.5, "press": "DailyManager.clickBackDaily"},
        {"t": 1.0, "press": "StartManager.one_player"},
        {"t": 1.6, "press": "ContinueScript.OnClickContinue"},
        {"t": 3.0, "press": "SkipMission"},
        {"t": 8.0, "press": "GUIScreenSpace.clickPause"},
        {"t": 8.5, "click": "GUIManager/GUI_/panelPause/Card/Boosters/btkill"},
        {"t": 11.5, "press": "GUIManager.click_NextLevel"}])");
    ASSERT_EQ(r.code, 0) << r.output;
    auto scenes = r.of("scene");
    ASSERT_EQ(scenes.size(), 3u) << r.output;
    EXPECT_EQ(scenes[1]["name"], "Classic_10");
    EXPECT_EQ(scenes[2]["name"], "Warrior_1");
    std::vector<std::string> banners;
    for (auto& e : r.of("banner")) banners.push_back(e.value("text", ""));
    EXPECT_EQ(banners, std::vector<std::string>{"Classic\nCompleted!"});
    EXPECT_EQ(r.storeInt("Warriorunlocked"), 1);
    EXPECT_EQ(r.storeInt("Warrior1"), 4);
    EXPECT_FALSE(r.hasKey("Classic11"));
    bool bonus = false;
    for (auto& e : r.of("coins")) bonus = bonus || e["delta"] == 50;
    EXPECT_TRUE(bonus);
    EXPECT_EQ(r.summary["RAMMode"]["nameMode"], "Warrior");
}

}  // namespace
