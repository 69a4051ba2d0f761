// The offers as a player meets them through the headless runner: with every
// video ready the coin video pays five times a day and no more, the shop's
// kill-all video adds a booster, a won level's coins are doubled, a lost match
// is revived, and an out-of-stock booster is taken through a video in the
// pause panel; with no video ready none of their buttons shows.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>

#include "HeadlessRun.h"

using namespace brunthe::test;

namespace {

std::set<std::string> shownMethods(const RunResult& r) {
    std::set<std::string> out;
    for (auto& b : r.summary["ui"]["buttons"])
        for (auto& m : b["methods"]) out.insert(m.get<std::string>());
    return out;
}

std::vector<nlohmann::json> offers(const RunResult& r, const std::string& offer) {
    std::vector<nlohmann::json> out;
    for (auto& e : r.of("offer"))
        if (e["offer"] == offer) out.push_back(e);
    return out;
}

int resultsOf(const RunResult& r, const std::string& position, const std::string& result) {
    int n = 0;
    for (auto& e : r.of("adResult")) n += e["position"] == position && e["result"] == result;
    return n;
}

// Level 1 from its own scene: the tutorial answered, the fight started, then `rest`.
std::string levelScript(const std::string& rest) {
    return R"([{"t": 0.5, "press": "TutorialManager.clickDone"}, {"t": 1.0, "press": "SkipMission"})" + rest + "]";
}

// A way of playing badly that loses, and when the lose screen shows: holding
// the stick one way in level 1, or standing still against more enemies.
struct Loss {
    std::string scene, start;  // the scene, the script's opening actions
    double endAt = -1;         // real seconds at which the revive offer shows
};

Loss findLoss(RunnerRuns& runs, const std::string& flags) {
    struct Way {
        const char* scene;
        const char* axes;
    } ways[] = {{"Classic_1", R"({"Horizontal": 0.3})"}, {"Classic_2", "{}"}, {"Classic_3", "{}"}, {"Classic_1", "{}"}};
    for (const Way& w : ways) {
        Loss l{w.scene, std::string(R"([{"t": 0.5, "press": "TutorialManager.clickDone"}, {"t": 1.0, "press": "SkipMission"},
            {"t": 5.0, "axes": )") + w.axes + "}"};
        RunResult r = runs.run("--scene " + l.scene + " --seconds 60 " + flags, l.start + "]");
        for (auto& e : r.of("screen"))
            if (e["name"] == "end" && e["visible"] == true && r.of("death").size() > 0 && r.of("death")[0]["fighter"] == "Player") {
                l.endAt = e["t"].get<double>();
                return l;
            }
    }
    return {};
}

std::string at(double t, const std::string& what) {
    return ", {\"t\": " + std::to_string(t) + ", " + what + "}";
}

// The pause panel's kill-all slot, used from stock: every enemy falls.
const char* kKillFromStock = R"(, {"t": 6.0, "press": "GUIScreenSpace.clickPause"},
    {"t": 6.5, "click": "GUIManager/GUI_/panelPause/Card/Boosters/btkill"})";

}  // namespace

TEST(OfferRuns, TheCoinVideoPaysFiveTimesADayAndTheShopVideoAddsAKillAllBooster) {
    RunnerRuns runs("offers-title");
    std::string script = R"([{"t": 0.5, "press": "DailyManager.clickBackDaily"})";
    for (int i = 0; i < 6; ++i) script += ", {\"t\": " + std::to_string(2 + 3 * i) + ", \"press\": \"ADGetCoin.OnWatchAD\"}";
    script += R"(, {"t": 21, "press": "StartManager.click_Boosters"}, {"t": 22, "press": "BoosterAD.OnClickAD"}])";
    RunResult r = runs.run("--seconds 26 --date 2025-03-14 --ads ready", script);
    ASSERT_EQ(r.code, 0) << r.output;
    auto coin = offers(r, "coinVideo");
    ASSERT_EQ(coin.size(), 5u);  // the sixth press finds the button covered
    for (auto& e : coin) EXPECT_EQ(e["result"], "Success");
    EXPECT_EQ(coin.back()["left"], 0);
    EXPECT_EQ(r.storeInt("WATCHADNUM"), 0);
    EXPECT_EQ(r.storeInt("COIN"), 100 + 5 * 500);
    auto shop = offers(r, "boosterVideo");
    ASSERT_EQ(shop.size(), 1u);
    EXPECT_EQ(shop[0]["result"], "Success");
    EXPECT_EQ(r.storeInt("BOOSTER_KILL"), 2);
    EXPECT_FALSE(shownMethods(r).count("ADGetCoin.OnWatchAD"));
}

