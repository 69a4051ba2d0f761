// The camera's shake on blows: its size follows the blow's force and dies away
// in a quarter of a second; the options keep it still; it moves only what is
// drawn, never the camera that framing and slow motion read.
#include <gtest/gtest.h>

#include <cmath>

#include "AccessOptions.h"
#include "FeltWorld.h"
#include "FighterPorts.h"
#include "ScreenShake.h"
#include "StoredKeys.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

TEST(ScreenShakeOptions, OnByDefaultAndOffWithReducedFlashingOrItsOwnOption) {
    struct Case {
        int lessFlash, noShake;
        bool shakes;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}};
    for (const Case& c : cases) {
        FeltWorld world;  // a fresh store: neither key written
        ScreenShake fresh;
        EXPECT_TRUE(fresh.kick(2)) << "on while neither key is written";
        Store::setInt(keys::OPT_LESSFLASH, c.lessFlash);
        Store::setInt(keys::OPT_NOSHAKE, c.noShake);
        ScreenShake s;
        EXPECT_EQ(s.kick(2), c.shakes) << c.lessFlash << c.noShake;
        EXPECT_EQ(s.still(), !c.shakes);
        EXPECT_EQ(AccessOptions::cameraShake(), c.shakes);
    }
}

TEST(ScreenShakeSize, GrowsWithForceToACapAndDiesAwayInAQuarterSecond) {
    FeltWorld world;
    float last = 0;
    for (float force : {0.5f, 1.0f, 2.0f, 3.0f}) {
        ScreenShake s;
        s.kick(force);
        EXPECT_GT(s.amplitude(), last) << force;
        last = s.amplitude();
    }
    ScreenShake huge;
    huge.kick(1000);
    EXPECT_FLOAT_EQ(huge.amplitude(), ScreenShake::kMax);

    ScreenShake s;
    s.kick(3);
    const float start = s.amplitude();
    s.kick(0.5f);  // a lighter blow during a shake does not cut it short
    EXPECT_FLOAT_EQ(s.amplitude(), start);
    float before = start;
    for (int i = 0; i < 14; ++i) {  // 60 frames a second
        s.advance(1.0f / 60);
        EXPECT_LT(s.amplitude(), before);
        EXPECT_LE(s.offset(10).length(), s.amplitude() * 10 * std::sqrt(2.0f) + 1e-6f);
        before = s.amplitude();
    }
    s.advance(ScreenShake::kDuration);
    EXPECT_TRUE(s.still());
    EXPECT_EQ(s.offset(10), Vec2(0, 0));
    s.kick(std::nanf(""));
    s.kick(-3);
    EXPECT_TRUE(s.still());
}

// The fight camera snapped on a player and an enemy, a point to look at.
class ShakenCamera : public ::testing::Test {
protected:
    void SetUp() override {
        world.fighter("Player", {-4, 1});
        world.fighter("Enemy", {4, 3});
        cs = world.camera()->addComponent<CameraScript>();
        cam = world.camera()->getComponent<Camera>();
        for (int i = 0; i < 600 && (cs->styleA || world.now() < 1); ++i) world.frames(1);
        ASSERT_FALSE(cs->styleA);
        world.frames(1);
    }
    void blow(float force) {
        auto* port = world.engine().ports().get<BlowFeelPort>();
        ASSERT_NE(port, nullptr);
        port->blowFelt(force);
    }
    FeltWorld world;
    CameraScript* cs = nullptr;
    Camera* cam = nullptr;
    const Vec2 look{3, -2};
};

TEST_F(ShakenCamera, ShiftsTheDrawingWhileTheCameraStaysPut) {
    const Vec2 at = world.cam->position();
    const float size = cam->orthographicSize;
    const Vec2 viewport = cam->worldToViewportPoint(look);
    const Vec2 screen = cam->worldToScreenPoint(look);
    EXPECT_EQ(at, cs->target);
    EventRecorder rec;
    blow(3);
    ASSERT_EQ(rec.of("shake").size(), 1u);
    EXPECT_FLOAT_EQ(rec.of("shake")[0]["force"].get<float>(), 3);
    bool shifted = false;
    for (int i = 0; i < 20; ++i) {
        world.frames(1);
        shifted |= cam->drawShift.length() > 0.01f;
        EXPECT_EQ(world.cam->position(), at);
        EXPECT_EQ(cam->orthographicSize, size);
        EXPECT_EQ(cam->worldToViewportPoint(look), viewport);
        EXPECT_EQ(cam->worldToScreenPoint(look), screen);
        EXPECT_EQ(cam->worldToDrawPoint(look), cam->worldToScreenPoint(look - cam->drawShift));
    }
    EXPECT_TRUE(shifted);
    world.seconds(0.1);
    EXPECT_EQ(cam->drawShift, Vec2(0, 0));
    EXPECT_EQ(cam->worldToDrawPoint(look), screen);
}

TEST_F(ShakenCamera, StaysStillWithTheOptionOff) {
    Store::setInt(keys::OPT_NOSHAKE, 1);
    EventRecorder rec;
    blow(6);
    world.frames(5);
    EXPECT_EQ(cam->drawShift, Vec2(0, 0));
    EXPECT_TRUE(rec.of("shake").empty());
}

}  // namespace
