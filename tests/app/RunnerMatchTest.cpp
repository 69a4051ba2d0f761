// A campaign match played through the headless runner as an outside check
// plays it: buttons pressed by the methods they call, the match's events, the
// store and the summary's "ui" and "match" sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HeadlessRun.h"

using nlohmann::json;

namespace {

// Plays campaign matches through the headless runner and checks what a run leaves behind: its
// events, store and summary. Played adds a coin sum to a run's result; press and play build the
// input list and start the run, and when, hasText and hasButton read the answers. The won and the
// lost match are played twice: a first run finds when the end screen opens, and a second with the
// same seed and early actions adds one press timed after it. This relies on equal arguments giving
// an equal match.
struct Played : brunthe::test::RunResult {
    // Coins paid by kills: every rise before the frame of the missions' judgement.
    int killCoins() const {
        json judged = first("mission");
        int sum = 0;
        // Purchases are negative and skipped. The bound is strict, so a reward paid in the frame
        // of the judgement is left out; without a judgement the null test comes first and all
        // rises count.
        for (auto& e : events)
            if (e["ev"] == "coins" && e["delta"].get<int>() > 0 && (judged.is_null() || e["frame"] < judged["frame"]))
                sum += e["delta"].get<int>();
        return sum;
    }
};

// A fresh data folder opens a level on its tutorial: the player asks never to
// see it again on the second frame, and the mission panel shows then.
constexpr double kTutorialClosed = 2.0 / 60;

// One run on a fresh data folder; `input` is the --input file's JSON.
Played play(const std::string& name, const std::string& args, const json& input = json::array()) {
    json actions = input;
    // A run that begins on a level gets the press that closes the tutorial; the title run names no
    // scene and gets none.
    if (args.find("--scene Classic_") != std::string::npos)
        actions.insert(actions.begin(), json{{"t", kTutorialClosed}, {"press", "TutorialManager.NeverShowAgain"}});
    using namespace brunthe::test;
    // The fixed seed makes two plays with the same arguments and actions comparable. Played has no
    // constructor, so the braces fill its RunResult base.
    return {runHeadless("match-" + name, "--seed 1 " + args, RunOptions().withInput(actions.dump()))};
}

json press(double t, const std::string& method) { return {{"t", t}, {"press", method}}; }

// A missing event gives -1 instead of an exception from indexing null, so comparing it with an
// expected time fails as a plain expectation.
double when(const json& e) { return e.is_null() ? -1 : e["t"].get<double>(); }

bool hasText(const Played& r, const std::string& text) {
    for (auto& t : r.summary["ui"]["texts"])
        if (t["text"] == text) return true;
    return false;
}
// Methods are listed here with their class, as in 'GUIManager.SkipMission', while a press may name
// the method alone.
bool hasButton(const Played& r, const std::string& method) {
    for (auto& b : r.summary["ui"]["buttons"])
        for (auto& m : b["methods"])
            if (m == method) return true;
    return false;
}

}  // namespace

