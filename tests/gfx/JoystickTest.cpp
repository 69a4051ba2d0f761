/*
 * Checks how on-screen sticks, keys, pads and scripted pointers turn into the axes of two players.
 * The fixture lays two stick areas side by side, the left one on the default axes and the right
 * one renamed to the second pair. Tests press and drag in screen pixels, where y grows downwards,
 * and read axes where up is positive, so vertical signs flip. Axes are mostly read after a frame,
 * once the sticks have taken in the pointer.
 */
#include <gtest/gtest.h>

#include "GfxFixture.h"
#include "ScriptedInput.h"

namespace brunthe {
namespace {

using test::GfxFixture;

class JoystickTest : public GfxFixture {
protected:
    void SetUp() override {
        GameObject* c = canvas();
        // The two layouts: left and right halves of the lower screen.
        left = area("JoyLeft", c, {0, 0}, {0.5f, 0.6f});
        // Anchors count from the bottom left, so the areas cover the lower 60% of the screen: y
        // from 288 to 720 in pixels, split at x = 640.
        right = area("JoyRight", c, {0.5f, 0}, {1, 0.6f});
        right->horizontalAxis = "Horizontal2";
        right->verticalAxis = "Vertical2";
    }
    Joystick* area(const std::string& name, GameObject* c, Vec2 amin, Vec2 amax) {
        // With zero size and position, the rectangle is exactly the span between its anchors.
        GameObject* o = rect(name, c, {}, {});
        auto* rt = o->getComponent<RectTransform>();
        rt->anchorMin = amin;
        rt->anchorMax = amax;
        auto* j = o->addComponent<Joystick>();
        j->radius = 100;  // canvas units = pixels on a 1280x720 screen
        return j;
    }
    // Any player number other than 1 reads the second pair.
    static Vec2 axes(int player) {
        return player == 1 ? Vec2{Input::getAxis("Horizontal"), Input::getAxis("Vertical")}
                           : Vec2{Input::getAxis("Horizontal2"), Input::getAxis("Vertical2")};
    }
    Joystick* left = nullptr;
    Joystick* right = nullptr;
};

TEST_F(JoystickTest, PointerDeflectionGivesAxesInMinusOneToOne) {
    const Vec2 start{300, 500};
    struct Case {
        Vec2 move;  // screen pixels, y down
        Vec2 axes;
    };
    // Each expected value is the move divided by the radius of 100, with y flipped: 40 pixels down
    // gives -0.4, so values outside the dead zone are not rescaled. A move of (300, 400) is 500
    // long and is cut to length 1, giving (0.6, -0.8).
    const Case cases[] = {
        {{50, 0}, {0.5f, 0}},      {{-100, 0}, {-1, 0}},   {{0, -100}, {0, 1}},    {{0, 40}, {0, -0.4f}},
        {{300, 0}, {1, 0}},        {{60, 80}, {0.6f, -0.8f}}, {{3, 0}, {0, 0}},   // inside the dead zone
        {{300, 400}, {0.6f, -0.8f}},  // beyond the rim: the direction is kept
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.move.x) + "," + std::to_string(k.move.y));
        // Deflection counts from the point pressed, not from the middle of the area, which is at
        // (320, 504).
        press(start);
        EXPECT_TRUE(left->held());
        moveTo(start + k.move);
        Vec2 a = axes(1);
        EXPECT_NEAR(a.x, k.axes.x, 1e-3);
        EXPECT_NEAR(a.y, k.axes.y, 1e-3);
        EXPECT_EQ(axes(2), Vec2{}) << "player two's axes stay untouched";
        release(start + k.move);
        EXPECT_EQ(axes(1), Vec2{}) << "released reads 0";
    }
}

TEST_F(JoystickTest, TwoFingersSteerBothPlayers) {
    press({300, 500});
    // The mouse-like pointer holds the left stick while touch 1 takes the right one. Ui::touch
    // does not run a frame itself, so one is stepped before the axes are read.
    Ui::touch(1, true, {1000, 500});
    moveTo({350, 500});
    Ui::touch(1, true, {1000, 400});
    world.frames(1);
    EXPECT_NEAR(axes(1).x, 0.5f, 1e-3);
    EXPECT_NEAR(axes(2).y, 1, 1e-3);
    Ui::touch(1, false, {1000, 400});
    world.frames(1);
    // Lifting one finger must clear only its own stick; the left one keeps its 50 of 100 pixels.
    EXPECT_EQ(axes(2), Vec2{});
    EXPECT_NEAR(axes(1).x, 0.5f, 1e-3);
    release({350, 500});
}

