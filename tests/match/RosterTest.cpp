// The roster of a campaign level: kill coins, the count of the standing, the
// victory and its banner, and the cases where a death must not end the match.
#include <gtest/gtest.h>

#include "BadLogic.h"
#include "CoinManager.h"
#include "MatchWorld.h"
#include "RAMMode.h"
#include "StoredKeys.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

TEST(Roster, TheLastOfThreeWinsAtOnceAndTheEndScreenFollowsOneRealSecondLater) {
    MatchWorld m;
    m.open("Classic_9");
    m.startFight();
    auto foes = m.enemies();
    // The loop below takes its rewards from an array of three by the index of the foe, so a
    // different number of enemies has to stop the test here.
    ASSERT_EQ(foes.size(), 3u);
    EXPECT_EQ(m.roster().numTotalEnemy, 3);

    // The coin total is shared state outside the match, so the test measures what is added to it
    // rather than expecting a fixed sum.
    const int before = CoinManager::coin;
    const int pays[] = {10, 20, 30};
    int paid = 0;
    for (size_t i = 0; i < foes.size(); ++i) {
        MatchWorld::finish(foes[i]);
        // The expected total grows to 10, 30 and 60. It is compared after every kill in memory, in
        // the store and on the HUD, so the coins must be stored at the kill and not at the end of
        // the match.
        paid += pays[i];
        EXPECT_EQ(CoinManager::coin, before + paid) << "kill " << i + 1;
        EXPECT_EQ(Store::getInt(keys::COIN), before + paid) << "stored after kill " << i + 1;
        EXPECT_EQ(m.hud().txtCoin->text, std::to_string(before + paid));
        EXPECT_EQ(BadLogic::win, i == 2);
    }
    EXPECT_EQ(m.roster().numTotalEnemy, 0);
    EXPECT_EQ(m.textsOf("banner"), std::vector<std::string>{"WIN!"});
    EXPECT_FALSE(m.shown("GUIManager/Canvas/btnPause"));

    // Slow motion is running after the kill: the wait is real time all the same.
    m.seconds(0.9);
    EXPECT_FALSE(m.screenShown("end"));
    // Together with the 0.9 s above this makes 1.05 s, so the two checks enclose the one second
    // delay from both sides.
    m.seconds(0.15);
    EXPECT_TRUE(m.screenShown("end"));
    EXPECT_EQ(Time::timeScale, 0.0f);
}

TEST(Roster, KillRewardsRiseByTenUpToThirty) {
    MatchWorld m;
    m.open("Classic_9");
    m.startFight();
    m.roster().numTotalEnemy = 10;  // no victory in the way
    std::vector<int> deltas;
    for (int i = 0; i < 5; ++i) {
        int before = CoinManager::coin;
        // Reports a death straight to the roster without a fighter falling, which allows more
        // rewards than the level has enemies. Five calls take the count from 10 to 5, and the
        // reward stays at 30 from the third on.
        m.roster().removeEnemy_({0, 0});
        deltas.push_back(CoinManager::coin - before);
        EXPECT_EQ(Store::getInt(keys::COIN), CoinManager::coin);
    }
    EXPECT_EQ(deltas, (std::vector<int>{10, 20, 30, 30, 30}));
    EXPECT_EQ(m.roster().numTotalEnemy, 5);
}

TEST(Roster, AfterThePlayerFallsTheLastKillPaysButWinsNothing) {
    MatchWorld m;
    m.open("Classic_1");
    m.startFight();
    // The player has to fall first: the defeat is already set when the last enemy dies, and that
    // is what keeps the victory from being declared.
    MatchWorld::finish(m.player());
    ASSERT_TRUE(BadLogic::lose);
    const int before = CoinManager::coin;
    MatchWorld::finish(m.enemies().at(0));
    EXPECT_EQ(CoinManager::coin, before + 10);
    EXPECT_FALSE(BadLogic::win);
    // Two seconds reach well past the one second wait for the end screen, so a victory banner that
    // came late would be in the list too.
    m.seconds(2);
    EXPECT_EQ(m.textsOf("banner"), std::vector<std::string>{"LOSE!"});
    for (auto& e : m.events.of("mission")) EXPECT_FALSE(e["a"]) << "only the defeat is judged";
}

TEST(Roster, TheBannerNamesTheEndOfAModeOrTheVersusWinner) {
    struct Case {
        bool lastLevel, versus;
        const char* banner;
    } cases[] = {
        {false, false, "WIN!"},
        {true, false, "Classic\nCompleted!"},
        {false, true, "Player 2 win !"},
    };
    for (const Case& c : cases) {
        MatchWorld m;
        m.boot("Classic_1");
        // A highest level of 1 makes Classic_1 the last of its mode. It is set between boot and
        // load, so it is in place before the scene comes up.
        if (c.lastLevel) RAMMode::maxlevel = 1;
        m.load();
        m.startFight();
        // The versus flag is set on an ordinary level, so the same kill runs through both cases
        // and the flag decides the banner. The fall of the enemy side names player 2.
        m.roster().modeSolo = c.versus;
        MatchWorld::finish(m.enemies().at(0));
        EXPECT_EQ(m.textsOf("banner"), std::vector<std::string>{c.banner});
        EXPECT_EQ(m.controller().endMode, c.lastLevel);
    }
}

TEST(Roster, EndlessDeathsChangeNeitherCountNorCoins) {
    MatchWorld m;
    m.open("Classic_9");
    m.startFight();
    // Without this flag the call below would pay 10 coins and lower the count from 3 to 2.
    m.roster().endlessMode = true;
    const int before = CoinManager::coin;
    m.roster().removeEnemy_({0, 0});
    EXPECT_EQ(m.roster().numTotalEnemy, 3);
    EXPECT_EQ(CoinManager::coin, before);
    EXPECT_EQ(m.roster().coinTemp, 0);
}

// Who is sent on each death, and the victory itself, are the spawner's
// (WaveAndEndlessTest: WaveLevel).
TEST(Roster, AWaveLevelsRosterLeavesTheVictoryToItsSpawner) {
    MatchWorld m;
    m.open("Classic_1");
    m.startFight();
    m.roster().SpawnSmooth = true;
    MatchWorld::finish(m.enemies().at(0));
    m.roster().removeEnemy_({0, 0});  // a spawned enemy's death
    EXPECT_EQ(m.roster().numTotalEnemy, -1);
    EXPECT_FALSE(BadLogic::win);
    EXPECT_TRUE(m.textsOf("banner").empty());
}

TEST(Roster, KillingEveryoneTouchesOnlyTheLiving) {
    MatchWorld m;
    m.open("Classic_9");
    m.startFight();
    auto foes = m.enemies();
    MatchWorld::finish(foes[0]);          // dead, still in the scene
    m.w.engine->destroy(foes[1]->gameObject());  // gone before the booster
    m.frames(1);
    // Counted after the first two foes are gone, so the one extra death can come from the third
    // alone. A second report for the dead foe would make it two.
    const int deathsBefore = static_cast<int>(m.events.of("death").size());
    m.roster().deleteAllEnemy();
    EXPECT_EQ(static_cast<int>(m.events.of("death").size()), deathsBefore + 1);
    EXPECT_TRUE(foes[2]->deathed);
    // The one destroyed never reported: the count is still one short of zero.
    EXPECT_EQ(m.roster().numTotalEnemy, 1);
    EXPECT_FALSE(BadLogic::win);
}
