#include <gtest/gtest.h>

#include <cmath>

#include "AutoPlay.h"
#include "BadLogic.h"
#include "FighterBuilder.h"
#include "Input.h"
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
        BadLogic::resetDefaults();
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

}  // namespace