TEST(RunnerMatch, Classic1WonWithAutoplayStoresStarsAndCoinsAndGoesOnToLevel2) {
    // Fights are chaotic: the first start of the autoplayed fight that wins it.
    json start, end;
    // Five skip times are tried. The first that wins leaves its input in start and its end screen
    // in end; if none wins, end stays null and the assert below stops the test.
    for (double t : {1.0, 1.5, 2.0, 2.5, 3.0}) {
        start = json::array({press(t, "SkipMission")});
        Played first = play("win-1", "--scene Classic_1 --seconds 60 --autoplay", start);
        ASSERT_EQ(first.code, 0);
        json banner = first.first("banner");
        if (!banner.is_null() && banner["text"] == "WIN!") {
            end = first.screen("end", true);
            break;
        }
    }
    ASSERT_FALSE(end.is_null()) << "autoplay wins Classic_1 from one of its starts";

    json input = start;
    input.push_back(press(when(end) + 1.0, "click_NextLevel"));
    Played r = play("win-2", "--scene Classic_1 --seconds " + std::to_string(when(end) + 3) + " --autoplay", input);
    ASSERT_EQ(r.code, 0);

    EXPECT_EQ(when(r.screen("mission", true)), kTutorialClosed) << "the panel shows as the tutorial closes";
    EXPECT_EQ(when(r.screen("mission", false)), start[0]["t"].get<double>());
    std::vector<std::string> counted;
    for (auto& e : r.of("countdown")) counted.push_back(e["text"]);
    EXPECT_EQ(counted, (std::vector<std::string>{"3", "2", "1", "GO!"}));

    json banner = r.first("banner");
    ASSERT_FALSE(banner.is_null());
    EXPECT_EQ(banner["text"], "WIN!");
    // The slack of 0.02 s is a little more than one frame of 1/60 s.
    EXPECT_NEAR(when(r.screen("end", true)) - when(banner), 1.0, 0.02);

    json judged = r.first("mission");
    ASSERT_FALSE(judged.is_null());
    EXPECT_TRUE(judged["a"]);
    const int stars = judged["stars"], num = judged["num"];
    EXPECT_GE(stars, 1);
    EXPECT_EQ(r.storeInt("Classic1"), stars);
    // 4 is what an open level that is not yet won holds: a lost level 1 keeps the same value in
    // the next test.
    EXPECT_EQ(r.storeInt("Classic2"), 4);
    // 100 coins to begin with, the coins from kills, and 50 for each of num: with num at 2 that is
    // 100 + 10 + 100 = 210.
    EXPECT_EQ(r.storeInt("COIN"), 100 + r.killCoins() + 50 * num);
    // Fixes the amount itself, since the line above would accept any sum on which the events and
    // the store agree.
    EXPECT_EQ(r.killCoins(), 10);

    EXPECT_FALSE(r.first("scene", "name", "Classic_2").is_null());
    EXPECT_EQ(r.summary["scene"], "Classic_2");
    EXPECT_EQ(r.summary["RAMMode"]["nameLevel"], "2");
    EXPECT_TRUE(hasText(r, "Classic  2")) << "level 2's mission panel is up";
    EXPECT_TRUE(hasButton(r, "GUIManager.SkipMission"));
    EXPECT_EQ(r.summary["match"]["numTotalEnemy"], 2);
    EXPECT_EQ(r.summary["match"]["endMode"], false);
    EXPECT_EQ(r.summary["match"]["UsedSkill"], false);
}

TEST(RunnerMatch, ALostLevelStoresNothingAndAWatchedVideoRevives) {
    // The first way of playing badly that loses: holding the stick one way in
    // level 1, or standing still in level 2 or 3 against more enemies.
    struct Way {
        const char* scene;
        int level;
        double start;
        json axes;
    } ways[] = {{"Classic_1", 1, 1.0, {{"Horizontal", 0.3}}}, {"Classic_1", 1, 2.0, {{"Horizontal", 0.3}}},
                {"Classic_2", 2, 1.0, json::object()},         {"Classic_3", 3, 1.0, json::object()},
                {"Classic_2", 2, 2.0, json::object()},         {"Classic_3", 3, 2.0, json::object()}};
    const Way* way = nullptr;
    json start, banner;
    Played lost;
    for (const Way& w : ways) {
        // An empty axes object moves no stick, which is how the player stands still.
        start = json::array({press(w.start, "SkipMission"), {{"t", 5.0}, {"axes", w.axes}}});
        // The ad is ready in this run too, so that the revive run differs from it only in name,
        // length and one added press.
        lost = play("lose", std::string("--scene ") + w.scene + " --seconds 90 --ad level_fail_mfzs=ready", start);
        ASSERT_EQ(lost.code, 0);
        banner = lost.first("banner");
        if (!banner.is_null() && banner["text"] == "LOSE!") {
            way = &w;
            break;
        }
    }
    ASSERT_NE(way, nullptr) << "one of the ways of playing loses";
    const std::string level = "Classic" + std::to_string(way->level);
    json end = lost.screen("end", true);
    EXPECT_NEAR(when(end) - when(banner), 1.0, 0.02);
    EXPECT_FALSE(lost.screen("revive", true).is_null());
    EXPECT_FALSE(lost.first("mission")["a"]);
    EXPECT_EQ(lost.storeInt(level), way->level == 1 ? 4 : 0) << "level 1 is open from the first run";
    EXPECT_FALSE(lost.hasKey("Classic" + std::to_string(way->level + 1)));
    for (const char* k : {"MissionA", "MissionB", "MissionC"}) EXPECT_FALSE(lost.hasKey(level + k)) << k;
    EXPECT_EQ(lost.storeInt("COIN"), 100 + lost.killCoins());
    EXPECT_TRUE(hasButton(lost, "GUIManager.click_Restart"));
    EXPECT_FALSE(hasButton(lost, "GUIManager.click_NextLevel"));

    json input = start;
    const double watch = when(end) + 0.5;
    input.push_back(press(watch, "OnWatchResur"));
    Played r = play("revive",
                    std::string("--scene ") + way->scene + " --seconds " + std::to_string(watch + 3) +
                        " --ad level_fail_mfzs=ready",
                    input);
    ASSERT_EQ(r.code, 0);
    json result = r.first("adResult");
    ASSERT_FALSE(result.is_null());
    EXPECT_EQ(result["position"], "level_fail_mfzs");
    EXPECT_EQ(result["result"], "Success");
    // The end screen has to close as the ad's result arrives; the tolerance absorbs rounding, not
    // a frame.
    EXPECT_NEAR(when(r.screen("end", false)), when(result), 1e-9);
    EXPECT_FALSE(r.summary["BadLogic"]["lose"]);
    EXPECT_FALSE(r.summary["BadLogic"]["pause"]);
    EXPECT_TRUE(r.summary["BadLogic"]["boosterStengh"]);
    // Fight time runs again after the revive.
    EXPECT_GT(r.summary["match"]["timer"].get<double>(), 0);
    bool resumed = false;
    // Looks from the ad's result on, since a change to 1.0 earlier in the fight would prove
    // nothing about the revive.
    for (auto& e : r.of("timescale"))
        if (when(e) >= when(result) && e["value"] == 1.0) resumed = true;
    EXPECT_TRUE(resumed);
}

