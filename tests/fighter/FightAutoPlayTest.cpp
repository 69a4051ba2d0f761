#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AutoPlay.h"
#include "BadLogic.h"
#include "FighterBuilder.h"
#include "Input.h"
#include "Records.h"
#include "RunConfig.h"
#include "TestWorld.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Presses F2 for one frame, as a keyboard does, in the frame's input phase.
struct F2Key : EngineSystem {
    bool press = false;
    void beginFrame() override {
        Input::setKey(Key::F2, press);
        press = false;
    }
};

class AutoPlayDriver : public ::testing::Test {
protected:
    void SetUp() override {
        Records::resetAll();
        AutoPlay::forgetToggle();
        RunConfig::set("autoplay");
        player = buildFighter(*w.engine, "Player", {0, 0}, 10, false, false);
        near = buildFighter(*w.engine, "Enemy", {-5, 0}, 1, false, false);
        far = buildFighter(*w.engine, "Enemy", {0, 8}, 1, false, false);
        driver = player.root->addComponent<AutoPlay>();
        w.engine->addSystem(&key);
    }
    void TearDown() override {
        w.engine->removeSystem(&key);
        RunConfig::clear();
        AutoPlay::forgetToggle();
        Input::reset();
    }
    Vec2 stick() const { return {Input::getAxis("Horizontal"), Input::getAxis("Vertical")}; }
    // The stick points at `to` up to the driver's wandering offset.
    void expectTowards(Vec2 to, const char* what) {
        Vec2 s = stick();
        Vec2 d = (to - player.center->position()).normalized();
        EXPECT_NEAR(s.length(), 1.0f, 1e-4f) << what;
        EXPECT_GE(Vec2::dot(s, d), std::cos(driver->maxWeave * kDeg2Rad) - 1e-4f) << what;
    }

    // Holds the player knocked back (steering locked) for `seconds`.
    void knockedBack(double seconds) {
        double end = Time::unscaledTime() + seconds;
        while (Time::unscaledTime() < end) {
            player.movement->isAdded = true;
            w.frames(1);
        }
        player.movement->isAdded = false;
    }
    bool breaking() const { return std::string(driver->mode()) == "break away"; }

    TestWorld w;
    F2Key key;
    TestFighter player, near, far;
    AutoPlay* driver = nullptr;
};

TEST_F(AutoPlayDriver, SteersAtTheNearestLivingEnemy) {
    for (int i = 0; i < 90; ++i) {
        w.frames(1);
        expectTowards(near.center->position(), "nearest enemy");
    }
    EXPECT_EQ(driver->target(), near.root);
    near.health->changeHealth(1);
    w.frames(20);  // the list of enemies is looked up again every quarter of a second
    EXPECT_EQ(driver->target(), far.root);
    expectTowards(far.center->position(), "the other enemy once the first is dead");
    far.health->changeHealth(1);
    w.frames(20);
    EXPECT_EQ(stick(), Vec2(0, 0));
}

TEST_F(AutoPlayDriver, DeadPlayerLetsGoOfTheStick) {
    w.frames(5);
    ASSERT_NE(stick(), Vec2(0, 0));
    player.health->changeHealth(10);
    w.frames(1);
    EXPECT_EQ(stick(), Vec2(0, 0));
}

TEST_F(AutoPlayDriver, F2TogglesItAndTheChoiceOutlivesARestart) {
    w.frames(3);
    ASSERT_NE(stick(), Vec2(0, 0));
    key.press = true;
    w.frames(2);
    EXPECT_FALSE(driver->active);
    EXPECT_EQ(stick(), Vec2(0, 0));
    // A fresh driver (the Sandbox restarted) keeps the person's choice over --autoplay.
    auto* again = player.root->addComponent<AutoPlay>();
    driver->setEnabled(false);
    w.frames(2);
    EXPECT_FALSE(again->active);
    EXPECT_EQ(stick(), Vec2(0, 0));
    key.press = true;
    w.frames(2);
    EXPECT_TRUE(again->active);
    EXPECT_NE(stick(), Vec2(0, 0));
}

// Nobody hurt for `stallTime`: the driver breaks away from the enemy for
// `breakTime` of steering; time knocked back, when the stick does nothing, does
// not count. Then it comes in again, and a blow restarts the watch.
TEST_F(AutoPlayDriver, FightWithoutProgressBreaksAwayForItsSteeringTime) {
    EventRecorder rec;
    w.seconds(driver->stallTime - 0.1);
    EXPECT_FALSE(breaking());
    w.seconds(0.2);
    ASSERT_TRUE(breaking());
    EXPECT_GT(Vec2::dot(stick(), player.center->position() - near.root->position()), 0.0f) << "away from the enemy";
    knockedBack(2.0);
    w.frames(1);
    EXPECT_TRUE(breaking()) << "knocked back, the break waits";
    w.seconds(driver->breakTime + 0.1);
    EXPECT_FALSE(breaking());
    ASSERT_FALSE(rec.of("autoplay").empty());
    EXPECT_EQ(rec.of("autoplay").back()["fighter"], "Player");
    int breaks = 0;
    for (auto& e : rec.of("autoplay")) breaks += e["state"] == "break away";
    EXPECT_EQ(breaks, 1);
    // A blow now and then is progress.
    for (int i = 0; i < 3; ++i) {
        w.seconds(driver->stallTime - 1);
        player.health->changeHealth(1);
        EXPECT_FALSE(breaking());
    }
}

// Knocked back nearly all the time and no blow landed on the enemy for
// `lockTime`: the limbs are caught in the enemy's, even while the player is
// still hurt now and then. Blows landed on the enemy are progress.
TEST_F(AutoPlayDriver, KnockedBackWithoutABlowOnTheEnemyIsALock) {
    player.health->health = 30;
    near.health->health = 30;
    for (bool enemyHurt : {false, true}) {
        SCOPED_TRACE(enemyHurt ? "blows land on the enemy" : "only the player is hurt");
        bool broke = false;
        for (int second = 0; second < 8 && !broke; ++second) {
            (enemyHurt ? near : player).health->changeHealth(1);
            double end = Time::unscaledTime() + 1.0;
            while (Time::unscaledTime() < end && !broke) {
                player.movement->isAdded = true;
                w.frames(1);
                broke = breaking();
            }
        }
        EXPECT_EQ(broke, !enemyHurt);
        player.movement->isAdded = false;
        w.seconds(driver->breakTime * 6);  // any break is over
    }
}

// A fighter next to the spikes steers off them before it goes for the enemy.
TEST_F(AutoPlayDriver, StaysOffTheSpikes) {
    auto* spikes = new GameObject("Spikes");
    spikes->tag = "SPIKES";
    spikes->addComponent<BoxCollider2D>()->setSize({2.0f, 0.4f});
    spikes->setPosition(player.root->position() + Vec2{-0.8f, -0.5f});
    w.engine->adopt(spikes);
    w.frames(1);
    Vec2 s = stick();
    Vec2 off = (player.center->position() - spikes->position()).normalized();
    EXPECT_GT(Vec2::dot(s, off), 0.5f) << s.x << ", " << s.y;
}

}  // namespace

