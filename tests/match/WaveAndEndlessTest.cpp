// The wave level and the endless match as their scenes build them: who is sent
// when, the victory of the wave level, the endless kill count and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BadLogic.h"
#include "CameraScript.h"
#include "EnemiesManager.h"
#include "HealthScript.h"
#include "EndlessModeManager.h"
#include "LiveMatch.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Ui.h"
#include "VikingSpawnEnemy.h"

namespace brunthe::test {
namespace {

// The tests load a scene into a fresh LiveMatch, kill tagged fighters one at a time and after each
// kill read the spawner's counters, the BadLogic flags, the recorded banners and the objects on
// show. A kill already runs one frame, so the wave spawner's answer can be read at once, while the
// endless spawner needs another second. Stored values have to be set after the LiveMatch is made,
// because its construction opens the store, and before the scene loads.
int bannerCount(const EventRecorder& rec, const std::string& text) {
    int n = 0;
    for (auto& e : rec.of("banner")) n += e["text"] == text;
    return n;
}

TEST(WaveLevel, TwoSceneEnemiesAndAPoolOfThreeAreWonAtTheFifthKill) {
    LiveMatch w;
    ASSERT_TRUE(w.load("Legend_8"));
    w.seconds(1.1);  // past the spawner's start-up block
    VikingSpawnEnemy* wave = VikingSpawnEnemy::Instance_.get();
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(wave->maxEnemy, 3);
    ASSERT_EQ(w.living("Enemy").size(), 2u);

    // kill -> enemies sent so far, after it
    const int sentAfter[] = {0, 1, 2, 3, 3};
    // Kill 1 leaves the other scene enemy standing, so nothing is sent. Kill 2 empties the scene
    // and brings the first of the pool, kills 3 and 4 bring the second and third, and kill 5 finds
    // count at maxEnemy and wins.
    for (int kill = 0; kill < 5; ++kill) {
        ASSERT_TRUE(w.kill("Enemy")) << "kill " << kill + 1;
        EXPECT_EQ(wave->count, sentAfter[kill]) << "kill " << kill + 1;
        EXPECT_EQ(BadLogic::win, kill == 4) << "kill " << kill + 1;
        // One at a time once the scene's own are down.
        if (kill >= 1 && kill < 4) {
            EXPECT_EQ(w.living("Enemy").size(), 1u) << "kill " << kill + 1;
        }
    }
    EXPECT_TRUE(w.living("Enemy").empty());
    EXPECT_EQ(bannerCount(w.events, "WIN!"), 1);
    EXPECT_FALSE(w.visible("GUIManager/GUI_/panelEndgame"));
    // The end screen comes about a second after the winning kill, so it is still hidden above and
    // on show here.
    w.seconds(1.05);
    EXPECT_TRUE(w.visible("GUIManager/GUI_/panelEndgame/Card/titleWin"));
}

TEST(WaveLevel, APoolEnemyGoesToTheSpawnPointFarthestFromThePlayerAndIntoTheFraming) {
    LiveMatch w;
    ASSERT_TRUE(w.load("Legend_8"));
    w.seconds(1.1);
    GameObject* player = w.living("Player").front();
    // The move has to come before the second kill, since that is when the spawn point is chosen.
    player->setPosition({12, 0.55f});  // the right-hand points are now the near ones
    w.kill("Enemy");
    w.kill("Enemy");
    VikingSpawnEnemy* wave = VikingSpawnEnemy::Instance_.get();
    ASSERT_EQ(wave->count, 1);
    // transEnemy holds a point inside the fighter, not the fighter itself: its parent is what gets
    // placed, while the camera list below holds the point.
    GameObject* sent = wave->transEnemy[0]->parent();
    EXPECT_EQ(wave->indexMax, 0);
    EXPECT_LT((sent->position() - wave->posSpawn[0]->position()).length(), 1e-4f);
    w.frames(1);
    auto* cam = w.engine().findObjectOfType<CameraScript>();
    // A size of one also shows that the two dead scene enemies are no longer framed.
    ASSERT_EQ(cam->enemiesTrans.size(), 1u);
    EXPECT_EQ(cam->enemiesTrans[0].get(), wave->transEnemy[0].get());
}

TEST(WaveLevel, NoVictoryWhenThePlayerHasAlreadyLost) {
    LiveMatch w;
    ASSERT_TRUE(w.load("Legend_8"));
    w.seconds(1.1);
    // Two scene enemies and two of the pool fall here, which leaves the third and last pool enemy
    // standing.
    for (int kill = 0; kill < 4; ++kill) ASSERT_TRUE(w.kill("Enemy"));
    ASSERT_TRUE(w.kill("Player"));
    ASSERT_TRUE(BadLogic::lose);
    ASSERT_TRUE(w.kill("Enemy"));  // the pool is used up: this death would have won
    EXPECT_FALSE(BadLogic::win);
    EXPECT_EQ(bannerCount(w.events, "WIN!"), 0);
    w.seconds(1.5);
    EXPECT_TRUE(w.visible("GUIManager/GUI_/panelEndgame/Card/titleLose"));
    EXPECT_FALSE(w.visible("GUIManager/GUI_/panelEndgame/Card/titleWin"));
}

TEST(WaveLevel, ADeathInTheFirstSecondBringsNoneNowOrLater) {
    LiveMatch w;
    ASSERT_TRUE(w.load("Legend_8"));
    // Two frames stay well inside the first second, while the spawner still refuses requests.
    w.frames(2);
    VikingSpawnEnemy* wave = VikingSpawnEnemy::Instance_.get();
    ASSERT_TRUE(wave->blocked);
    w.kill("Enemy");
    w.kill("Enemy");  // the scene is empty: the request is refused
    EXPECT_EQ(wave->count, 0);
    // The wait outlasts the block, to show that a refused request is dropped and not held until
    // the block lifts.
    w.seconds(1.5);
    EXPECT_FALSE(wave->blocked);
    EXPECT_EQ(wave->count, 0);
    EXPECT_TRUE(w.living("Enemy").empty());
}

TEST(EndlessMatch, EachDeathBringsTheNextASecondLaterAndTheHudCountsIt) {
    LiveMatch w;
    ASSERT_TRUE(w.load("EndlessMode"));
    w.seconds(1.1);
    EndlessModeManager* endless = EndlessModeManager::Instance_.get();
    ASSERT_NE(endless, nullptr);
    EXPECT_GE(endless->maxEnemy, 30);
    EXPECT_GE(endless->posSpawn.size(), 4u);
    // In this scene the clock label carries the kill count, written with a leading space.
    auto* time = w.objectAt("GUIManager/Canvas/GUIPlay/TopBar/Clock/txtTime")->getComponent<Text>();
    auto* caption = w.objectAt("GUIManager/Canvas/GUIPlay/txtTitle")->getComponent<Text>();
    EXPECT_EQ(caption->text, "kill :");
    EXPECT_FALSE(w.visible("GUIManager/Canvas/GUIPlay/TopBar/Coins"));

    int coins = CoinManager::coin;
    for (int kill = 1; kill <= 3; ++kill) {
        ASSERT_TRUE(w.kill("Enemy"));
        // The two waits bracket the one-second delay: after 0.9 the next fighter has not been
        // sent, after 1.1 it has.
        w.seconds(0.9);
        EXPECT_EQ(endless->count, kill - 1) << "not yet, kill " << kill;
        w.seconds(0.2);
        EXPECT_EQ(endless->count, kill);
        EXPECT_EQ(time->text, " " + std::to_string(kill));
        EXPECT_EQ(w.living("Enemy").size(), 1u);
    }
    EXPECT_EQ(CoinManager::coin, coins) << "endless kills pay nothing";
    EXPECT_EQ(EnemiesManager::Instance->numTotalEnemy, 1) << "and leave the roster alone";
}

TEST(EndlessMatch, EachFighterSentIsTougherThanTheLastAndTheHudShowsTheRecordToBeat) {
    // The factor is 1 plus a tenth per kill, capped at 3: 5 kills give 1.5, 20 reach the cap and
    // 400 stay on it.
    EXPECT_FLOAT_EQ(EndlessModeManager::healthFactor(0), 1);
    EXPECT_FLOAT_EQ(EndlessModeManager::healthFactor(5), 1.5f);
    EXPECT_FLOAT_EQ(EndlessModeManager::healthFactor(20), 3);
    EXPECT_FLOAT_EQ(EndlessModeManager::healthFactor(400), 3);

    LiveMatch w;
    Store::setInt(keys::BESTKILL, 2);
    ASSERT_TRUE(w.load("EndlessMode"));
    w.seconds(1.1);
    EndlessModeManager* endless = EndlessModeManager::Instance_.get();
    ASSERT_NE(endless, nullptr);
    ASSERT_TRUE(w.visible("GUIManager/Canvas/GUIPlay/TopBar/Best"));
    auto* best = w.objectAt("GUIManager/Canvas/GUIPlay/TopBar/Best/txtBest")->getComponent<Text>();
    EXPECT_EQ(best->text, "最佳  2");
    // Every pooled fighter was built with its template's health; each one sent
    // has it raised by a tenth per kill so far.
    std::vector<int> made;
    // The healths are copied before the first kill, because sending a fighter raises the value in
    // the same component.
    for (auto& point : endless->transEnemy) made.push_back(point->parent()->getComponent<HealthScript>()->health);
    for (int kill = 1; kill <= 3; ++kill) {
        ASSERT_TRUE(w.kill("Enemy"));
        w.seconds(1.1);
        ASSERT_EQ(endless->count, kill);
        auto* h = endless->transEnemy[kill - 1]->parent()->getComponent<HealthScript>();
        // The fighter sent after kill 1 is entry 0 with factor 1.1, so a health of 100 would
        // become 110; the third would get 130.
        EXPECT_EQ(h->health, static_cast<int>(std::lround(made[kill - 1] * (1 + 0.1f * kill)))) << "kill " << kill;
        EXPECT_EQ(h->dame, 0);
        // Equalling the stored 2 is not yet a record; the label changes at the third kill.
        EXPECT_EQ(best->text, kill <= 2 ? "最佳  2" : "新纪录  3") << "kill " << kill;
    }
}

TEST(EndlessMatch, TheDefeatShowsTheBestAndTheCurrentKillsAndRaisesTheRecord) {
    struct Case {
        int storedBest, kills, shownBest;
    };
    // Two kills beat a stored 0 and become the record, but leave a stored 5 as it is. Each case
    // builds its own LiveMatch, so nothing carries over.
    for (const Case& c : {Case{0, 2, 2}, Case{5, 2, 5}}) {
        LiveMatch w;
        Store::setInt(keys::BESTKILL, c.storedBest);
        ASSERT_TRUE(w.load("EndlessMode"));
        w.seconds(1.1);
        for (int k = 0; k < c.kills; ++k) {
            ASSERT_TRUE(w.kill("Enemy"));
            // The next fighter has to arrive before it can be killed, so each kill is followed by
            // more than the one-second delay.
            w.seconds(1.1);
        }
        ASSERT_TRUE(w.kill("Player"));
        w.seconds(1.1);
        ASSERT_TRUE(w.visible("GUIManager/GUI_/panelEndgame/Card/endLessModeGo"));
        EXPECT_FALSE(w.visible("GUIManager/GUI_/panelEndgame/Card/endgameNormal"));
        EXPECT_FALSE(w.visible("GUIManager/GUI_/panelEndgame/Card/Buttons/btnNextLevel"));
        auto text = [&](const char* name) {
            return w.objectAt(std::string("GUIManager/GUI_/panelEndgame/Card/endLessModeGo/") + name)
                ->getComponent<Text>()
                ->text;
        };
        EXPECT_EQ(text("txtBestkill"), std::to_string(c.shownBest));
        EXPECT_EQ(text("txtCurrentkill"), std::to_string(c.kills));
        EXPECT_EQ(Store::getInt(keys::BESTKILL), c.shownBest);
    }
}

}  // namespace
}  // namespace brunthe::test