TEST(RunnerMatch, AHealthBoosterBoughtInThePauseScreenHealsThePlayer) {
    // Pause at 9 s, buy at 10, use at 11, and the run ends at 12. With a second between them, an
    // effect can be tied to its press by its time.
    const json input = json::array({press(1.0, "SkipMission"), press(9.0, "click_Pause"), press(10.0, "OnClickBuy"),
                                    press(11.0, "OnClickBtn")});
    Played r = play("booster", "--scene Classic_1 --seconds 12", input);
    ASSERT_EQ(r.code, 0);
    EXPECT_FALSE(r.screen("pause", true).is_null()) << "click_Pause finds the HUD's clickPause";
    json bought = r.first("coins", "delta", -50);
    ASSERT_FALSE(bought.is_null());
    EXPECT_EQ(when(bought), 10.0);
    json used = r.first("booster");
    ASSERT_FALSE(used.is_null());
    EXPECT_EQ(used["index"], 0);
    EXPECT_TRUE(used["ok"]);
    EXPECT_EQ(r.storeInt("BOOSTER_HEALTH"), 1);  // one of the first run, one bought, one used
    EXPECT_EQ(r.storeInt("COIN"), 100 - 50 + r.killCoins());
    bool healed = false;
    // rfind at position 0 tests the start of the message; the space after 'dame:0' keeps a value
    // such as 0.5 from matching.
    for (auto& e : r.of("log"))
        if (when(e) == 11.0 && e["msg"].get<std::string>().rfind("dame:0 ", 0) == 0) healed = true;
    EXPECT_TRUE(healed);
    EXPECT_EQ(r.summary["match"]["UsedSkill"], true);
    EXPECT_FALSE(r.screen("pause", false).is_null());
}

TEST(RunnerMatch, TheTitleListsTheOpenLevelsAndAPressWithNoButtonOnlyWarns) {
    // The unknown method comes first: the run must go on and still reach level 1 through the four
    // presses that follow.
    const json input = json::array({press(0.2, "NoSuchMethod"), press(0.3, "StartManager.one_player"),
                                    press(0.4, "StartManager.activeSelectMode"), press(0.5, "ButtonMode.OnClickButton"),
                                    press(0.6, "ButtonLevel.OnClickButton")});
    Played r = play("title", "--seconds 1.5", input);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.first("scene")["name"], "Title");
    EXPECT_TRUE(r.logged("no active, interactable button calls 'NoSuchMethod'"));
    EXPECT_EQ(r.summary["scene"], "Classic_1");
    EXPECT_EQ(r.summary["RAMMode"]["nameLevel"], "1");
}

TEST(RunnerMatch, MalformedPressActionsAreBadArguments) {
    for (const json& action : {json{{"t", 1}, {"press", 5}}, json{{"t", 1}, {"press", "SkipMission"}, {"nth", -1}},
                               json{{"t", 1}, {"press", "SkipMission"}, {"nth", 0.5}}}) {
        // Five frames end at about 0.08 s, long before t = 1, so the bad action must be refused
        // when it is read and not when it falls due.
        Played r = play("bad-press", "--scene Classic_1 --frames 5", json::array({action}));
        EXPECT_EQ(r.code, 2) << action.dump();
    }
}