TEST(OfferRuns, AWonLevelsCoinsDoubleALostMatchRevivesAndAnEmptySlotTakesAVideoBooster) {
    RunnerRuns runs("offers-level");
    // Won with the kill-all from stock, then the double-coins video.
    RunResult won = runs.run("--scene Classic_1 --seconds 14 --ads ready",
                             levelScript(std::string(kKillFromStock) + R"(, {"t": 10, "press": "OpenAD.OnOpenAD"})"));
    ASSERT_EQ(won.code, 0) << won.output;
    ASSERT_EQ(won.of("mission").size(), 1u);
    int num = won.of("mission")[0]["num"].get<int>();
    auto dbl = offers(won, "doubleCoins");
    ASSERT_EQ(dbl.size(), 1u);
    EXPECT_EQ(dbl[0]["result"], "Success");
    EXPECT_EQ(dbl[0]["coins"], num * 50);
    EXPECT_EQ(won.storeInt("BOOSTER_KILL"), 0);
    EXPECT_FALSE(shownMethods(won).count("OpenAD.OnOpenAD"));  // one press

    // Lost, revived by the revive video; then the kill-all slot, out of stock
    // now, is taken at once and its video plays on the end screen.
    Loss loss = findLoss(runs, "--ads ready");
    ASSERT_GT(loss.endAt, 0) << "one of the ways of playing loses";
    double t = loss.endAt;
    RunResult lost = runs.run("--scene " + loss.scene + " --seconds " + std::to_string(t + 12) + " --ads ready",
                              loss.start + at(t + 0.5, R"("press": "Control.OnWatchResur")") +
                                  at(t + 4, R"("press": "GUIScreenSpace.clickPause")") +
                                  at(t + 5, R"("press": "IsShowAD.OnClickWatch_KillAll")") + "]");
    ASSERT_EQ(lost.code, 0) << lost.output;
    ASSERT_GE(lost.of("death").size(), 1u);
    EXPECT_EQ(resultsOf(lost, "level_fail_mfzs", "Success"), 1);
    auto taken = offers(lost, "matchBooster");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]["booster"], "killAll");
    ASSERT_EQ(lost.of("mission").size(), 2u);  // judged at the loss and at the win
    EXPECT_EQ(lost.of("mission")[1]["b"], false);  // a booster was used
    // The win's end screen plays the booster's video in place of its advert.
    bool videoOnEndScreen = false;
    for (auto& e : lost.of("phone")) videoOnEndScreen = videoOnEndScreen || (e["method"] == "openAd" && e["args"][0] == "dj_mfzs");
    EXPECT_TRUE(videoOnEndScreen);
    EXPECT_EQ(lost.storeInt("BOOSTER_KILL"), 0);  // taken through the video, not from stock
}

TEST(OfferRuns, WithNoVideoReadyNoneOfTheOfferButtonsShows) {
    RunnerRuns runs("offers-notready");
    RunResult title = runs.run("--seconds 5 --date 2025-03-14 --ads notready",
                               R"([{"t": 0.5, "press": "DailyManager.clickBackDaily"}, {"t": 3, "press": "StartManager.click_Boosters"}])");
    ASSERT_EQ(title.code, 0) << title.output;
    auto t = shownMethods(title);
    EXPECT_FALSE(t.count("ADGetCoin.OnWatchAD"));
    EXPECT_FALSE(t.count("BoosterAD.OnClickAD"));
    EXPECT_TRUE(t.count("Item_Booster.OnClickBuy"));  // the kill-all row sells for coins

    RunResult won = runs.run("--scene Classic_1 --seconds 10 --ads notready", levelScript(kKillFromStock));
    ASSERT_EQ(won.code, 0) << won.output;
    ASSERT_EQ(won.of("mission").size(), 1u);
    EXPECT_FALSE(shownMethods(won).count("OpenAD.OnOpenAD"));

    // Lost: no revive offer; the pause panel's empty kill-all slot offers no video.
    Loss loss = findLoss(runs, "--ads notready");
    ASSERT_GT(loss.endAt, 0) << "one of the ways of playing loses";
    RunResult lost = runs.run("--scene " + loss.scene + " --seconds " + std::to_string(loss.endAt + 1) + " --ads notready",
                              loss.start + "]");
    ASSERT_EQ(lost.code, 0) << lost.output;
    ASSERT_GE(lost.of("death").size(), 1u);
    auto l = shownMethods(lost);
    EXPECT_FALSE(l.count("Control.OnWatchResur"));
    EXPECT_FALSE(l.count("GUIManager.showVideoAd"));
    EXPECT_TRUE(l.count("GUIManager.click_Restart"));

    RunResult paused = runs.run("--scene Classic_1 --seconds 8 --ads notready",
                                levelScript(R"(, {"t": 6.0, "press": "GUIScreenSpace.clickPause"})"));
    ASSERT_EQ(paused.code, 0) << paused.output;
    EXPECT_EQ(paused.storeInt("BOOSTER_KILL"), 0);
    for (auto& m : shownMethods(paused)) EXPECT_EQ(m.rfind("IsShowAD.", 0), std::string::npos) << m;
}

