// Leg untangling, the centre point and the body push.
#include <gtest/gtest.h>

#include "AutoCheckOut.h"
#include "BodyScript.h"
#include "FixLegContact.h"
#include "HitWorld.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

class Legs : public HitWorld {
protected:
    // Loose legs (no joints): upper legs with their force points at the centre,
    // the right one `gap` to the right of the left one.
    void build(float gap) {
        F = fighter("F", "Enemy", {0, -20});
        leftUp = part(F, "3Quad_Leg_Left", {0, 0}, "腿部");
        rightUp = part(F, "3Quad_Leg_Right", {gap, 0}, "腿部");
        leftLow = part(F, "3Quad_Leg_Left (1)", {0, -3}, "", TYPE_ATTACK::KICK);
        rightLow = part(F, "3Quad_Leg_Right (1)", {gap, -3}, "", TYPE_ATTACK::KICK);
        for (GameObject* up : {leftUp, rightUp}) {
            auto* pf = new GameObject("PointForce");
            pf->setParent(up, false);
        }
        adopt(F);
        fix = leftUp->getComponent<FixLegContact>();
        // The lower pieces hang on hinges; free them so each push shows on its own body.
        for (GameObject* low : {leftLow, rightLow}) low->getComponent<HingeJoint2D>()->setEnabled(false);
        w.frames(1);
    }
    // Puts the legs back `gap` apart at rest.
    void place(float gap) {
        for (auto [o, at] : {std::pair{leftUp, Vec2{0, 0}}, std::pair{rightUp, Vec2{gap, 0}},
                             std::pair{leftLow, Vec2{0, -3}}, std::pair{rightLow, Vec2{gap, -3}}}) {
            o->setPosition(at);
            o->setRotation(0);
            o->getComponent<Rigidbody2D>()->setVelocity({0, 0});
            o->getComponent<Rigidbody2D>()->setAngularVelocity(0);
        }
    }
    static float vx(GameObject* o) { return o->getComponent<Rigidbody2D>()->velocity().x; }
    bool anyMoving() const {
        for (GameObject* o : {leftUp, rightUp, leftLow, rightLow})
            if (o->getComponent<Rigidbody2D>()->velocity().length() > 1e-4f) return true;
        return false;
    }

    HitFighter F;
    GameObject *leftUp = nullptr, *rightUp = nullptr, *leftLow = nullptr, *rightLow = nullptr;
    FixLegContact* fix = nullptr;
};

TEST_F(Legs, CloseLegsArePushedApartOnceThenNotForHalfASecond) {
    build(1.2f);
    ASSERT_NE(fix, nullptr);
    place(0.95f);
    w.seconds(0.2);
    EXPECT_NEAR(fix->distance, 0.95f, 1e-3);
    EXPECT_FALSE(anyMoving());

    place(0.85f);
    w.frames(3);
    // Each leg away from where the other belongs; lower pieces with 0.6 of the push.
    EXPECT_LT(vx(leftUp), 0);
    EXPECT_GT(vx(rightUp), 0);
    EXPECT_NEAR(vx(leftLow), 0.6f * vx(leftUp), 1e-3);
    EXPECT_NEAR(vx(rightLow), 0.6f * vx(rightUp), 1e-3);
    EXPECT_NEAR(vx(leftUp), -0.8f * 100 * 0.02f, 1e-3);  // ranger x power, one step

    // Kept close: nothing more until the half second of real time is over.
    bool pushedAgain = false;
    for (int i = 0; i < 24 && !pushedAgain; ++i) {  // 0.4 s
        place(0.85f);
        w.frames(1);
        pushedAgain = anyMoving();
    }
    EXPECT_FALSE(pushedAgain);
    for (int i = 0; i < 12 && !pushedAgain; ++i) {
        place(0.85f);
        w.frames(1);
        pushedAgain = anyMoving();
    }
    EXPECT_TRUE(pushedAgain);
}