TEST_F(JoystickTest, HidingTheLayoutReleasesItsAxes) {
    press({300, 500});
    moveTo({400, 500});
    EXPECT_NEAR(axes(1).x, 1, 1e-3);
    // The pointer is still down here, so the axes must clear because the stick was hidden, not
    // because it was released.
    left->gameObject()->setActive(false);
    world.frames(1);
    EXPECT_EQ(axes(1), Vec2{});
    release({400, 500});
    // The other layout takes the same place when it publishes player one's axes.
    right->horizontalAxis = "Horizontal";
    right->verticalAxis = "Vertical";
    press({900, 500});
    moveTo({850, 500});
    EXPECT_NEAR(axes(1).x, -0.5f, 1e-3);
    release({850, 500});
}

TEST_F(JoystickTest, KeyboardFeedsBothPlayersAxes) {
    struct Case {
        std::vector<DeviceKey> held;
        Vec2 one, two;
    };
    using K = DeviceKey;
    // Opposite keys cancel to 0, and two keys at right angles give (-1, 1) without being shortened
    // to length 1.
    const Case cases[] = {
        {{K::D}, {1, 0}, {0, 0}},
        {{K::A, K::W}, {-1, 1}, {0, 0}},
        {{K::A, K::D}, {0, 0}, {0, 0}},
        {{K::Right, K::Down}, {0, 0}, {1, -1}},
        {{K::S, K::Left}, {0, -1}, {-1, 0}},
        {{}, {0, 0}, {0, 0}},
    };
    for (const auto& k : cases) {
        // Keys stay held until changed, so those of the previous case are dropped first.
        InputDevices::reset();
        for (auto key : k.held) InputDevices::setKey(key, true);
        world.frames(1);
        EXPECT_EQ(axes(1), k.one);
        EXPECT_EQ(axes(2), k.two);
    }
    // A key and the stick add up, clamped.
    InputDevices::reset();
    InputDevices::setKey(K::D, true);
    press({300, 500});
    moveTo({250, 500});
    // The key gives +1 and the stick -50/100, which makes 0.5; without the key only -0.5 is left.
    EXPECT_NEAR(axes(1).x, 0.5f, 1e-3);
    InputDevices::setKey(K::D, false);
    world.frames(1);
    EXPECT_NEAR(axes(1).x, -0.5f, 1e-3);
    release({250, 500});
    InputDevices::setPad(2, {0, -0.7f});
    // The pad's value is read at once, with no frame in between.
    EXPECT_NEAR(axes(2).y, -0.7f, 1e-6);
}

TEST_F(JoystickTest, ScriptedPointerDrivesTheStick) {
    // Added after the drawing system: its input lands after the pointer was read this frame.
    ScriptedInput script;
    std::string error;
    // Positions are fractions of the screen: the press is at (320, 540), inside the left area, and
    // the move goes up to y = 432.
    ASSERT_TRUE(script.loadJson(nlohmann::json::parse(R"([
        {"t": 0.05, "pointer": {"down": true, "x": 0.25, "y": 0.75}},
        {"t": 0.10, "pointer": {"down": true, "x": 0.25, "y": 0.6}},
        {"t": 0.30, "pointer": {"down": false, "x": 0.25, "y": 0.6}}])"),
                                error))
        << error;
    world.engine->addSystem(&script);
    world.seconds(0.2);
    // 0.15 of 720 pixels up, against a radius of 100 pixels: full deflection.
    EXPECT_NEAR(axes(1).y, 1, 1e-3);
    EXPECT_NEAR(axes(1).x, 0, 1e-3);
    // This brings the time to 0.4 s, past the release at 0.30 s.
    world.seconds(0.2);
    EXPECT_EQ(axes(1), Vec2{});
    // The script is a local object, so the engine must let go of it before it goes out of scope.
    world.engine->removeSystem(&script);
}

}  // namespace
}  // namespace brunthe
