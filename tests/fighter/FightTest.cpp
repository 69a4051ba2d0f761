#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BadLogic.h"
#include "Boot.h"
#include "EnemyMovement.h"
#include "Engine.h"
#include "FightObserver.h"
#include "HealthScript.h"
#include "Input.h"
#include "Records.h"
#include "RunConfig.h"
#include "SandboxDirector.h"
#include "Store.h"
#include "Systems.h"
#include "TempFolder.h"
#include "TestWorld.h"
#include "Time.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// A whole Sandbox fight under autoplay: blows land on both sides, every dead
// enemy falls apart and its parts go 4 s of game time later, and the Sandbox
// starts again 3 s of real time after the fight is over.
TEST(Fight, AutoplayedSandboxFightEndsAndTheSandboxStartsAgain) {
    Time::reset();
    Input::reset();
    Random::seed(2);  // a won fight: enemies fall apart and are cleared before the restart
    Records::resetAll();
    RunConfig::set("autoplay");
    // First-run defaults from a fresh store, as the runner boots the scene.
    TempStore store("fight_sandbox");
    {
        Engine engine;
        Systems systems(engine, true);
        bootScene("Sandbox");
        ASSERT_TRUE(engine.loadSceneNow("Sandbox"));
        FightObserver watch(engine);
        const double dt = 1.0 / 60.0;
        while (Time::unscaledTime() < 150 && !(watch.report.restartedAt > 0 && watch.settled())) {
            engine.frame(dt);
            watch.afterFrame();
        }
        const FightReport& r = watch.report;
        EXPECT_GT(r.enemyDame, 0);
        EXPECT_GT(r.playerDame, 0);
        ASSERT_FALSE(r.result.empty()) << "the fight did not end within 150 s";
        // The last enemy and the player may fall in the same frame: the player's death decides.
        EXPECT_EQ(r.result == "win", r.enemyDeaths == 2 && !r.playerDied);
        EXPECT_EQ(r.result == "lose", r.playerDied);
        EXPECT_EQ(r.fallApartBad, 0);
        EXPECT_EQ(r.fallApartChecked + r.fallApartCut, r.enemyDeaths);
        EXPECT_GT(r.fallApartChecked, 0) << "no enemy fell apart and was cleared before the restart";
        for (double d : r.removalDelays) EXPECT_NEAR(d, 4.0, 0.05);
        EXPECT_NEAR(r.restartedAt - r.endedAt, 3.0, 2.0 / 60);
        EXPECT_FALSE(r.nonFinite);
        // Discrete parts may sink into a wall for a step (Box2D moves a body at most 2
        // units a step); none passes through the arena's walls, which are 6 thick.
        EXPECT_LT(r.deepestOutside, 2.5f);
        // The fresh Sandbox is a fresh fight.
        engine.frame(dt);
        EXPECT_FALSE(BadLogic::lose);
        for (auto* h : engine.findObjectsOfType<HealthScript>()) EXPECT_EQ(h->dame, 0);
    }
    Store::close();
    Records::resetAll();
    RunConfig::clear();
    Input::reset();
}

struct Duel {
    std::string result;  // of the first fight; empty: still going after two minutes
    double seconds = 0;  // its length
    int spikeHits = 0;   // the player's parts on the spikes
};

// The first fight of the Duel scene (the Sandbox with one enemy), booted as the runner boots it.
Duel firstDuel(int seed, bool autoplay) {
    resetProcessState();
    Random::seed(seed);
    if (autoplay) RunConfig::set("autoplay");
    TempStore store("fight_duel");
    Duel d;
    {
        Engine engine;
        Systems systems(engine, true);
        bootScene("Duel");
        EXPECT_TRUE(engine.loadSceneNow("Duel"));
        EventRecorder rec;
        auto* director = engine.findObjectsOfType<SandboxDirector>().at(0);
        while (!director->ended() && Time::unscaledTime() < 120) engine.frame(1.0 / 60.0);
        d.result = director->result();
        d.seconds = Time::unscaledTime();
        for (auto& e : rec.of("hit")) d.spikeHits += e["rule"] == 1 && e["side"] == "player";
    }
    Store::close();
    resetProcessState();
    return d;
}

// The autoplay driver is a player: in a 1-vs-1 fight against the default enemy
// it wins most first fights, and its parts touch the spikes less than an idle
// fighter's, which lies where it was put, next to them.
TEST(Fight, AutoplayWinsMostDuelsAndKeepsOffTheSpikes) {
    int won = 0, spikeHits = 0;
    double seconds = 0;
    for (int seed = 1; seed <= 5; ++seed) {
        Duel d = firstDuel(seed, true);
        won += d.result == "win";
        spikeHits += d.spikeHits;
        seconds += d.seconds;
    }
    EXPECT_GE(won, 4) << "first fights won of 5";
    Duel idle = firstDuel(1, false);
    EXPECT_LT(spikeHits / seconds, 0.5 * idle.spikeHits / idle.seconds)
        << spikeHits << " in " << seconds << " s against idle " << idle.spikeHits << " in " << idle.seconds << " s";
}

// Nobody hurt for 30 s of real time ends the Sandbox's fight as a draw; any
// damage starts the 30 s again.
TEST(Fight, ThirtySecondsWithoutDamageIsADraw) {
    Records::resetAll();
    TestWorld w;
    Systems systems(*w.engine, true);
    ASSERT_TRUE(w.engine->loadSceneNow("Sandbox"));
    for (auto* ai : w.engine->findObjectsOfType<EnemyMovement>()) ai->setEnabled(false);
    auto* director = w.engine->findObjectsOfType<SandboxDirector>().at(0);
    auto* player = w.engine->find("Player")->getComponent<HealthScript>();
    EventRecorder rec;
    w.seconds(20);
    ASSERT_EQ(player->dame, 0) << "the idle player was hurt; the timings below assume nobody is";
    player->changeHealth(1);
    w.seconds(29.5);
    EXPECT_FALSE(director->ended());
    w.seconds(1);
    ASSERT_TRUE(director->ended());
    EXPECT_STREQ(director->result(), "draw");
    ASSERT_EQ(rec.of("draw").size(), 1u);
    EXPECT_NEAR(rec.of("draw")[0]["quiet"].get<double>(), 30.0, 1.5 / 60);
    EXPECT_EQ(rec.of("draw")[0]["enemiesLeft"], 2);
    ASSERT_EQ(rec.of("fightend").size(), 1u);
    EXPECT_EQ(rec.of("fightend")[0]["result"], "draw");
    EXPECT_EQ(player->dame, 1);
    w.seconds(3.1);  // and the Sandbox starts again
    EXPECT_EQ(w.engine->find("Player")->getComponent<HealthScript>()->dame, 0);
}

// The short form of `make soak`: the Sandbox and a level under autoplay and
// the soak's presses for two minutes each, no error, no NaN, whole summaries
// (scripts/soak checks).
TEST(FightSoak, TwoMinutesOfAutoplayUnderTheRunner) {
    std::filesystem::path build = std::filesystem::path(BRUNTHE_BINARY).parent_path();
    std::string cmd = "SOAK_SCENES='Sandbox Classic_1' SOAK_HOURS=0.0666667 SOAK_JOBS=2 scripts/soak '" +
                      build.string() + "' >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace
