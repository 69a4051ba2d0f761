// The three missions of a level judged at the end of a match on a real level
// scene: what is met, what is stored for good, the star count, the mission
// coins and the marks of both lists.
#include <gtest/gtest.h>

#include "BadLogic.h"
#include "BoosterManager.h"
#include "CoinManager.h"
#include "LevelKeys.h"
#include "MatchWorld.h"
#include "Missions.h"
#include "RAMMode.h"
#include "StoredKeys.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// The end screen and the mission panel name their lines and marks alike, so marks() reads either
// list when given its path.
const char* kEnd = "GUIManager/GUI_/panelEndgame/Card/endgameNormal/";
const char* kPanel = "GUIManager/GUI_/panelMission/Card/";

// The marks a list shows: "X" achieved, "-" not.
std::string marks(MatchWorld& m, const std::string& list) {
    std::string out;
    for (const char* line : {"missA", "missB", "missC"}) {
        // Just one of the two marks may show. Both or neither gives "?", which no expected string
        // contains, so a half-updated line fails the comparison.
        bool x = m.shown(list + line + "/Mark/checkX");
        bool y = m.shown(list + line + "/Mark/checkY");
        out += x && !y ? "X" : !x && y ? "-" : "?";
    }
    return out;
}

// Gives "*" for a lit star, "." for an unlit one and "?" where colour and picture disagree. The
// text's colour decides which sprite is expected. It needs a loaded level, since the row comes
// from the mission manager.
std::string litStars(MatchWorld& m) {
    std::string out;
    for (const char* s : {"Star1", "Star2", "Star3"}) {
        StarRow* row = MissionManager::Instance->starRow.get();
        Text* t = m.object(std::string(kEnd) + "StarRow/" + s)->getComponent<Text>();
        Image* picture = m.object(std::string(kEnd) + "StarRow/" + s + "/Picture")->getComponent<Image>();
        bool lit = t->color == row->onColor;
        // the drawn star agrees with the row's colour
        out += picture->sprite != (lit ? row->onSprite : row->offSprite) ? "?" : lit ? "*" : ".";
    }
    return out;
}

// Wins the level with `left` percent of health and `booster` as the match's.
void winWith(MatchWorld& m, int left, bool booster) {
    // Expects a loaded level whose fight has not started. Health and the booster flag are set
    // after the kills but before the wait, because the judgement falls within those 1.1 s and
    // reads them then.
    m.startFight();
    for (HealthScript* e : m.enemies()) MatchWorld::finish(e);
    HealthScript* p = m.player();
    // With a full health of 100, `left` is a percentage: 45 left means a dame of 55.
    p->health = 100;
    p->dame = 100 - left;
    BoosterManager::UsedSkill = booster;
    m.seconds(1.1);
}

}  // namespace

