// Locomotion on the real fighter template in the Arena (the player alone),
// driven through the joystick axes.
#include <gtest/gtest.h>

#include <cmath>

#include "EnemyMovement.h"
#include "LocomotionWorld.h"
#include "RecordingPorts.h"
#include "Events.h"
#include "PlayerMovement.h"
#include "Sprites.h"

namespace brunthe::test {
namespace {

void expectGravity(const LocomotionWorld& a, float main, float limb) {
    for (auto* b : a.bodies()) EXPECT_FLOAT_EQ(b->gravityScale(), b == a.rb ? main : limb) << b->gameObject()->name;
}

// At time scale 0 no physics step runs between frames, so each frame's steering
// push is all that changes the main body's velocity.
struct RampCase {
    float speedVelocity;  // BadLogic's value when the fighter starts
    float h;
    int frames;
    float vx, speedTemp;
};

TEST(LocomotionRamp, SteeringAddsTheRampEachFrameWhileBelowMoveSpeed) {
    const RampCase cases[] = {
        // moveSpeed 8: 0.6, 1.8, 3.6, 6.0, 9.0, then no more pushes at 9.0 >= 8.
        {0.6f, 1, 4, 6.0f, 2.4f},
        {0.6f, 1, 5, 9.0f, 3.0f},
        {0.6f, 1, 6, 9.0f, 3.6f},
        // The ramp stops within one step above moveSpeed.
        {0.6f, 1, 20, 9.0f, 8.4f},
        {0.6f, -1, 5, -9.0f, 3.0f},
        // An unset game speed ramps by 0.1.
        {0.0f, 1, 3, 0.6f, 0.3f},
        {0.25f, 1, 3, 1.5f, 0.75f},
        // A released stick pushes nothing, but the ramp goes on.
        {0.6f, 0, 5, 0.0f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speedVelocity " << c.speedVelocity << " h " << c.h << " frames " << c.frames);
        LocomotionWorld a("Arena", c.speedVelocity);
        ASSERT_TRUE(a.loaded && a.m && a.rb);
        a.m->moveSpeed = 8;  // the table's numbers, whatever the template's tuning
        Time::timeScale = 0;
        a.steer(c.h, 0);
        a.frames(c.frames);
        EXPECT_NEAR(a.m->speedVelocity, c.speedVelocity == 0 ? 0.1f : c.speedVelocity, 1e-6f);
        EXPECT_NEAR(a.rb->velocity().x, c.vx, 1e-4f);
        EXPECT_NEAR(a.rb->velocity().y, 0.0f, 1e-4f);
        EXPECT_NEAR(a.m->speedTemp, c.speedTemp, 1e-4f);
    }
}

// Free of gravity and of the floor, the main body turns at the stick's angle per second.
TEST(LocomotionTurn, SpinRateIsTheStickAngle) {
    struct Case {
        float h, v;
        Vec2 start;
        float degPerSecond;
    } cases[] = {
        {1, 0, {-8, -1}, 0},
        {0, 1, {0, -2}, 90},
        {0, -1, {0, 7}, -90},
        {-1, 0, {8, -1}, 180},
        {0, 0, {0, -1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick (" << c.h << ", " << c.v << ")");
        LocomotionWorld a("Arena");
        ASSERT_TRUE(a.loaded);
        a.floatFree(c.start);
        a.frames(2);
        float r0 = a.rb->rotation();
        a.steer(c.h, c.v);
        a.frames(45);
        float rate = (a.rb->rotation() - r0) / 0.75f;
        EXPECT_NEAR(rate, c.degPerSecond, 10.0f);
    }
}

TEST(LocomotionKnockBack, SecondPushWithinCooldownAppliesNothingAndLockLastsOneWindow) {
    LocomotionWorld a("Arena");
    ASSERT_TRUE(a.loaded);
    a.floatFree({0, -1});
    a.frames(2);
    const float window = a.m->timeLockControl;

    Vec2 p0 = a.momentum();
    a.m->add_force({3, 0});  // not unit length: the push is normalised
    EXPECT_TRUE(a.m->isAdded);
    EXPECT_TRUE(a.m->delayAddForce);
    a.untilStep();
    EXPECT_NEAR(a.momentum().x - p0.x, LocomotionWorld::impulse(a.m->power), 0.05f);
    EXPECT_NEAR(a.momentum().y - p0.y, 0.0f, 0.05f);

    a.seconds(0.1);
    Vec2 p1 = a.momentum();
    a.m->add_force({0, 1});
    a.untilStep();
    EXPECT_NEAR((a.momentum() - p1).length(), 0.0f, 0.05f) << "the cool-down swallows the second push";
    EXPECT_EQ(a.m->countAdd, 1);

    // The lock started with the first push and ends one full quiet window later.
    a.seconds(window - 0.1 - 0.1);
    EXPECT_TRUE(a.m->isAdded);
    a.seconds(0.15);
    EXPECT_FALSE(a.m->isAdded);
    EXPECT_EQ(a.m->countAdd, 0);
    EXPECT_FALSE(a.m->delayAddForce);
}

TEST(LocomotionKnockBack, PushDuringTheQuietWindowExtendsTheLock) {
    LocomotionWorld a("Arena");
    ASSERT_TRUE(a.loaded);
    a.floatFree({0, -1});
    a.frames(2);
    const float window = a.m->timeLockControl;
    a.m->add_force({1, 0});
    a.seconds(0.5);
    a.floatFree(a.root->position());  // at rest again, so the push alone changes the momentum
    Vec2 p = a.momentum();
    a.m->add_force({-1, 0});
    a.untilStep();
    EXPECT_NEAR(a.momentum().x - p.x, -LocomotionWorld::impulse(a.m->power), 0.1f) << "past the cool-down it pushes";
    EXPECT_EQ(a.m->countAdd, 2);

    a.seconds(window - 0.5 + 0.1);
    EXPECT_TRUE(a.m->isAdded) << "the first window saw a push: one more full window";
    a.seconds(window - 0.2);
    EXPECT_TRUE(a.m->isAdded);
    a.seconds(0.15);
    EXPECT_FALSE(a.m->isAdded);
}

// Feet caught in each other push both fighters every few tenths of a second;
// the lock lasts at most `maxLockControl` (whole quiet windows) however often
// pushes come, and without a limit it lasts as long as they do.
TEST(LocomotionKnockBack, PushesThatKeepComingHoldTheLockAtMostTheLimit) {
    struct Case {
        float limit;
        double freeAt;  // game seconds after the first push; < 0: still locked after 6 s
    };
    for (Case c : {Case{0.0f, -1}, Case{2.0f, 2.0}, Case{2.5f, 3.0}}) {
        LocomotionWorld a("Arena");
        ASSERT_TRUE(a.loaded);
        a.floatFree({0, -1});
        a.frames(2);
        ASSERT_FLOAT_EQ(a.m->timeLockControl, 1.0f);
        a.m->maxLockControl = c.limit;
        const double start = Time::time();
        double nextPush = start, freeAt = -1;
        while (Time::time() - start < 6.0) {
            if (!a.m->isAdded && Time::time() > start && freeAt < 0) freeAt = Time::time() - start;
            if (Time::time() >= nextPush) {
                a.m->add_force({1, 0});
                nextPush += 0.3;
            }
            a.frames(1);
        }
        if (c.freeAt < 0)
            EXPECT_LT(freeAt, 0) << "limit " << c.limit;
        else
            EXPECT_NEAR(freeAt, c.freeAt, 2.0 / 60) << "limit " << c.limit;
    }
}

TEST(LocomotionKnockBack, LockSuspendsSteeringAndTurning) {
    LocomotionWorld a("Arena");
    ASSERT_TRUE(a.loaded);
    a.floatFree({0, -1});
    a.frames(2);
    a.m->add_force({0, 0});  // a zero push still locks
    a.steer(0, 1);
    float r0 = a.rb->rotation();
    Vec2 p0 = a.momentum();
    a.seconds(0.5);
    EXPECT_NEAR(a.rb->rotation(), r0, 1.0f);
    EXPECT_NEAR((a.momentum() - p0).length(), 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(a.m->speedTemp, 0.0f);
}

struct BoxingCase {
    bool boxing;
    float power;
};
TEST(LocomotionKnockBack, BoxingMatchAddsTwoHundredToThePush) {
    for (BoxingCase c : {BoxingCase{false, 350}, BoxingCase{true, 550}}) {
        SCOPED_TRACE(c.boxing ? "boxing" : "plain");
        LocomotionWorld a("Arena");
        ASSERT_TRUE(a.loaded);
        RecordingPorts match(*a.w.engine);
        match.boxer = c.boxing;
        a.floatFree({0, -1});
        a.frames(2);
        EXPECT_FLOAT_EQ(a.m->power, c.power);
        Vec2 p0 = a.momentum();
        a.m->add_force({0, 1});
        a.untilStep();
        EXPECT_NEAR(a.momentum().y - p0.y, LocomotionWorld::impulse(c.power), 0.05f);
    }
}

TEST(LocomotionSameSide, HalfPushKeepsSteeringAndAsksTheAiEachTime) {
    LocomotionWorld a("Arena");
    ASSERT_TRUE(a.loaded);
    // An enemy AI on the fighter, switched off so that it does not steer.
    auto* ai = a.root->addComponent<EnemyMovement>();
    ai->setEnabled(false);

    a.floatFree({0, -1});
    a.frames(2);
    ASSERT_TRUE(a.m->enemyMovemet);
    Vec2 p0 = a.momentum();
    a.m->add_force_FixAI({-2, 0});
    EXPECT_TRUE(a.m->addForceFixAI);
    EXPECT_FALSE(a.m->isAdded);
    EXPECT_EQ(a.m->countAdd, 0);
    a.untilStep();
    EXPECT_NEAR(a.momentum().x - p0.x, -LocomotionWorld::impulse(a.m->power) / 2, 0.05f);
    EXPECT_TRUE(ai->switchDirec);  // the AI is told to turn away
    EXPECT_TRUE(ai->moveBackward);

    // Steering goes on at once, the ramp starting again from 0.
    a.steer(1, 0);
    float vx = a.rb->velocity().x;
    a.frames(1);
    EXPECT_GT(a.rb->velocity().x, vx);

    // A second same-side push inside 0.5 s of real time applies nothing.
    a.seconds(0.2);
    float ramp = a.m->speedTemp;
    a.m->add_force_FixAI({-1, 0});
    EXPECT_FLOAT_EQ(a.m->speedTemp, ramp);
    a.seconds(0.4);
    EXPECT_FALSE(a.m->addForceFixAI);
}

// y is the main body's height when the fighter starts; the arena midline is y = 0.
TEST(LocomotionGravity, SideAtStartAndOnCrossingTheMidline) {
    struct Case {
        float startY;
        bool isUp;
        float main, limb;
    } cases[] = {{0.0f, false, 2, 1}, {-3.0f, false, 2, 1}, {3.0f, true, -2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start y " << c.startY);
        LocomotionWorld a("Arena");
        ASSERT_TRUE(a.loaded);
        Physics2D::setGravity({0, 0});
        a.root->setPosition({0, c.startY});  // before the first frame: start sees this height
        a.frames(1);
        EXPECT_EQ(a.m->isUp, c.isUp);
        expectGravity(a, c.main, c.limb);

        a.root->setPosition({0, c.isUp ? -3.0f : 3.0f});
        a.frames(2);
        EXPECT_EQ(a.m->isUp, !c.isUp);
        expectGravity(a, -c.main, -c.limb);
    }
}

// Resting exactly on the midline keeps whichever side the fighter was on; only
// crossing it flips. The main body is held kinematic so that y stays exactly 0.
TEST(LocomotionGravity, RestingOnTheMidlineKeepsTheSide) {
    for (float from : {3.0f, -3.0f}) {
        SCOPED_TRACE(testing::Message() << "from y " << from);
        LocomotionWorld a("Arena");
        ASSERT_TRUE(a.loaded);
        Physics2D::setGravity({0, 0});
        a.root->setPosition({0, from});
        a.frames(2);
        const bool up = from > 0;
        ASSERT_EQ(a.m->isUp, up);
        a.rb->setBodyType(BodyType::Kinematic);
        a.rb->setVelocity({0, 0});
        a.root->setPosition({0, 0});
        a.frames(5);
        ASSERT_EQ(a.rb->position().y, 0.0f);
        EXPECT_EQ(a.m->isUp, up);
        expectGravity(a, up ? -2 : 2, up ? -1 : 1);
    }
}

TEST(LocomotionGravity, NoFlipWhileLockedThenFlipWhenTheLockEnds) {
    LocomotionWorld a("Arena");
    ASSERT_TRUE(a.loaded);
    a.floatFree({0, -1});
    a.frames(2);
    a.m->add_force({0, 0});
    a.root->setPosition({0, 3});
    a.seconds(0.5);
    EXPECT_FALSE(a.m->isUp);
    expectGravity(a, 2, 1);
    a.seconds(a.m->timeLockControl);
    EXPECT_FALSE(a.m->isAdded);
    EXPECT_TRUE(a.m->isUp);
    expectGravity(a, -2, -1);
}

TEST(LocomotionFloat, RequestMakesTheFighterWeightlessForHalfASecond) {
    LocomotionWorld a("Arena");
    ASSERT_TRUE(a.loaded);
    a.floatFree({0, -1});
    a.frames(2);
    a.m->blocked = true;
    a.steer(1, 0);
    a.frames(1);
    EXPECT_FALSE(a.m->blocked);
    EXPECT_TRUE(a.m->delayBlock);
    expectGravity(a, 0, 0);
    // While floating no steering push is added.
    Vec2 p = a.momentum();
    a.seconds(0.3);
    EXPECT_NEAR((a.momentum() - p).length(), 0.0f, 0.05f);
    a.seconds(0.3);
    EXPECT_FALSE(a.m->delayBlock);
    expectGravity(a, 2, 1);
    EXPECT_GT(a.momentum().x, p.x + 1.0f) << "steering pushes again";
}

TEST(LocomotionRevive, ResetsEveryLockAndCoolDown) {
    LocomotionWorld a("Arena");
    ASSERT_TRUE(a.loaded);
    a.floatFree({0, -1});
    a.frames(2);
    a.m->blocked = true;
    a.frames(1);
    ASSERT_TRUE(a.m->delayBlock);
    a.m->add_force({1, 0});
    a.m->add_force_FixAI({1, 0});
    a.m->revivePlayer();
    EXPECT_FALSE(a.m->isAdded);
    EXPECT_FALSE(a.m->delayAddForce);
    EXPECT_FALSE(a.m->addForceFixAI);
    EXPECT_FALSE(a.m->delayBlock);
    EXPECT_EQ(a.m->countAdd, 0);
    EXPECT_EQ(a.m->countAddLate, 0);
    EXPECT_FLOAT_EQ(a.m->speedTemp, 0.0f);
    expectGravity(a, 2, 1);
    // Steering works on the next frame.
    a.floatFree(a.root->position());
    a.steer(1, 0);
    float vx = a.rb->velocity().x;
    a.frames(1);
    EXPECT_GT(a.rb->velocity().x, vx);
}

TEST(LocomotionMarker, SpriteByTagAndScene) {
    struct Case {
        const char *tag, *scene, *sprite;
    } cases[] = {
        {"Player", "Sandbox", "jtzs_wo"}, {"Enemy", "Sandbox", "jtzs_di"},       {"Player", "2 Player", "jtzs_wj2"},
        {"Enemy", "2 Player", "jtzs_wj1"}, {"Player", "2PlayerBoxer", "jtzs_wj2"}, {"Enemy", "2PlayerBoxer", "jtzs_wj1"},
        {"Untagged", "Sandbox", ""},      {"Player", "2 player", "jtzs_wo"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MovementScript::markerSprite(c.tag, c.scene), c.sprite) << c.tag << " in " << c.scene;
}

TEST(LocomotionMarker, AboveEachFighterUntilTheFightRuns) {
    LocomotionWorld a("Sandbox");
    ASSERT_TRUE(a.loaded);
    a.frames(1);
    auto fighters = a.w.engine->findObjectsOfType<MovementScript>();
    ASSERT_EQ(fighters.size(), 3u);
    for (auto* f : fighters) {
        GameObject* arrow = f->arrow.get();
        ASSERT_TRUE(arrow) << f->gameObject()->name;
        EXPECT_EQ(arrow->parent(), f->gameObject());
        EXPECT_NEAR(arrow->localPosition().y, 2.6f, 1e-4f);
        EXPECT_NEAR(arrow->localScale().x, 3.0f, 1e-4f);
        auto* sr = arrow->getComponent<SpriteRenderer>();
        ASSERT_TRUE(sr);
        EXPECT_EQ(sr->sprite, f->gameObject()->tag == "Player" ? "jtzs_wo" : "jtzs_di");
        EXPECT_TRUE(Sprites::has(sr->sprite));
    }
    Sta::isJS = true;
    a.frames(1);
    for (auto* f : fighters) EXPECT_FALSE(f->arrow->activeSelf());
}

TEST(LocomotionSummary, ListsEveryFighter) {
    LocomotionWorld a("Sandbox");
    ASSERT_TRUE(a.loaded);
    a.frames(3);
    nlohmann::json s = Events::summary()["fighters"];
    ASSERT_TRUE(s.is_array());
    ASSERT_EQ(s.size(), 3u);
    int players = 0;
    for (auto& f : s) {
        for (const char* k : {"name", "tag", "position", "rotation", "velocity", "isAdded", "isUp", "gravityMain", "gravityLimb"})
            EXPECT_TRUE(f.contains(k)) << k;
        players += f["tag"] == "Player";
        EXPECT_EQ(f["gravityMain"], 2.0);
        EXPECT_EQ(f["gravityLimb"], 1.0);
        EXPECT_EQ(f["position"].size(), 2u);
    }
    EXPECT_EQ(players, 1);
}

}  // namespace
}  // namespace brunthe::test
