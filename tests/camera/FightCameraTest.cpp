// The fight camera frames the player and the enemies still framed, glides when
// that set changes, and judges whether the farthest fighter is well in view.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "BackgroundAutoScale.h"
#include "CameraScript.h"
#include "EffectFadeCamera.h"
#include "FeltWorld.h"
#include "OldTVScript.h"
#include "SandboxFraming.h"
#include "Sprites.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

class FightCamera : public ::testing::Test {
protected:
    // The player at (-4, 1), enemies at (2, 0), (6, 0), (10, 3); the Sandbox's
    // framing names the enemies; an overlay with its tween.
    void SetUp() override {
        player = world.fighter("Player", {-4, 1});
        for (Vec2 at : {Vec2{2, 0}, Vec2{6, 0}, Vec2{10, 3}}) enemies.push_back(world.fighter("Enemy", at));
        world.engine().createObject("SandboxFraming")->addComponent<SandboxFraming>();
        GameObject* tv = world.engine().createObject("OldTV");
        tween = tv->addComponent<AlphaTween>();
        tween->from = 0.4f;
        tween->to = 0;
        tween->duration = 0.3f;
        oldTV = tv->addComponent<OldTVScript>();
        oldTV->twAl = tween;
        cs = world.camera()->addComponent<CameraScript>();
        cs->OldTV = oldTV;
    }
    Vec2 camPos() const { return world.cam->position(); }
    // Frames until the glide is over; false if it lasts beyond `limit` seconds.
    bool untilSnapped(double limit = 5) {
        for (double end = world.now() + limit; world.now() < end;) {
            world.frames(1);
            if (!cs->styleA) return true;
        }
        return false;
    }

    FeltWorld world;
    GameObject* player = nullptr;
    std::vector<GameObject*> enemies;
    AlphaTween* tween = nullptr;
    OldTVScript* oldTV = nullptr;
    CameraScript* cs = nullptr;
};

TEST_F(FightCamera, OpensWithAGlideToTheAverageThenSnaps) {
    world.frames(1);
    EXPECT_TRUE(cs->styleA);
    EXPECT_EQ(cs->countIndex, 4);
    EXPECT_NEAR(cs->target.x, 3.5f, 1e-5f);  // (-4 + 2 + 6 + 10) / 4
    EXPECT_NEAR(cs->target.y, 1.0f, 1e-5f);  // (1 + 0 + 0 + 3) / 4
    // 5 % of the remaining way per frame.
    EXPECT_NEAR(camPos().x, 3.5f * 0.05f, 1e-5f);
    ASSERT_TRUE(untilSnapped());
    world.frames(1);
    EXPECT_EQ(camPos(), cs->target);
}

TEST_F(FightCamera, WithEveryEnemyGoneItCentresOnTheFollowPoint) {
    for (auto* e : enemies) world.engine().destroy(e);
    ASSERT_TRUE(untilSnapped());
    world.frames(1);
    EXPECT_EQ(cs->countIndex, 1);
    EXPECT_EQ(camPos(), FeltWorld::point(player)->position());
}

TEST_F(FightCamera, RemovingOneOfThreeGlidesWithTheOverlayAndSnapsAtTheFirstCheckWithinReach) {
    ASSERT_TRUE(untilSnapped());
    world.frames(1);
    // A dead fighter leaves the framing through the fighters' camera port.
    port<FightCameraPort>()->removeTarget(FeltWorld::point(enemies[2]));
    tween->sample(1);  // the overlay had faded
    world.frames(1);
    ASSERT_TRUE(cs->styleA);
    const double glideStart = world.now();
    EXPECT_TRUE(tween->enabled());
    EXPECT_LT(tween->factor(), 0.2f) << "the overlay plays again from its start";
    EXPECT_NEAR(cs->target.x, 4.0f / 3, 1e-5f);  // (-4 + 2 + 6) / 3
    EXPECT_NEAR(cs->target.y, 1.0f / 3, 1e-5f);
    // It snaps at a check 0.5 s apart, the first at which it is within 0.05.
    std::vector<std::pair<double, float>> away;  // real time, distance to the target
    for (double end = world.now() + 5; cs->styleA && world.now() < end;) {
        world.frames(1);
        away.push_back({world.now(), (camPos() - cs->target).length()});
    }
    ASSERT_FALSE(cs->styleA);
    const double checks = (world.now() - glideStart) / 0.5;
    EXPECT_NEAR(checks, std::round(checks), 0.05) << "at a 0.5 s check";
    EXPECT_LE(away.back().second, 0.05f);
    ASSERT_GT(std::round(checks), 1) << "the camera was not within reach at the first check";
    int before = 0;
    for (auto& [t, d] : away) {
        if (std::abs(t - (world.now() - 0.5)) > 1e-6) continue;
        ++before;
        EXPECT_GT(d, 0.05f) << "within reach already at the check before";
    }
    EXPECT_EQ(before, 1);
    world.frames(1);
    EXPECT_EQ(camPos(), cs->target);
    // One glide per removal: it stays snapped.
    world.seconds(1);
    EXPECT_FALSE(cs->styleA);
}