// The endless match's revive button asks for a video and revives on Success;
// with no video ready it does not show; a video that fails revives nobody and
// gives the end card back, its button ready for another try. (Runs when the
// build has the scene.)
TEST(OfferRuns, TheEndlessReviveButtonRevivesThroughAVideoAndHidesWithoutOne) {
    std::ifstream list("content/scenes.json");
    std::string scenes((std::istreambuf_iterator<char>(list)), {});
    if (scenes.find("\"EndlessMode\"") == std::string::npos) GTEST_SKIP() << "no endless scene in this build";
    struct Case {
        const char* name;
        std::string ads;
    };
    for (const Case& c : {Case{"ready", "--ads ready"}, Case{"notready", "--ads notready"},
                          Case{"fails", "--ads ready --ad level_fail_mfzs=fail"}}) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // The first start of a data folder writes the first-run keys and plays
        // differently from later ones: the probe and the run both come after it.
        RunnerRuns runs(std::string("offers-endless-") + c.name);
        ASSERT_EQ(runs.run("--scene EndlessMode --frames 1").code, 0);
        double endAt = -1;
        std::string start;
        for (const char* axes : {R"({"Horizontal": -0.3})", R"({"Horizontal": 0.3})", "{}"}) {
            start = std::string(R"([{"t": 1.0, "axes": )") + axes + "}";
            RunResult probe = runs.run("--scene EndlessMode --seconds 90 " + c.ads, start + "]");
            for (auto& e : probe.of("screen"))
                if (e["name"] == "end" && e["visible"] == true && endAt < 0) endAt = e["t"].get<double>();
            if (endAt > 0) break;
        }
        ASSERT_GT(endAt, 0) << "one of the ways of playing loses the endless match";
        RunResult r = runs.run("--scene EndlessMode --seconds " + std::to_string(endAt + 4) + " " + c.ads,
                               start + at(endAt + 0.5, R"("press": "GUIManager.showVideoAd")") + "]");
        ASSERT_EQ(r.code, 0) << r.output;
        auto revive = offers(r, "endlessRevive");
        if (name == "ready") {
            ASSERT_EQ(revive.size(), 1u);
            EXPECT_EQ(revive[0]["revived"], true);
            EXPECT_EQ(r.summary["BadLogic"]["lose"], false);
        } else if (name == "notready") {
            EXPECT_TRUE(revive.empty()) << "the button does not show";
            EXPECT_EQ(r.summary["BadLogic"]["lose"], true);
        } else {
            ASSERT_EQ(revive.size(), 1u);
            EXPECT_EQ(revive[0]["revived"], false);
            EXPECT_EQ(r.summary["BadLogic"]["lose"], true);
            EXPECT_TRUE(shownMethods(r).count("GUIManager.showVideoAd")) << "the end card is back";
        }
    }
}

namespace {

bool buttonShown(const RunResult& r, const std::string& path) {
    for (auto& b : r.summary["ui"]["buttons"])
        if (b["path"] == path) return true;
    return false;
}

// The lucky draw is closed on a first start and on a new day alike, and opens
// only when the player taps its cover; then the card opens the draw.
TEST(OfferRuns, TheLuckyDrawOpensOnlyFromItsCover) {
    const std::string cover = "Canvas/GUIStart/Offers/Lucky/Block";
    RunnerRuns runs("offers-lucky");
    RunResult first = runs.run("--frames 3 --date 2025-03-14");
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_FALSE(first.hasKey("WATCHVIDEO"));
    EXPECT_FALSE(first.hasKey("COUNTVIDEO"));
    EXPECT_TRUE(buttonShown(first, cover));

    RunResult next = runs.run("--seconds 2 --date 2025-03-15",
                              R"([{"t": 0.5, "press": "DailyManager.clickBackDaily"},
                                  {"t": 1.5, "press": "WatchVideoGetCoin.OnCLickQua"}])");
    ASSERT_EQ(next.code, 0) << next.output;
    EXPECT_EQ(next.storeInt("WATCHVIDEO"), 0) << "a new day leaves it closed";
    EXPECT_TRUE(buttonShown(next, cover));
    EXPECT_TRUE(next.screen("lucky", true).is_null());