TEST_F(Legs, NoPushOnceTheLeftUpperLegIsDisabled) {
    build(1.2f);
    swap(leftUp)->setEnabled(false);
    place(0.5f);
    w.seconds(0.2);
    EXPECT_FALSE(anyMoving());
}

class CentrePoint : public HitWorld {};

TEST_F(CentrePoint, MovesOntoTheHeadAtDeathAndBackAtRevival) {
    auto* body = new GameObject("Player");
    body->setPosition({3, 1});
    auto* head = new GameObject("HeadPlayer");
    head->setParent(body, false);
    head->setLocalPosition({0, 1.5f});
    auto* centre = new GameObject("FollowPoint");
    centre->setParent(body, false);
    centre->setLocalPosition({0, -2.71f});
    auto* check = centre->addComponent<AutoCheckOut>();
    w.engine->adopt(body);
    w.frames(1);
    EXPECT_EQ(check->headPlayer.get(), head);
    head->setLocalPosition({1, 2});  // the head has moved off as the fighter fell apart
    check->_findParentHead();
    EXPECT_EQ(centre->parent(), head);
    EXPECT_EQ(centre->position(), head->position());
    check->findParentPlayer();
    EXPECT_EQ(centre->parent(), body);
    EXPECT_EQ(centre->localPosition(), (Vec2{0, -2.71f}));
}

// Both fighter templates carry the centre point's component, so the health
// finds it and a dead fighter's centre point follows its head.
TEST_F(CentrePoint, FighterTemplatesMoveTheirCentrePointOntoTheHead) {
    for (auto [tmpl, centreName] : {std::pair{"fighters/player", "FollowPoint"}, std::pair{"fighters/enemy", "CenterPoint"}}) {
        SCOPED_TRACE(tmpl);
        GameObject* f = w.engine->instantiate(tmpl, {0, 0});
        ASSERT_NE(f, nullptr);
        w.frames(1);
        GameObject* centre = f->childNamed(centreName);
        GameObject* head = f->childNamed("HeadPlayer");
        ASSERT_TRUE(centre && head);
        auto* check = centre->getComponent<AutoCheckOut>();
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(f->getComponent<HealthScript>()->autoCheckOut.get(), check);
        check->_findParentHead();
        EXPECT_EQ(centre->parent(), head);
        check->findParentPlayer();
        EXPECT_EQ(centre->parent(), f);
        w.engine->destroy(f);
        w.frames(1);
    }
}

TEST_F(CentrePoint, BodyScriptIsPushedOnlyByItsTag) {
    auto* ball = new GameObject("Ball");
    ball->addComponent<Rigidbody2D>();
    auto* push = ball->addComponent<BodyScript>();
    push->nameTag = "platform";
    push->power = 50;
    w.engine->adopt(ball);
    auto* floor = new GameObject("Floor");
    floor->setPosition({2, -0.5f});
    w.engine->adopt(floor);
    w.frames(1);
    ASSERT_EQ(push->rg2d.get(), ball->getComponent<Rigidbody2D>());

    Collision2D c;
    c.gameObject = floor;
    push->onCollisionEnter(c);  // no contact point: nothing
    c.contacts.push_back({{0, -0.5f}, {}});
    floor->tag = "Untagged";
    push->onCollisionEnter(c);  // another tag: nothing
    w.seconds(0.1);
    EXPECT_EQ(ball->getComponent<Rigidbody2D>()->velocity(), (Vec2{0, 0}));

    floor->tag = "platform";
    push->onCollisionEnter(c);  // along (2, -0.5) - (0, -0.5), power 50, one step
    w.seconds(0.1);
    EXPECT_NEAR(ball->getComponent<Rigidbody2D>()->velocity().x, 50 * 0.02f, 1e-3);
    EXPECT_NEAR(ball->getComponent<Rigidbody2D>()->velocity().y, 0, 1e-4);
}

}  // namespace
