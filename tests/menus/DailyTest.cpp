// The daily reward: collecting a gift, and the day count over the dates a
// player meets, through the headless runner's --date.
#include <gtest/gtest.h>

#include "BoosterManager.h"
#include "Browser.h"
#include "CoinManager.h"
#include "DailyReward.h"
#include "HeadlessRun.h"
#include "Log.h"
#include "MenuWorld.h"
#include "Sta.h"
#include "Texts.h"
#include "Time.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// The daily reward is tested in two ways. Tests on this fixture run the title scene in process
// with the date held at 14 March 2025, and write the stored keys before loading it, because the
// day count is worked out as the scene starts. The DailyDates tests start the headless runner once
// per date instead; runs made through one RunnerRuns share a store, so a row of them acts as a
// player coming back on later days.
class Daily : public MenuWorld {
protected:
    // Days count from 1 and the button array from 0. The title scene has to be loaded first, since
    // the buttons come from its DailyManager.
    ButtonGetCoin* day(int n) { return DailyManager::Instance->btnGetCoin[n - 1].get(); }
};

TEST_F(Daily, CollectingADayPaysOnceMarksOnlyItAndClosesOnRealTime) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    // A last visit on 13 March makes the fixed 14 March a new day, so the stored count of 2
    // becomes 3 on loading.
    Store::setInt(keys::DAYLATE, 13);
    Store::setInt(keys::MONTHLATE, 3);
    Store::setInt(keys::DAYCOUNT, 2);
    Store::setInt(keys::COIN, 50);
    for (int n = 1; n <= 6; ++n) Store::setInt("DAY " + std::to_string(n), n == 1 ? 1 : 0);
    load("Title");
    ASSERT_EQ(DailyManager::Instance->dayCount, 3);
    EXPECT_TRUE(shown("Canvas/Daily/winDaily"));
    // The block covers a card that can't be taken, so only today's card is without one.
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(day(n)->block->activeSelf(), n != 3) << n;
    EXPECT_EQ(day(3)->txtCoin->text, "200");
    EXPECT_EQ(day(3)->day, "DAY 3") << "the stored key";
    EXPECT_EQ(day(3)->txtTitle->text, tr("ui.day_3")) << "the title in the shown language";

    // With game time stopped, the panel can close only if its delay runs on real time.
    Time::setTimeScale(0);
    day(3)->onClickBtn();
    EXPECT_EQ(CoinManager::coin, 250);
    EXPECT_EQ(Store::getInt(keys::COIN), 250);
    // The mark that DAY 1 had at the start is gone as well: only the day just taken is marked.
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(Store::getInt("DAY " + std::to_string(n)), n == 3 ? 1 : 0) << n;
    EXPECT_TRUE(day(3)->block->activeSelf());
    EXPECT_EQ(at("Canvas/GUIBoosters/Card/Coins/txtCoin")->getComponent<Text>()->text, "250");
    day(3)->onClickBtn();  // a second press does nothing
    EXPECT_EQ(CoinManager::coin, 250);
    // The panel is still open at 1.4 seconds and shut at 1.6, so its delay ends between the two.
    world.seconds(1.4);
    EXPECT_TRUE(shown("Canvas/Daily/winDaily"));
    world.seconds(0.2);
    EXPECT_FALSE(shown("Canvas/Daily/winDaily"));

    // The title scene again the same day: the gift is taken, the panel stays shut.
    world.engine->loadScene("Title");
    world.frames(2);
    EXPECT_FALSE(shown("Canvas/Daily/winDaily"));
    EXPECT_EQ(Store::getInt(keys::DAYCOUNT), 3);
}

TEST_F(Daily, ANewDayRefillsTheCoinVideosAtEveryTitleStartOfTheRun) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    Store::setInt(keys::DAYLATE, 13);
    Store::setInt(keys::MONTHLATE, 3);
    Store::setInt(keys::DAYCOUNT, 0);  // broken: repaired
    load("Title");
    EXPECT_TRUE(Sta::isNewDay);
    EXPECT_EQ(Store::getInt(keys::DAYCOUNT), 1);
    // The number is lowered by hand so that the 5 below can only come from the second title start.
    // The stored date is already today's by then, but isNewDay holds for the whole run.
    Store::setInt(keys::WATCHADNUM, 2);
    world.engine->loadScene("Title");
    world.frames(2);
    EXPECT_EQ(Store::getInt(keys::WATCHADNUM), 5);
}

TEST_F(Daily, TheRatingButtonOpensOnlyAWebAddress) {
    load("Title");
    EXPECT_EQ(StartManager::linkSharegame.rfind("https://", 0), 0u);  // the scene's link
    // The number of opened pages is compared with its value before the press, so pages opened
    // earlier don't matter.
    int before = Browser::opened();
    DailyManager::Instance->rateApp();
    EXPECT_EQ(Browser::opened(), before + 1);
    ASSERT_FALSE(events.of("openUrl").empty());
    EXPECT_EQ(events.of("openUrl").back()["url"], StartManager::linkSharegame);

    struct Case {
        const char* url;
        bool ok;
    };
    // Accepted are http and https in either letter case, with a port or a query. Refused are other
    // schemes, a missing host, and addresses with spaces or quotes.
    const Case cases[] = {{"https://example.com/app?id=1", true}, {"HTTP://EXAMPLE.COM", true},
                          {"http://example.com:8080/x", true}, {"javascript:alert(1)", false},
                          {"file:///etc/passwd", false},       {"https://", false},
                          {"https://exa mple.com", false},    {"https://example.com/\"; rm -rf ~", false},
                          {"ftp://example.com", false},       {"https://@/x", false},
                          {"", false}};
    for (const Case& c : cases) EXPECT_EQ(Browser::isWebAddress(c.url), c.ok) << c.url;
    EXPECT_FALSE(Browser::open("file:///etc/passwd"));
    // The refused call returned false and did not add to the number of opened pages.
    EXPECT_EQ(Browser::opened(), before + 1);
}

TEST_F(Daily, AShareLinkThatIsNoWebAddressIsRefusedWithALogLine) {
    std::vector<std::string> logs;
    Log::Sink previous = Log::setSink([&](LogLevel, const std::string& m) { logs.push_back(m); });
    EXPECT_TRUE(StartManager::takeShareLink("https://example.com/rate"));
    EXPECT_FALSE(StartManager::takeShareLink("javascript:alert(1)"));
    // The old sink goes back before any check that can leave the test early, because the new one
    // writes to a local vector.
    Log::setSink(previous);
    // The refused link leaves the accepted one in place, and only the refusal is logged.
    EXPECT_EQ(StartManager::linkSharegame, "https://example.com/rate");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("share link"), std::string::npos);
}

// ---- the dates, through the runner

struct DateStep {
    const char* date;
    int dayCount;
    bool open;
    // False on a very first run, even though the panel opens then.
    bool newDay;
    // The date in the store after the run; it stays at the old one when the run brings no new day.
    int dayLate, monthLate;
};

// The steps share one RunnerRuns, so each starts from the store the step before it left, and their
// order matters. A failed ASSERT leaves only this helper: the calling test is marked failed but
// goes on to its next walk.
void walkDates(const std::string& name, std::initializer_list<DateStep> steps) {
    RunnerRuns runs(name);
    for (const DateStep& s : steps) {
        SCOPED_TRACE(s.date);
        RunResult r = runs.run(std::string("--frames 3 --date ") + s.date);
        ASSERT_EQ(r.code, 0) << r.output;
        auto daily = r.of("daily");
        ASSERT_EQ(daily.size(), 1u);
        EXPECT_EQ(daily[0]["dayCount"], s.dayCount);
        EXPECT_EQ(daily[0]["open"], s.open);
        EXPECT_EQ(daily[0]["newDay"], s.newDay);
        EXPECT_EQ(r.storeInt("DAYLATE"), s.dayLate);
        EXPECT_EQ(r.storeInt("MONTHLATE"), s.monthLate);
        EXPECT_EQ(r.storeInt("DAYCOUNT"), s.dayCount);
    }
}

// The third run opens the panel again because the gift of the 15th was never collected.
TEST(DailyDates, FirstRunThenTheNextDayThenTheSameDay) {
    walkDates("daily-march", {{"2025-03-14", 1, true, false, 14, 3},
                              {"2025-03-15", 2, true, true, 15, 3},
                              {"2025-03-15", 2, true, false, 15, 3}});
}

