#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BadLogic.h"
#include "Boot.h"
#include "Engine.h"
#include "FightObserver.h"
#include "HealthScript.h"
#include "Input.h"
#include "RunConfig.h"
#include "Store.h"
#include "Systems.h"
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
    BadLogic::resetDefaults();
    RunConfig::set("autoplay");
    // First-run defaults from a fresh store, as the runner boots the scene.
    std::filesystem::path data = std::filesystem::path(BRUNTHE_TEST_TMP) / "fight_sandbox";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    Store::open(data.string());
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
        EXPECT_EQ(r.result == "win", r.enemyDeaths == 2);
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
    BadLogic::resetDefaults();
    RunConfig::clear();
    Input::reset();
}

// The short form of `make soak`: the runner under autoplay for two minutes, no
// error, no NaN, memory flat after the first minute (scripts/soak checks).
TEST(FightSoak, TwoMinutesOfAutoplayUnderTheRunner) {
    std::filesystem::path build = std::filesystem::path(BRUNTHE_BINARY).parent_path();
    std::string cmd = "scripts/soak '" + build.string() + "' --seeds 1 --seconds 120 --quiet";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace
