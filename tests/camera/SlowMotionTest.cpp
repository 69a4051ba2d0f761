// Slow motion owns the time scale of a running match: brief windows after
// blows, a longer one after a death, a frozen opening with its zoom; and the
// camera's size.
#include <gtest/gtest.h>

#include <vector>

#include "CameraPorts.h"
#include "FeltWorld.h"
#include "SlowMotionScript.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

constexpr double kFrame = 1.0 / 60;

// Runs frames until the time scale is back to normal; the real time at which
// it was first seen normal after a frame.
double untilNormal(FeltWorld& world, SlowMotionScript* s, double limit = 5) {
    for (double end = world.now() + limit; world.now() < end;) {
        world.frames(1);
        if (Time::timeScale == s->timeScale) return world.now();
    }
    return -1;
}

TEST(SlowMotion, OneBlowSlowsToOneTwentiethForAFifthOfASecond) {
    FeltWorld world;
    EventRecorder rec;
    SlowMotionScript* s = world.runningSlowMotion();
    world.frames(2);
    const double blow = world.now();
    port<SlowMotionPort>()->slowOnHit();
    world.frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale, 0.05f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.05f * 0.02f) << "the physics step follows the scale";
    // The window ends 0.2 s after the blow; the next frame restores the scale.
    EXPECT_NEAR(untilNormal(world, s) - blow, 0.2 + kFrame, 0.5 * kFrame);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.02f);
    auto slowmo = rec.of("slowmo");
    ASSERT_EQ(slowmo.size(), 2u);
    EXPECT_EQ(slowmo[0]["on"], true);
    EXPECT_EQ(slowmo[1]["on"], false);
    EXPECT_EQ(slowmo[1]["death"], false);
}

TEST(SlowMotion, BlowsEveryFifteenHundredthsKeepItSlowUntilAfterTheLast) {
    FeltWorld world;
    SlowMotionScript* s = world.runningSlowMotion();
    double last = 0;
    for (int i = 0; i < 7; ++i) {  // one second of blows
        last = world.now();
        s->_SlowOnHit();
        world.frames(9);  // 0.15 s
        EXPECT_FLOAT_EQ(Time::timeScale, 0.05f) << "blow " << i;
    }
    double back = untilNormal(world, s) - kFrame;
    EXPECT_GE(back - last, 0.2 - 1e-6);
    EXPECT_LE(back - last, 0.4 + 1e-6);
}

TEST(SlowMotion, ADeathSlowsToOneHundredthThenOneTwentiethForEightTenths) {
    FeltWorld world;
    EventRecorder rec;
    SlowMotionScript* s = world.runningSlowMotion();
    const double death = world.now();
    // A death asks for hit slow motion, then for the death variant.
    port<SlowMotionPort>()->slowOnHit();
    port<SlowMotionPort>()->slowOnDeath();
    EXPECT_FLOAT_EQ(Time::timeScale, 0.01f);
    world.frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale, 0.05f);
    world.seconds(0.5);  // past the 0.2 s hit window: still slow
    EXPECT_FLOAT_EQ(Time::timeScale, 0.05f);
    EXPECT_NEAR(untilNormal(world, s) - death, 0.8 + kFrame, 0.5 * kFrame);
    EXPECT_FALSE(s->slowDeath);
    auto slowmo = rec.of("slowmo");
    ASSERT_EQ(slowmo.size(), 3u);
    EXPECT_EQ(slowmo[1]["death"], true);
    EXPECT_EQ(slowmo[2]["on"], false);
}

// A death inside a running hit window, with blows going on: the 0.8 s death
// check and the death sequence end in the same frame, and the sequence clears
// slowDeath first, so the check ends the slow motion there and then.
TEST(SlowMotion, ADeathWithinBlowsEndsAtItsOwnCheck) {
    FeltWorld world;
    SlowMotionScript* s = world.runningSlowMotion();
    s->_SlowOnHit();
    world.frames(6);  // 0.1 s
    const double death = world.now();
    s->_SlowOnHit();
    s->_slowOnDeath();
    for (int i = 0; i < 3; ++i) {
        world.frames(12);  // 0.2 s
        s->_SlowOnHit();
    }
    EXPECT_NEAR(untilNormal(world, s) - death, 0.8 + kFrame, 0.5 * kFrame);
}

class TestCountdown : public Component, public ReadyCountdownPort {
    BRUNTHE_COMPONENT(TestCountdown)
public:
    int started = 0;
    void providePorts(Ports& p) override { p.provide<ReadyCountdownPort>(this, lifeToken()); }
    void startCountReady() override { ++started; }
};

TEST(SlowMotion, TheOpeningZoomStepsDownWhileNothingMoves) {
    FeltWorld world;
    EventRecorder rec;
    auto* countdown = world.engine().createObject("HUD")->addComponent<TestCountdown>();
    auto* s = world.camera()->addComponent<SlowMotionScript>();
    s->ortgSizeNormal = 15;
    s->smooth = 0.05f;
    world.frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
    EXPECT_FLOAT_EQ(s->size(), 16);  // the wide opening shot
    EXPECT_FLOAT_EQ(s->ortgSizeMax, 11 + 2);
    s->startCamZoom();
    EXPECT_EQ(countdown->started, 1) << "the countdown starts with the zoom, not after it";
    const double gameTime = Time::time();
    world.seconds(1);
    EXPECT_NEAR(s->size(), 16 - 20 * 0.02f, 0.021f);  // a step of 0.02 every 0.05 s
    EXPECT_EQ(Time::time(), gameTime);
    world.seconds(3);
    EXPECT_LE(s->size(), 15);
    EXPECT_GT(s->size(), 15 - 0.02f);
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
    EXPECT_FALSE(rec.of("zoom").empty());
}

TEST(SlowMotion, StopcamManagesNeitherTimeNorZoom) {
    FeltWorld world;
    SlowMotionScript* s = world.runningSlowMotion();
    s->stopcam = true;
    Time::setTimeScale(0.3f);
    s->_SlowOnHit();
    world.frames(30);
    EXPECT_FLOAT_EQ(Time::timeScale, 0.3f);
    EXPECT_FLOAT_EQ(s->size(), 16);
    // A death neither: nothing would ever bring its 0.01 back.
    s->_SlowOnHit();
    s->_slowOnDeath();
    world.seconds(1);
    EXPECT_FLOAT_EQ(Time::timeScale, 0.3f);
}

TEST(SlowMotion, DuringHitSlowMotionWithAllInViewTheCameraClosesInToTheMinimum) {
    FeltWorld world;
    SlowMotionScript* s = world.runningSlowMotion();
    s->ortgSizeMin = 15.05f;
    s->realtimeCDOnHit = 1;  // the whole test in one window
    s->setLookedPlayer(true);
    s->_SlowOnHit();
    world.frames(1);
    EXPECT_NEAR(s->size(), 15.9f, 1e-4f);
    world.frames(11);  // 0.1 per frame until no longer above the minimum
    EXPECT_LE(s->size(), 15.05f);
    EXPECT_GT(s->size(), 15.05f - 0.1f);
    const float closeUp = s->size();
    world.frames(2);
    EXPECT_EQ(s->size(), closeUp);
}

}  // namespace