TEST(DailyDates, TheMonthRuleAndTheTurnOfTheYear) {
    // A date is new when its day or its month is greater than the stored one: 1 February passes on
    // the month alone, as 1 is not after 31.
    walkDates("daily-month", {{"2025-01-31", 1, true, false, 31, 1}, {"2025-02-01", 2, true, true, 1, 2}});
    // 5 is not after 20 and 1 is not after 12: no new day until the 21st.
    walkDates("daily-year", {{"2024-12-20", 1, true, false, 20, 12},
                             {"2025-01-05", 1, true, false, 20, 12},
                             {"2025-01-21", 2, true, true, 21, 12}});
}

TEST(DailyDates, SkippedDaysCountAsOneAndTheCycleWrapsAfterSix) {
    // Ten days pass between the first two runs, yet the count goes up by one. No gift is collected
    // in this walk, so the count follows the dates and not the gifts.
    walkDates("daily-cycle", {{"2025-03-10", 1, true, false, 10, 3},
                              {"2025-03-20", 2, true, true, 20, 3},
                              {"2025-03-21", 3, true, true, 21, 3},
                              {"2025-03-22", 4, true, true, 22, 3},
                              {"2025-03-23", 5, true, true, 23, 3},
                              {"2025-03-24", 6, true, true, 24, 3},
                              {"2025-03-25", 1, true, true, 25, 3}});
}

TEST(DailyDates, ACollectedDayKeepsThePanelShutThatDay) {
    RunnerRuns runs("daily-collect");
    RunResult first = runs.run("--seconds 3 --date 2025-03-14",
                               R"([{"t": 1.2, "click": "Canvas/Daily/winDaily/Card/Days/Day1"}])");
    ASSERT_EQ(first.code, 0) << first.output;
    ASSERT_EQ(first.of("dailyCollect").size(), 1u);
    EXPECT_EQ(first.of("dailyCollect")[0]["coins"], 100);
    // The gift is 100 and the store ends at 200, so a new player starts with 100 coins.
    EXPECT_EQ(first.storeInt("COIN"), 200);
    EXPECT_EQ(first.storeInt("DAY 1"), 1);
    RunResult again = runs.run("--frames 3 --date 2025-03-14");
    ASSERT_EQ(again.of("daily").size(), 1u);
    EXPECT_EQ(again.of("daily")[0]["open"], false);
}

}  // namespace

namespace {

// Taps on every card of day 1, the covered ones first, then today's twice, then
// the panel opened again from the title menu and every card tapped again: one
// gift of 100 coins, shown on the coin counter.
TEST(DailyDates, CoveredCardsTakeNoTapAndTodaysGiftIsTakenOnce) {
    std::string script = "[";
    // The time is passed by value and moves on 0.05 before each tap, so a start of 1.2 gives seven
    // taps from 1.25 to 1.55. The comma is left out only while the script is still the bare
    // opening bracket.
    auto tapAll = [&](double t) {
        for (int n : {2, 3, 4, 5, 6, 1, 1})
            script += (script.size() > 1 ? ", " : "") + std::string("{\"t\": ") + std::to_string(t += 0.05) +
                      ", \"click\": \"Canvas/Daily/winDaily/Card/Days/Day" + std::to_string(n) + "\"}";
    };
    tapAll(1.2);
    // Today's card is first tapped at 1.5 and the panel shuts about a second and a half later, so
    // by 3.5 it has to be opened again for the second round.
    script += R"(, {"t": 3.5, "click": "Canvas/GUIStart/Links/btnDaily"})";
    tapAll(4.0);
    script += "]";
    RunnerRuns runs("daily-covers");
    RunResult r = runs.run("--seconds 6 --date 2025-03-14", script);
    ASSERT_EQ(r.code, 0) << r.output;
    // Fourteen taps on cards give a single collection.
    ASSERT_EQ(r.of("dailyCollect").size(), 1u);
    EXPECT_EQ(r.of("dailyCollect")[0]["day"], "DAY 1");
    EXPECT_EQ(r.storeInt("COIN"), 200);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(r.storeInt("DAY " + std::to_string(n)), n == 1 ? 1 : 0) << n;
    std::string counter;
    for (auto& t : r.summary["ui"]["texts"])
        if (t["path"] == "Canvas/CoinPill/txtCoin") counter = t.value("text", "");
    EXPECT_EQ(counter, "200");
    // A further run on the same date shows that the gift was stored: the panel stays shut and the
    // coins stay at 200.
    RunResult again = runs.run("--frames 3 --date 2025-03-14");
    EXPECT_EQ(again.of("daily").at(0)["open"], false);
    EXPECT_EQ(again.storeInt("COIN"), 200);
}

}  // namespace