TEST_F(FightCamera, AddedEnemiesReplaceTheFramingAtTheEndOfTheFrame) {
    ASSERT_TRUE(untilSnapped());
    GameObject* newcomer = world.fighter("Enemy", {-8, 5});
    cs->addNewEnemies(1, {FeltWorld::point(newcomer), FeltWorld::point(enemies[0])});
    EXPECT_TRUE(cs->styleA);
    EXPECT_EQ(cs->enemiesTrans.size(), 3u);
    world.frames(1);
    ASSERT_EQ(cs->enemiesTrans.size(), 1u);
    EXPECT_EQ(cs->enemiesTrans[0].get(), FeltWorld::point(newcomer));
}

// The in-view test accepts the lower-left 70 % x 70 % of the view, bounds excluded.
TEST(FightCameraCheck, LowerLeftSeventyPercentWindow) {
    FeltWorld world;
    auto* cs = world.camera()->addComponent<CameraScript>();
    Camera* cam = world.cam->getComponent<Camera>();
    struct Case {
        Vec2 viewport;
        bool inView;
    };
    for (Case c : {Case{{0.7f, 0.3f}, false}, Case{{0.69f, 0.3f}, true}, Case{{0.3f, 0.0f}, false},
                   Case{{0.3f, 0.69f}, true}, Case{{0.3f, 0.7f}, false}, Case{{0.5f, 0.5f}, true}}) {
        EXPECT_EQ(cs->check(cam->viewportToWorldPoint(c.viewport)), c.inView)
            << c.viewport.x << ", " << c.viewport.y;
        EXPECT_NEAR(cs->pos.x, c.viewport.x, 1e-5f);
    }
}

TEST(MenuCamera, StepsAtMostDurationPerFrameThenJumpsBack) {
    FeltWorld world;
    world.camera();
    auto* fade = world.engine().createObject("Fade")->addComponent<EffectFadeCamera>();
    fade->From = {0, 0};
    fade->To = {{{2, 0}}, {{0, -3}}};
    fade->duration = 0.5f;
    world.frames(1);
    fade->PlayEffect(0);
    for (float expected : {0.5f, 1.0f, 1.5f}) {
        world.frames(1);
        EXPECT_NEAR(world.cam->position().x, expected, 1e-5f);
        EXPECT_TRUE(fade->playEffect);
    }
    world.frames(1);  // the fourth frame reaches the target and returns
    EXPECT_FALSE(fade->playEffect);
    EXPECT_EQ(world.cam->position(), Vec2(0, 0));
    fade->PlayEffect(7);  // no such point: nothing
    EXPECT_FALSE(fade->playEffect);
}

// A background fills the view: stretched to the camera's width and height, or
// along one axis only.
TEST(Background, StretchesToTheViewAlongTheAxesAsked) {
    struct Case {
        bool noneX, noneY;
        Vec2 scale;
    };
    const float W = 10.0f * 1280 / 720, H = 10;  // camera size 5
    for (Case c : {Case{false, false, {W / 2, H / 1}}, Case{false, true, {W / 2, 1}}, Case{true, false, {1, H / 1}}}) {
        FeltWorld world;
        world.camera();
        GameObject* bg = new GameObject("Background");
        bg->setLocalScale({3, 3});
        auto* sr = bg->addComponent<SpriteRenderer>();
        sr->sprite = "box";
        sr->size = {2, 1};
        auto* fit = bg->addComponent<BackgroundAutoScale>();
        fit->noneX = c.noneX;
        fit->noneY = c.noneY;
        world.engine().adopt(bg);
        fit->autoScale();
        EXPECT_NEAR(bg->localScale().x, c.scale.x, 1e-4f) << c.noneX << c.noneY;
        EXPECT_NEAR(bg->localScale().y, c.scale.y, 1e-4f) << c.noneX << c.noneY;
    }
}

}  // namespace