    RunResult open = runs.run("--seconds 5 --date 2025-03-15",
                              R"([{"t": 0.5, "press": "DailyManager.clickBackDaily"},
                                  {"t": 1.5, "click": "Canvas/GUIStart/Offers/Lucky"},
                                  {"t": 2.0, "click": "Canvas/GUIStart/Offers/Lucky"},
                                  {"t": 2.5, "press": "WatchVideoGetCoin.OnFinishVideo"}])");
    ASSERT_EQ(open.code, 0) << open.output;
    EXPECT_EQ(open.storeInt("WATCHVIDEO"), 1);
    EXPECT_FALSE(buttonShown(open, cover));
    EXPECT_FALSE(open.screen("lucky", true).is_null());
    EXPECT_EQ(offers(open, "randomCoins").size(), 1u);
}

std::string textAt(const RunResult& r, const std::string& path) {
    for (auto& t : r.summary["ui"]["texts"])
        if (t["path"] == path) return t["text"];
    return "";
}

// After the third draw of the day the cover says so in the shown language
// alone, and a tap on it opens nothing until the next day.
TEST(OfferRuns, TheThirdDrawSpendsTheDayAndTheCoverSaysSoInOneLanguage) {
    const std::string cover = "Canvas/GUIStart/Offers/Lucky/Block";
    RunnerRuns runs("offers-spent");
    RunResult spent = runs.run("--seconds 10 --date 2025-03-15 --lang zh",
                               R"([{"t": 0.5, "press": "DailyManager.clickBackDaily"},
                                   {"t": 1.5, "click": "Canvas/GUIStart/Offers/Lucky/Block"},
                                   {"t": 2.0, "click": "Canvas/GUIStart/Offers/Lucky"},
                                   {"t": 2.5, "press": "WatchVideoGetCoin.OnFinishVideo"},
                                   {"t": 4.5, "press": "WatchVideoGetCoin.OnFinishVideo"},
                                   {"t": 6.5, "press": "WatchVideoGetCoin.OnFinishVideo"},
                                   {"t": 8.5, "press": "WatchVideoGetCoin.clickBack"},
                                   {"t": 9.0, "click": "Canvas/GUIStart/Offers/Lucky/Block"},
                                   {"t": 9.5, "click": "Canvas/GUIStart/Offers/Lucky"}])");
    ASSERT_EQ(spent.code, 0) << spent.output;
    auto draws = offers(spent, "randomCoins");
    ASSERT_EQ(draws.size(), 5u) << nlohmann::json(draws).dump();
    EXPECT_EQ(draws[2]["draws"], 3);
    EXPECT_EQ(draws[3]["result"], "SpentToday");  // both taps reach the cover
    EXPECT_EQ(draws[4]["result"], "SpentToday");
    EXPECT_EQ(spent.storeInt("WATCHVIDEO"), 0);
    EXPECT_TRUE(buttonShown(spent, cover));
    std::vector<bool> card;
    for (auto& e : spent.of("screen"))
        if (e["name"] == "lucky") card.push_back(e["visible"]);
    EXPECT_EQ(card, (std::vector<bool>{true, false})) << "the card opened once, and not again from the spent cover";

    struct Case {
        const char* lang;
        bool chinese;
    } cases[] = {{"zh", true}, {"en", false}, {"vi", false}};
    std::string english;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        RunResult r = runs.run(std::string("--frames 3 --date 2025-03-15 --lang ") + c.lang);
        std::string text = textAt(r, cover + "/Text");
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text, "ui.tomorrow");
        bool latin = false, han = false;
        for (unsigned char ch : text) {
            latin = latin || std::isalpha(ch);
            han = han || (ch >= 0xE3 && ch <= 0xE9);  // lead bytes of the CJK blocks
        }
        EXPECT_EQ(han, c.chinese) << text;
        EXPECT_EQ(latin, !c.chinese) << text;
        EXPECT_TRUE(buttonShown(r, cover));
        if (std::string(c.lang) == "en") english = text;
    }
    RunResult tomorrow = runs.run("--frames 3 --date 2025-03-16 --lang en");
    EXPECT_NE(textAt(tomorrow, cover + "/Text"), english) << "the next day's cover opens the draw";
}

}  // namespace
