// The camera's shake on blows: its size follows the blow's force and dies away
// in a quarter of a second; the options keep it still; it moves only what is
// drawn, never the camera that framing and slow motion read.
#include <gtest/gtest.h>

#include <cmath>

#include "AccessOptions.h"
#include "FeltWorld.h"
#include "FighterPorts.h"
#include "ScreenShake.h"
#include "Sprites.h"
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

TEST(ArenaFraming, TheDrawnViewKeepsInsideTheArenaOrCentresOnIt) {
    const Bounds arena{{-15, -5}, {15, 7}};  // 30 x 12
    struct Case {
        const char* name;
        Vec2 centre, half;
        float top;
        Vec2 shift;
    } cases[] = {
        {"inside: as it is", {0, 1}, {10, 4}, 0, {0, 0}},
        {"past the right wall", {12, 1}, {10, 4}, 0, {-7, 0}},
        {"below the floor", {-2, -4}, {10, 4}, 0, {0, 3}},
        {"larger than the arena: centred", {4, 9}, {20, 9}, 0, {-4, -8}},
        {"the top bar's share left out", {0, 1}, {10, 8}, 0.25f, {0, 2}},
    };
    for (const Case& c : cases) {
        Vec2 s = CameraScript::keepInside(c.centre, c.half, arena, c.top);
        EXPECT_NEAR(s.x, c.shift.x, 1e-5f) << c.name;
        EXPECT_NEAR(s.y, c.shift.y, 1e-5f) << c.name;
    }
    EXPECT_EQ(CameraScript::keepInside({3, 3}, {1, 1}, Bounds{{0, 0}, {0, 0}}), Vec2(0, 0)) << "no arena";
    // The top bar is 96 of 720 canvas units high from 16:9 on; at 4:3 the canvas keeps its
    // 1280 units across 1024 pixels, so the bar is 76.8 of 768 pixels.
    EXPECT_FLOAT_EQ(CameraScript::topBarShare({2340, 1080}), 96.0f / 720);
    EXPECT_NEAR(CameraScript::topBarShare({1024, 768}), 0.1f, 1e-6f);
}

TEST(ArenaFraming, TheDrawingStaysInsideWhileTheCameraFollowsTheFighters) {
    // A backdrop 10 x 6 around (20, 0): the camera's place is far outside it.
    FeltWorld framed;
    framed.fighter("Player", {0, 1});
    GameObject* arena = framed.engine().createObject("Arena");
    GameObject* back = framed.engine().createObject("Backdrop", arena);
    back->setPosition({20, 0});
    auto* sr = back->addComponent<SpriteRenderer>();
    sr->sprite = "box";
    sr->size = {10, 6};
    auto* script = framed.camera()->addComponent<CameraScript>();
    Camera* c = framed.camera()->getComponent<Camera>();
    c->orthographicSize = 2;  // a view 4 high and 16/9 of that wide: smaller than the arena
    framed.seconds(3);
    ASSERT_TRUE(script->arena.has_value());
    EXPECT_EQ(framed.cam->position(), Vec2(0, 1)) << "the camera itself is on the player";
    const Vec2 drawnCentre = framed.cam->position() + c->drawShift;
    const Vec2 half = c->viewSize() * 0.5f;
    EXPECT_NEAR(drawnCentre.x - half.x, 15, 1e-4f) << "drawn from the arena's left edge";
    EXPECT_GE(drawnCentre.y - half.y, -3 - 1e-4f);
    EXPECT_LE(drawnCentre.y + half.y - 2 * half.y * CameraScript::kTopBarShare, 3 + 1e-4f);
}

}  // namespace
