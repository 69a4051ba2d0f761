/*
 * Checks the camera's conversions between world, viewport and screen, the choice of main camera,
 * sprite bounds and the sprites built in code. The conversions depend on the window's size as well
 * as on the camera, so the tests resize the fixture's graphics system and move the camera's object
 * before asking. Pixel checks read the sprite's pixel array directly, with no drawing involved.
 */
#include <gtest/gtest.h>

#include "Camera.h"
#include "GfxFixture.h"
#include "Sprites.h"
#include "UiArt.h"

namespace brunthe {
namespace {

using test::GfxFixture;

class CameraTest : public GfxFixture {};

TEST_F(CameraTest, WorldToViewportAtSeveralSizesAndScreens) {
    GameObject* o = world.engine->createObject("Main Camera");
    o->tag = "MainCamera";
    auto* cam = o->addComponent<Camera>();
    ASSERT_EQ(Camera::main(), cam);
    struct Case {
        float size;
        int w, h;
        Vec2 camPos, world, viewport;
    };
    // orthographicSize is half the view's height in world units; half the width is that times w /
    // h. At size 5 on 1280x720 the half width is 80/9, so x = -40/9 lies a quarter of the view
    // left of centre, at 0.25. At size 10 on 2520x1080 it is 70/3, so 35/3 right of the camera
    // gives 0.75. Points out of view are not clamped: 1.5 is a valid result.
    const Case cases[] = {
        {5, 1280, 720, {0, 0}, {0, 0}, {0.5f, 0.5f}},
        {5, 1280, 720, {0, 0}, {80.0f / 9, 5}, {1, 1}},
        {5, 1280, 720, {0, 0}, {-40.0f / 9, -2.5f}, {0.25f, 0.25f}},
        {2.5f, 1280, 720, {0, 0}, {20.0f / 9, 1.25f}, {0.75f, 0.75f}},   // zoomed in: the same point is farther out
        {2.5f, 1280, 720, {0, 0}, {80.0f / 9, 5}, {1.5f, 1.5f}},
        {10, 2520, 1080, {3, -1}, {3 + 35.0f / 3, 4}, {0.75f, 0.75f}},  // 21:9, moved camera
        {5, 720, 1280, {0, 0}, {2.8125f, 5}, {1, 1}},                    // portrait
        {5, 1280, 720, {2, 1}, {2, 1}, {0.5f, 0.5f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("size " + std::to_string(k.size) + " screen " + std::to_string(k.w) + "x" + std::to_string(k.h));
        // Size, zoom and position all change between rows on one camera, so a value kept from the
        // row before would show up as a wrong result.
        gfx->resize(k.w, k.h);
        cam->orthographicSize = k.size;
        o->setPosition(k.camPos);
        Vec2 v = cam->worldToViewportPoint(k.world);
        EXPECT_NEAR(v.x, k.viewport.x, 1e-4);
        EXPECT_NEAR(v.y, k.viewport.y, 1e-4);
        Vec2 back = cam->viewportToWorldPoint(v);
        EXPECT_NEAR(back.x, k.world.x, 1e-3);
        EXPECT_NEAR(back.y, k.world.y, 1e-3);
        // Screen pixels run from the top-left corner, y down.
        Vec2 s = cam->worldToScreenPoint(k.world);
        EXPECT_NEAR(s.x, k.viewport.x * k.w, 0.05);
        EXPECT_NEAR(s.y, (1 - k.viewport.y) * k.h, 0.05);
        Vec2 w = cam->screenToWorldPoint(s);
        EXPECT_NEAR(w.x, k.world.x, 1e-3);
        EXPECT_NEAR(w.y, k.world.y, 1e-3);
    }
}

// The untagged camera is created first, so creation order alone would pick the wrong one. With
// both objects inactive the result is null, which callers must expect.
TEST_F(CameraTest, MainCameraPrefersTheTaggedOneAndSkipsInactive) {
    GameObject* a = world.engine->createObject("Other");
    auto* ca = a->addComponent<Camera>();
    GameObject* b = world.engine->createObject("Main Camera");
    b->tag = "MainCamera";
    auto* cb = b->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), cb);
    b->setActive(false);
    EXPECT_EQ(Camera::main(), ca);
    a->setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

// Bounds are an axis-aligned box around the turned sprite: a quarter turn makes 4 x 2 into 2 x 4.
// An unknown sprite gives a size of 0 rather than the last sprite's bounds.
TEST_F(CameraTest, SpriteBoundsFollowScaleAndRotation) {
    GameObject* o = world.engine->createObject("Background");
    auto* sr = o->addComponent<SpriteRenderer>();
    sr->sprite = "box";  // 1 x 1 world unit
    o->setPosition({2, 3});
    o->setLocalScale({4, 2});
    SpriteBounds b = sr->bounds();
    EXPECT_NEAR(b.size().x, 4, 1e-4);
    EXPECT_NEAR(b.size().y, 2, 1e-4);
    EXPECT_NEAR(b.center().x, 2, 1e-4);
    EXPECT_NEAR(b.center().y, 3, 1e-4);
    o->setRotation(90);
    b = sr->bounds();
    EXPECT_NEAR(b.size().x, 2, 1e-3);
    EXPECT_NEAR(b.size().y, 4, 1e-3);
    sr->sprite = "no such sprite";
    b = sr->bounds();
    EXPECT_FLOAT_EQ(b.size().x, 0);
}

// Pixels are stored row by row, so the middle one is at (height / 2) * width + width / 2. The
// lowest byte of a pixel is its alpha, which is what the 0xff masks read.
TEST_F(CameraTest, ProceduralSpritesAreReachedByName) {
    for (const char* name : {"box", "circle", "ring", "limb", "head", "arrow", "softcircle", "rounded", "jtzs_wo",
                             "jtzs_di", "jtzs_wj1", "jtzs_wj2"}) {
        const SpriteInfo* s = Sprites::get(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_GT(s->width, 0) << name;
        EXPECT_EQ(s->pixels.size(), static_cast<size_t>(s->width) * s->height) << name;
    }
    // A limb is long and rounded: its corners are clear, its middle solid.
    const SpriteInfo* limb = Sprites::get("limb");
    EXPECT_EQ(limb->pixels[0] & 0xff, 0u);
    EXPECT_EQ(limb->pixels[static_cast<size_t>(limb->height / 2) * limb->width + limb->width / 2] & 0xff, 0xffu);
    EXPECT_GT(limb->worldSize().y, 3 * limb->worldSize().x);
    // The interface art is built in too; the sliced pieces keep clear corners,
    // a solid middle and borders that leave a middle to stretch.
    for (const std::string& name : UiArt::names()) EXPECT_NE(Sprites::get(name), nullptr) << name;
    for (const char* name : {"button", "panel"}) {
        const SpriteInfo* s = Sprites::get(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->pixels[0] & 0xff, 0u) << name;
        EXPECT_EQ(s->pixels[static_cast<size_t>(s->height / 2) * s->width + s->width / 2] & 0xff, 0xffu) << name;
        // Borders 0 and 2 are taken from the width, 1 and 3 from the height; each pair must leave
        // at least one pixel between them.
        EXPECT_LT(s->border[0] + s->border[2], s->width) << name;
        EXPECT_LT(s->border[1] + s->border[3], s->height) << name;
        EXPECT_GT(s->border[0], 0) << name;
    }

    Sprites::paint("dot", 4, 4, 4, [](float, float) { return Color{1, 0, 0, 1}; });
    ASSERT_NE(Sprites::get("dot"), nullptr);
    // Index 5 in a sprite 4 wide is row 1, column 1. Opaque red reads 0xff0000ff: red in the top
    // byte, alpha in the lowest.
    EXPECT_EQ(Sprites::get("dot")->pixels[5], 0xff0000ffu);
    EXPECT_EQ(Sprites::get("../../etc/passwd"), nullptr);
}

}  // namespace
}  // namespace brunthe
