// While a tape plays, the game gets the tape's device inputs at the point of
// the frame where the devices' own would arrive.
#include <gtest/gtest.h>

#include "GfxFixture.h"
#include "InputTape.h"

namespace brunthe::test {
namespace {

using K = TapeInput::Kind;

// Uses the headless 1280x720 fixture as it is; the tape stands in for the devices.
class DeviceTape : public GfxFixture {};

TEST_F(DeviceTape, EveryKindOfDeviceInputOfAPlayedTapeReachesTheGame) {
    int clicks = 0;
    GameObject* c = canvas();
    Button* b = button("btn", c, {0, 0}, {200, 100}, &clicks);
    Vec2 at = centre(b->gameObject());

    InputTape tape(InputTape::Mode::Play);
    // The pointer goes down on the button's centre, (640, 360) on this screen. Steer 0 is read
    // below as W and Key 0 as Escape, while pad 2 feeds the second pair of axes.
    tape.addFrame(0.02, {TapeInput::of(K::Pointer, true, 0, at.x, at.y), TapeInput::of(K::Steer, true, 0),
                         TapeInput::of(K::Pad, false, 2, 0.5f, -0.25f), TapeInput::of(K::Key, true, 0)});
    tape.addFrame(0.02, {TapeInput::of(K::Pointer, false, 0, at.x, at.y)});
    // The resize waits until the click is over: at was worked out for 1280x720, and on a 640x480
    // screen the button's centre moves to (320, 240).
    tape.addFrame(0.02, {TapeInput::of(K::Screen, false, 0, 640, 480)});
    tape.addFrame(0.02, {TapeInput::of(K::Release)});
    InputTape::setActive(&tape);
    double dt = 0;

    // nextFrame must come before the engine frame, since it fills dt with the length that frame is
    // run with.
    ASSERT_TRUE(tape.nextFrame(dt));
    world.frames(1, dt);
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_EQ(Input::getAxis("Vertical"), 1);  // W
    EXPECT_EQ(Input::getAxis("Horizontal2"), 0.5f);
    EXPECT_EQ(Input::getAxis("Vertical2"), -0.25f);
    EXPECT_TRUE(Input::getKeyDown(Key::Escape));

    ASSERT_TRUE(tape.nextFrame(dt));
    world.frames(1, dt);
    EXPECT_EQ(clicks, 1) << "a press and release on the button is a click";

    ASSERT_TRUE(tape.nextFrame(dt));
    world.frames(1, dt);
    EXPECT_EQ(Input::screenSize(), (Vec2{640, 480}));
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    // The picture has to be rendered again before it is read, so that it is drawn at the new size.
    gfx->render();
    ASSERT_TRUE(gfx->readPixels(px, w, h));
    EXPECT_EQ(w, 640) << "the offscreen picture takes the tape's size";

    ASSERT_TRUE(tape.nextFrame(dt));
    world.frames(1, dt);
    // No entry lifts the key, W or the pad's stick one by one; after the Release frame they read
    // as let go.
    EXPECT_FALSE(Input::getKey(Key::Escape));
    EXPECT_EQ(Input::getAxis("Vertical"), 0);
    EXPECT_EQ(Input::getAxis("Horizontal2"), 0);
}

}  // namespace
}  // namespace brunthe::test
