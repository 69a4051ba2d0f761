// A part's own knock-back (cool-down, the share passed to the lower leg), the
// hit flash, start-up colours, lunges and the death push.
#include <gtest/gtest.h>

#include "HitWorld.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

Vec2 velocityOf(GameObject* o) { return o->getComponent<Rigidbody2D>()->velocity(); }

class PartPush : public HitWorld {};

TEST_F(PartPush, TwoKnockBacksWithinTheCoolDownApplyOneForce) {
    HitFighter E = fighter("E", "Enemy", {10, -20});
    GameObject* once = part(E, "once", {0, 0}, "BODY");
    GameObject* close = part(E, "close", {0, 3}, "BODY");
    GameObject* apart = part(E, "apart", {0, 6}, "BODY");
    adopt(E);
    w.frames(2);

    swap(once)->add_force({2, 0}, 7);
    swap(close)->add_force({2, 0}, 7);
    swap(apart)->add_force({2, 0}, 7);
    w.seconds(0.05);
    swap(close)->add_force({2, 0}, 7);  // 0.05 s later: inside the 0.1 s cool-down
    w.seconds(0.1);
    swap(apart)->add_force({2, 0}, 7);  // 0.15 s later: a second force
    w.seconds(0.1);

    const float one = velocityOf(once).x;
    // 0.8 (ranger) x 100 (power) x 7 for one step of 0.02 s on a body of mass 1.
    EXPECT_NEAR(one, 0.8f * 100 * 7 * 0.02f, 0.05f);
    EXPECT_NEAR(velocityOf(close).x, one, 1e-3);
    EXPECT_NEAR(velocityOf(apart).x, 2 * one, 1e-2);
}

TEST_F(PartPush, UpperLegPassesAShareToItsLowerPiece) {
    HitFighter E = fighter("E", "Enemy", {10, -20});
    GameObject* upperLeg = part(E, "upperLeg", {0, 0}, "腿部");
    GameObject* lowerLeg = part(E, "lowerLeg", {0, 3}, "", TYPE_ATTACK::KICK);
    GameObject* upperArm = part(E, "upperArm", {4, 0}, "ARM");
    GameObject* lowerArm = part(E, "lowerArm", {4, 3}, "", TYPE_ATTACK::PUNCH);
    swap(upperLeg)->LegLess = swap(lowerLeg);
    swap(upperArm)->isLeg = true;
    swap(upperArm)->LegLess = swap(lowerArm);
    adopt(E);
    w.frames(2);

    swap(upperLeg)->add_force({1, 0}, 7);
    swap(upperArm)->add_force({1, 0}, 7);
    EXPECT_FALSE(swap(lowerLeg)->delayAddForce);  // the lower piece's cool-down is not started
    w.seconds(0.1);
    const float up = velocityOf(upperLeg).x;
    ASSERT_GT(up, 0);
    // 0.3 of the force, opposite unless the leg is also an arm (force point at the centre here).
    EXPECT_NEAR(velocityOf(lowerLeg).x, -0.3f * up, 1e-2);
    EXPECT_NEAR(velocityOf(upperArm).x, up, 1e-3);
    EXPECT_NEAR(velocityOf(lowerArm).x, 0.3f * up, 1e-2);
    EXPECT_EQ(swap(upperArm)->nameTag, "腿部");
}

TEST_F(PartPush, DeathScattersBodiesMirroredAndLegsAlongTheirDirection) {
    HitFighter E = fighter("E", "Enemy", {0, 0});
    GameObject* body = part(E, "body", {1, 1}, "BODY");
    GameObject* leg = part(E, "leg", {-1, -1}, "腿部");
    GameObject* trigger = new GameObject("trigger");
    trigger->setParent(body, false);
    swap(body)->goTrigger = trigger;
    swap(leg)->directionLate = {0, -3};
    adopt(E);
    w.frames(2);
    swap(body)->add_froceOnDeath();
    swap(leg)->add_froceOnDeath();
    EXPECT_TRUE(swap(body)->death);
    EXPECT_FALSE(trigger->activeSelf());
    w.seconds(0.1);
    Vec2 vb = velocityOf(body), vl = velocityOf(leg);
    // (1, 1) from the parent, mirrored in x: up and to the left, with twice the power.
    EXPECT_LT(vb.x, 0);
    EXPECT_NEAR(vb.x, -vb.y, 1e-3);
    EXPECT_NEAR(vb.length(), 2 * 100 * 0.02f, 0.05f);
    EXPECT_NEAR(vl.x, 0, 1e-4);
    EXPECT_LT(vl.y, 0);
}

// The flash shows colorHit for timedelay / 1.5 and colorHitA for timedelay
// seconds of real time, whatever the time scale; "BLOCKCOLOR" sprites never change.
class Flash : public HitWorld, public ::testing::WithParamInterface<float> {};