TEST(Missions, AWinJudgesStoresTheBestStarsAndPaysFiftyPerMissionMetNow) {
    // Each row gives what earlier wins stored, how this win goes, and what must then show, be paid
    // and be stored. Missions met now and missions stored can differ: in "replay: only the first
    // now" the marks are "X--" and 50 coins are paid, yet "AB" and two stars remain.
    struct Case {
        const char* name;
        bool earlierA, earlierB;
        int stateBefore;
        bool booster;
        int left;
        const char* met;  // the end screen's marks
        int state;        // level state after
        int coins;
        const char* stored;  // missions stored after ("ABC")
        const char* stars;
    } cases[] = {
        {"first, all three", false, false, kLevelOpen, false, 45, "XXX", 3, 150, "ABC", "***"},
        {"booster and 20 %", false, false, kLevelOpen, true, 20, "X--", 1, 50, "A", "*.."},
        {"replay: no booster now", true, false, 1, false, 20, "XX-", 2, 100, "AB", "**."},
        {"replay: only the first now", true, true, 2, true, 20, "X--", 2, 50, "AB", "**."},
        {"exactly the threshold", false, false, kLevelOpen, false, 30, "XX-", 2, 100, "AB", "**."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchWorld m;
        m.boot("Classic_1");
        // The earlier results are written before load, so the panel can mark them from its first
        // frame.
        if (c.earlierA) Store::setInt("Classic1MissionA", 1);
        if (c.earlierB) Store::setInt("Classic1MissionB", 1);
        Store::setInt("Classic1", c.stateBefore);
        m.load();
        m.frames(1);
        // No row has mission C from an earlier win, so the last mark is a fixed "-".
        std::string panel = std::string(c.earlierA ? "X" : "-") + (c.earlierB ? "X" : "-") + "-";
        EXPECT_EQ(marks(m, kPanel), panel) << "the panel marks what earlier wins achieved";

        const int before = CoinManager::coin;
        winWith(m, c.left, c.booster);
        // The level's one enemy pays this on top of the 50 for each mission met. The first row
        // thus gains 10 + 150 = 160.
        const int kill = 10;
        EXPECT_EQ(CoinManager::coin - before, kill + c.coins);
        EXPECT_EQ(Store::getInt(keys::COIN), CoinManager::coin);
        // In every row the state equals the number of missions stored, so a weaker replay must not
        // lower it.
        EXPECT_EQ(Store::getInt("Classic1"), c.state);
        std::string stored;
        for (char k : {'A', 'B', 'C'})
            if (Store::getInt(std::string("Classic1Mission") + k) == 1) stored += k;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(marks(m, kEnd), c.met);
        EXPECT_EQ(litStars(m), c.stars);
        MissionManager& mm = *MissionManager::Instance;
        EXPECT_EQ(mm.starNum->text, std::to_string(c.coins));
        EXPECT_EQ(mm.starNumReward->text, std::to_string(c.coins / 50));
        // The percentage is 100 for each mission met: 150 coins give "3" on the line above and 300
        // here.
        EXPECT_EQ(mm.JC->text, std::to_string(c.coins * 2) + "%加成");
        auto judged = m.events.of("mission");
        ASSERT_EQ(judged.size(), 1u);
        // The event carries the level's state after the win, not the missions met this time. The
        // fourth row reports 2 although only one was met.
        EXPECT_EQ(judged[0]["stars"], c.state);
    }
}

TEST(Missions, TheTimeMissionHoldsUpToItsLastSecond) {
    // The limit itself still counts: 40.0 meets the mission and 40.5 misses it.
    for (float fightTime : {40.0f, 40.5f}) {
        MatchWorld m;
        m.open("Classic_2");  // win within 40 s
        m.frames(1);
        EXPECT_EQ(m.object(std::string(kPanel) + "missC/txtMission")->getComponent<Text>()->text, "在 40 秒内完成");
        m.startFight();
        for (HealthScript* e : m.enemies()) MatchWorld::finish(e);
        // Overwrites the fight's own time once the enemies are down and before the judgement,
        // which comes during the wait below.
        m.hud().timer = fightTime;
        m.seconds(1.1);
        EXPECT_EQ(marks(m, kEnd), fightTime <= 40 ? "XXX" : "XX-") << fightTime;
    }
}

TEST(Missions, ADefeatStoresAndPaysNothingButARevivedWinCountsBothJudgements) {
    MatchWorld m;
    m.boot("Classic_2");
    Store::setInt("Classic2", kLevelOpen);
    m.load();
    m.startFight();
    const int before = CoinManager::coin;
    MatchWorld::finish(m.player());
    m.seconds(1.1);
    // The reference is kept across the revival: the same manager judges both endings, and its num
    // adds up over them.
    MissionManager& mm = *MissionManager::Instance;
    EXPECT_EQ(mm.num, 2) << "no booster, in time";
    // The two missions counted in num are neither marked, paid nor stored while the match stands
    // lost.
    EXPECT_EQ(marks(m, kEnd), "---") << "a defeat shows no mission achieved";
    EXPECT_EQ(litStars(m), "...");
    EXPECT_EQ(CoinManager::coin, before);
    EXPECT_EQ(Store::getInt("Classic2"), kLevelOpen);
    EXPECT_EQ(Store::getInt("Classic2MissionB"), 0);

    m.press("OnWatchResur");
    m.seconds(2.1);
    // The rest needs a running match, so a failed revival ends the test here.
    ASSERT_FALSE(BadLogic::lose);
    for (HealthScript* e : m.enemies()) MatchWorld::finish(e);
    m.seconds(1.1);
    // 2 from the defeat and 3 from the win. All five are paid, 5 * 50 = 250, next to the 10 and 20
    // for the two enemies.
    EXPECT_EQ(mm.num, 5);
    EXPECT_EQ(CoinManager::coin - before, 10 + 20 + 250);
    // The level's state stays within its three missions, whatever num has reached.
    EXPECT_EQ(Store::getInt("Classic2"), 3);

    // The doubling video pays the mission coins once more.
    const int won = CoinManager::coin;
    mm.DoubleCoin();
    EXPECT_EQ(CoinManager::coin, won + 250);
    EXPECT_EQ(mm.starNum->text, "500");
    EXPECT_EQ(Store::getInt(keys::COIN), CoinManager::coin);
}

TEST(Missions, MissionTextsWriteTheThresholdShortest) {
    // A whole number is written without decimals and a fraction keeps just the digits it needs, so
    // 30 gives "30" and 12.5 gives "12.5".
    struct Case {
        MISSION third;
        float threshold;
        const char* text;
    } cases[] = {
        {MISSION::HEALTH_LEFT, 30, "> 30% 生命值"},
        {MISSION::HEALTH_LEFT, 12.5f, "> 12.5% 生命值"},
        {MISSION::COMPLETE_IN, 15, "在 15 秒内完成"},
        {MISSION::KILL_ALL, 7.25f, "在 7.25 秒内完成"},  // any kind but health is the time mission
    };
    for (const Case& c : cases) {
        TestWorld w;
        Store::open("");
        Store::setInt("Classic1MissionC", 1);
        // Mode and level name together form the "Classic1" that begins the stored keys, which is
        // how the MissionC entry above reaches this manager.
        RAMMode::nameMode = "Classic";
        RAMMode::nameLevel = "1";
        // Built outside the engine and adopted only when its fields are set, so whatever the
        // component does on joining already sees this case's mission and threshold.
        auto* o = new GameObject("Missions");
        auto* mm = o->addComponent<MissionManager>();
        mm->missC = c.third;
        // Both fields get the threshold, so the case's mission kind alone decides which text is
        // written.
        mm->rate_health_left = mm->completeInSeconds = c.threshold;
        w.engine->adopt(o);
        EXPECT_EQ(mm->infoMissionA().text, "击杀所有敌人");
        EXPECT_EQ(mm->infoMissionB().text, "不使用任何道具");
        EXPECT_EQ(mm->infoMissionC().text, c.text);
        EXPECT_EQ(mm->infoMissionC().special, c.threshold);
        EXPECT_TRUE(mm->infoMissionC().state);
        EXPECT_FALSE(mm->infoMissionA().state);
        EXPECT_EQ(mm->missC_is_2, c.third != MISSION::HEALTH_LEFT);
        Store::close();
    }
}
