// The joystick drivers and the joystick placement, on objects built in the test.
#include <gtest/gtest.h>

#include "Engine.h"
#include "LocomotionWorld.h"
#include "Input.h"
#include "MovementScript.h"
#include "PlayerMovement.h"
#include "PlayerNumberTwoMovement.h"
#include "SettingCanvasByTav.h"
#include "TestWorld.h"
#include "Ui.h"

namespace brunthe::test {
namespace {

// Builds the smallest fighter a driver can steer. The movement link is set by hand, before any
// frame runs, and the engine owns the object, so the returned pointer is good only while that
// engine keeps it.
template <class Driver>
Driver* fighterWith(Engine& engine, const char* name) {
    GameObject* go = engine.createObject(name);
    auto* m = go->addComponent<MovementScript>();
    auto* d = go->addComponent<Driver>();
    d->movement = m;
    return d;
}

TEST(LocomotionDrivers, EachDriverReadsOnlyItsOwnAxes) {
    TestWorld w;
    auto* one = fighterWith<PlayerMovement>(*w.engine, "One");
    auto* two = fighterWith<PlayerNumberTwoMovement>(*w.engine, "Two");
    // Four different values, so a crossed axis shows up: a first driver reading "Horizontal2"
    // would give h = -0.5 instead of 1.
    Input::setAxis("test", "Horizontal", 1.0f);
    Input::setAxis("test", "Vertical", -0.25f);
    Input::setAxis("test", "Horizontal2", -0.5f);
    Input::setAxis("test", "Vertical2", 0.75f);
    w.frames(1);
    EXPECT_EQ(PlayerMovement::Instance.get(), one);
    EXPECT_EQ(PlayerNumberTwoMovement::Instance.get(), two);
    EXPECT_FLOAT_EQ(one->movement->h, 1.0f);
    EXPECT_FLOAT_EQ(one->movement->v, -0.25f);
    EXPECT_FLOAT_EQ(two->movement->h, -0.5f);
    EXPECT_FLOAT_EQ(two->movement->v, 0.75f);

    // Released: both send (0, 0) every frame.
    Input::clearSource("test");
    // The movement still holds the last frame's values here. A driver that skipped idle input
    // would leave h at 1, so the zeros prove that it writes them.
    w.frames(1);
    for (PlayerDriver* d : {static_cast<PlayerDriver*>(one), static_cast<PlayerDriver*>(two)}) {
        EXPECT_FLOAT_EQ(d->movement->h, 0.0f);
        EXPECT_FLOAT_EQ(d->movement->v, 0.0f);
    }
    // Without a health component the health operations do nothing.
    EXPECT_EQ(one->perHealthLeft(), 0);
    // No expectation follows these two calls; they pass by returning without a crash.
    one->resetDameHealth();
    one->revivePlayer();
}

TEST(LocomotionDrivers, JoystickFollowsTheHeldPointerAndStaysWhenReleased) {
    TestWorld w;
    Input::setScreenSize({1280, 720});
    GameObject* canvas = w.engine->createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>();
    GameObject* joy = w.engine->createObject("Joystick", canvas);
    auto* rect = joy->addComponent<RectTransform>();
    auto* tav = canvas->addComponent<SettingCanvasByTav>();
    tav->JoystickMain = rect;

    Input::setPointer(true, {300, 500});
    w.frames(1);
    EXPECT_NEAR(rect->screenPosition().x, 300, 0.5f);
    EXPECT_NEAR(rect->screenPosition().y, 500, 0.5f);
    // A second point while still held tells following apart from a single placement at the press.
    Input::setPointer(true, {320, 480});
    w.frames(1);
    EXPECT_NEAR(rect->screenPosition().x, 320, 0.5f);
    // The release happens far from the joystick, so a placement that ignored the held state would
    // jump to (900, 100).
    Input::setPointer(false, {900, 100});
    w.frames(2);
    EXPECT_NEAR(rect->screenPosition().x, 320, 0.5f);
    EXPECT_NEAR(rect->screenPosition().y, 480, 0.5f);
}

// The Arena's floating joystick under a dragged mouse steers the player.
TEST(LocomotionDrivers, MouseDragOnTheJoystickSteersThePlayer) {
    LocomotionWorld a("Arena");
    ASSERT_TRUE(a.loaded);
    a.frames(10);
    Vec2 screen = Input::screenSize();
    float x0 = a.rb->worldCenterOfMass().x;
    // Press first and let frames run, so the joystick settles under the pointer and the later move
    // counts as an offset from it.
    Input::setPointer(true, {screen.x * 0.3f, screen.y * 0.6f});
    a.frames(2);
    // Same height, 0.15 of the width to the right: 192 pixels on a 1280 wide screen, enough for
    // the axis to reach its full 1.
    Input::setPointer(true, {screen.x * 0.45f, screen.y * 0.6f});
    a.frames(2);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(a.m->h, 1.0f);
    a.seconds(1.0);
    EXPECT_GT(a.rb->worldCenterOfMass().x, x0 + 5.0f);
    // Released at the dragged point, so the axis returns to 0 through the release and not through
    // the pointer moving back.
    Input::setPointer(false, {screen.x * 0.45f, screen.y * 0.6f});
    a.frames(2);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(a.m->h, 0.0f);
}

}  // namespace
}  // namespace brunthe::test