TEST_P(Flash, ColoursFollowRealTime) {
    HitFighter E = fighter("E", "Enemy", {10, -20});
    GameObject* body = part(E, "body", {0, 0}, "BODY");
    auto* fixed = new GameObject("Outline");
    fixed->tag = "BLOCKCOLOR";
    fixed->setParent(body, false);
    auto* outline = fixed->addComponent<SpriteRenderer>();
    outline->color = {0, 0, 1, 1};
    outline->sortingOrder = 5;
    adopt(E);
    w.frames(2);
    Time::timeScale = GetParam();
    SpriteRenderer* look = body->find("Look")->getComponent<SpriteRenderer>();
    EXPECT_EQ(look->color, kNormal);
    EXPECT_EQ(look->sortingOrder, 0);

    EventRecorder rec;
    swap(body)->changeColorOnHit();  // timedelay 0.3: colorHit 0.2 s, colorHitA 0.3 s
    ASSERT_EQ(rec.of("flash").size(), 1u);
    EXPECT_EQ(rec.of("flash")[0]["part"], body->path());
    EXPECT_EQ(look->color, kHit);
    EXPECT_EQ(look->sortingOrder, 1);
    w.frames(11);  // 0.18 s
    EXPECT_EQ(look->color, kHit);
    w.frames(2);  // 0.22 s
    EXPECT_EQ(look->color, kHitA);
    EXPECT_EQ(look->sortingOrder, 1);
    w.frames(16);  // 0.48 s
    EXPECT_EQ(look->color, kHitA);
    w.frames(3);  // 0.53 s
    EXPECT_EQ(look->color, kNormal);
    EXPECT_EQ(look->sortingOrder, 0);
    EXPECT_EQ(outline->color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(outline->sortingOrder, 5);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, Flash, ::testing::Values(1.0f, 0.05f));

TEST_F(PartPush, StartUpColoursAndDrawingOrder) {
    HitFighter P = fighter("P", "Player", {10, -20});
    GameObject* head = part(P, "head", {0, 0}, "HEAD");
    GameObject* body = part(P, "body", {0, 3}, "BODY");
    GameObject* local = part(P, "local", {0, 6}, "BODY");
    swap(local)->isColorLocal = true;
    swap(local)->ColorLocal = {0, 1, 0, 1};
    adopt(P);
    w.frames(1);
    auto look = [](GameObject* o) { return o->find("Look")->getComponent<SpriteRenderer>(); };
    EXPECT_EQ(look(head)->sortingOrder, 1);
    EXPECT_EQ(look(body)->sortingOrder, 0);
    EXPECT_EQ(look(local)->sortingOrder, 1);
    EXPECT_EQ(look(local)->color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(look(body)->color, kNormal);
    EXPECT_EQ(swap(body)->colorHitA, kHitA);
}

// Lunges: an attacking part throws itself at the other side's trigger areas.
class Lunge : public HitWorld {
protected:
    void build(float ratioAttack) {
        P = fighter("P", "Player", {-10, -20});
        P.setup->autoAttack = true;
        P.setup->ratioAttack = ratioAttack;
        E = fighter("E", "Enemy", {10, -20});
        foot = part(P, "foot", {-1.2f, 0}, "", TYPE_ATTACK::KICK);
        target = part(E, "body", {0, 0}, "BODY");
        auto* area = new GameObject("SlowTrigger");
        area->tag = "SLOWTRIGGER";
        area->setParent(target, false);
        auto* c = area->addComponent<CircleCollider2D>();
        c->setRadius(1.0f);
        c->setIsTrigger(true);
        adopt(P);
        adopt(E);
    }
    HitFighter P, E;
    GameObject* foot = nullptr;
    GameObject* target = nullptr;
};

TEST_F(Lunge, AttackingPartLungesAtTheTriggerOncePerSecond) {
    build(100);
    w.frames(2);  // touches the area in the first step: lunge at (1.2, 0) x power x 0.26
    EXPECT_TRUE(swap(foot)->attacked);
    w.frames(1);
    const float vx = velocityOf(foot).x;
    EXPECT_NEAR(vx, 1.2f * 100 * 0.26f * 0.02f, 0.05f);
    // Still inside the area: no second lunge within the second of cool-down.
    foot->getComponent<Rigidbody2D>()->setVelocity({0, 0});
    foot->setPosition({-1.2f, 0});
    w.seconds(0.5);
    EXPECT_NEAR(velocityOf(foot).x, 0, 1e-4);
    w.seconds(0.6);
    EXPECT_GT(velocityOf(foot).x, 0.1f);
}

TEST_F(Lunge, ALungeSkippedInTheKnockBackCoolDownDoesNotEndLunges) {
    build(100);
    w.frames(1);
    swap(foot)->delayAddForce = true;  // a knock-back cool-down that never ends on its own
    w.frames(2);
    EXPECT_NEAR(velocityOf(foot).x, 0, 1e-4);
    swap(foot)->delayAddForce = false;
    w.seconds(1.1);
    EXPECT_GT(velocityOf(foot).x, 0.1f);
}

TEST_F(Lunge, HalfChanceLungesAboutHalfTheTime) {
    build(50);
    foot->setPosition({-10, 0});  // out of the area: lunges asked directly
    w.frames(2);
    int done = 0;
    for (int i = 0; i < 200; ++i) {
        foot->getComponent<Rigidbody2D>()->setVelocity({0, 0});
        swap(foot)->addForce_Attack({1, 0});
        w.frames(2);
        if (velocityOf(foot).x > 1e-3f) ++done;
    }
    EXPECT_GT(done, 70);
    EXPECT_LT(done, 130);
}

TEST_F(Lunge, ABlockedTargetDrawsNoLunge) {
    build(100);
    swap(target)->blockdame = true;
    w.frames(3);
    EXPECT_FALSE(swap(foot)->attacked);
    EXPECT_NEAR(velocityOf(foot).x, 0, 1e-4);
}

}  // namespace
