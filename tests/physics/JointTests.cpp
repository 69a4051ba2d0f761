// Joints (weld with break force, hinge with limits, added at run time) and bodies
// under other bodies' objects.
#include <cmath>

#include "PhysicsTestKit.h"

namespace brunthe::test {
namespace {

// A held weapon: a light stick welded by its grip (the body's origin) to a hand
// that is held in place; its weight hangs 0.6 to the side of the grip.
struct HeldStick {
    GameObject* hand;
    GameObject* stick;
    FixedJoint2D* joint;
};

HeldStick makeHeldStick(PhysicsWorldTest& t) {
    HeldStick h;
    h.hand = t.box("Hand", {0, 5}, {0.4f, 0.4f}, BodyType::Kinematic);
    h.stick = t.box("Stick", {0, 5}, {1.2f, 0.15f});
    h.stick->getComponent<BoxCollider2D>()->setOffset({0.6f, 0});
    auto* rb = h.stick->getComponent<Rigidbody2D>();
    rb->setMass(0.3f);
    rb->setInertia(0.1f);
    rb->setContinuousCollision(true);
    h.joint = h.stick->addComponent<FixedJoint2D>();
    h.joint->setFrequency(16);
    h.joint->setBreakForce(3000);
    h.joint->setConnectedBody(h.hand->getComponent<Rigidbody2D>());
    return h;
}

TEST_F(PhysicsWorldTest, WeldHoldsALightBodyAndBreaksUnderAHardBlow) {
    struct Case {
        float blow;
        bool breaks;
    };
    for (Case c : {Case{1000, false}, Case{6000, true}}) {
        SCOPED_TRACE("blow " + std::to_string(c.blow));
        HeldStick h = makeHeldStick(*this);
        step(100);  // two seconds of hanging under gravity
        auto* rb = h.stick->getComponent<Rigidbody2D>();
        EXPECT_NEAR(rb->position().x, 0.0f, 0.01f);
        EXPECT_NEAR(rb->position().y, 5.0f, 0.01f);
        EXPECT_NEAR(rb->rotation(), 0.0f, 0.5f);
        // Holding the weight takes about m*g.
        EXPECT_NEAR(h.joint->reactionForce().length(), 0.3f * 9.81f, 0.5f);

        rb->addForce({0, c.blow});
        step();  // the blow; a broken joint leaves at the end of this frame
        step(20);
        if (c.breaks) {
            EXPECT_EQ(h.stick->getComponent<FixedJoint2D>(), nullptr);
            EXPECT_GT(Vec2::distance(rb->position(), {0, 5}), 1.0f);
        } else {
            EXPECT_EQ(h.stick->getComponent<FixedJoint2D>(), h.joint);
            EXPECT_NEAR(Vec2::distance(rb->position(), {0, 5}), 0.0f, 0.02f);
        }
        engine->destroy(h.hand);
        engine->destroy(h.stick);
        step();
    }
}

TEST_F(PhysicsWorldTest, WeldSpringTurnsWithItsFrequencyAndStaysRigidInPosition) {
    // A soft weld lets the stick sag by an angle; a rigid one (frequency 0) does not.
    HeldStick soft = makeHeldStick(*this);
    soft.joint->setFrequency(2);
    HeldStick rigid = makeHeldStick(*this);
    rigid.hand->setPosition({0, 10});
    rigid.stick->setPosition({0, 10});
    rigid.joint->setFrequency(0);
    step(50);
    float softAngle = soft.stick->getComponent<Rigidbody2D>()->rotation();
    float rigidAngle = rigid.stick->getComponent<Rigidbody2D>()->rotation();
    EXPECT_LT(softAngle, -1.0f);  // sags clockwise under its weight
    EXPECT_NEAR(rigidAngle, 0.0f, 0.5f);
    // Position stays held in both.
    Vec2 anchor = soft.stick->getComponent<Rigidbody2D>()->position();
    EXPECT_NEAR(anchor.x, 0.0f, 0.02f);
    EXPECT_NEAR(anchor.y, 5.0f, 0.02f);
}

TEST_F(PhysicsWorldTest, DisabledJointLetsGoAndEnabledJointWeldsWhereTheBodiesAreNow) {
    HeldStick h = makeHeldStick(*this);
    step(10);
    h.joint->setEnabled(false);
    step(25);
    auto* rb = h.stick->getComponent<Rigidbody2D>();
    EXPECT_LT(rb->position().y, 4.0f);  // fell
    // Taken up again: moved to the hand, re-parented, welded.
    h.stick->setParent(h.hand);
    h.stick->setLocalPosition({0.5f, 0});
    h.stick->setLocalRotation(-90);
    h.joint->setConnectedBody(h.hand->getComponent<Rigidbody2D>());
    h.joint->setEnabled(true);
    step(50);
    EXPECT_NEAR(rb->position().x, 0.5f, 0.02f);
    EXPECT_NEAR(rb->position().y, 5.0f, 0.02f);
    EXPECT_NEAR(rb->rotation(), -90.0f, 2.0f);
    EXPECT_NE(h.stick->getComponent<FixedJoint2D>(), nullptr);
}

TEST_F(PhysicsWorldTest, HingeAddedAtRunTimeKeepsItsLimits) {
    struct Case {
        float lower, upper, torque;
    };
    for (Case c : {Case{-10, 43, 50}, Case{-10, 43, -50}, Case{-43, 10, -50}}) {
        SCOPED_TRACE("limits " + std::to_string(c.lower) + ".." + std::to_string(c.upper));
        GameObject* upper = box("UpperLeg", {0, 5}, {0.3f, 1}, BodyType::Kinematic);
        GameObject* lower = box("LowerLeg", {0, 4}, {0.3f, 1});
        lower->getComponent<Rigidbody2D>()->setGravityScale(0);
        step(2);
        Vec2 hingePoint = lower->transformPoint({0, 0.5f});  // where the two legs meet now
        auto* hinge = lower->addComponent<HingeJoint2D>();
        hinge->setAnchor({0, 0.5f});
        hinge->setAutoConfigureConnectedAnchor(true);
        hinge->setLimits(c.lower, c.upper);
        hinge->setUseLimits(true);
        hinge->setConnectedBody(upper->getComponent<Rigidbody2D>());
        auto* rb = lower->getComponent<Rigidbody2D>();
        float extreme = 0;
        for (int i = 0; i < 100; ++i) {
            rb->addTorque(c.torque);
            step();
            float a = hinge->jointAngle();
            extreme = c.torque > 0 ? std::max(extreme, a) : std::min(extreme, a);
            EXPECT_GE(a, c.lower - 3.0f);
            EXPECT_LE(a, c.upper + 3.0f);
        }
        EXPECT_NEAR(extreme, c.torque > 0 ? c.upper : c.lower, 3.0f);  // reached the limit
        // The connected anchor was worked out in the upper leg's frame, at its bottom end.
        EXPECT_NEAR(hinge->connectedAnchor().x, hingePoint.x, 1e-4f);
        EXPECT_NEAR(hinge->connectedAnchor().y, hingePoint.y - 5.0f, 1e-4f);
        EXPECT_NEAR(hingePoint.y, 4.5f, 0.02f);
        // The hinge point stays put.
        Vec2 end = lower->transformPoint({0, 0.5f});
        EXPECT_NEAR(end.x, hingePoint.x, 0.02f);
        EXPECT_NEAR(end.y, hingePoint.y, 0.02f);
        engine->destroy(upper);
        engine->destroy(lower);
        step();
    }
}

TEST_F(PhysicsWorldTest, JoinedBodiesDoNotCollideUnlessAsked) {
    for (bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "collisions on" : "collisions off");
        GameObject* a = box("A", {0, 0}, {1, 1}, BodyType::Kinematic);
        GameObject* b = box("B", {0.5f, 0}, {1, 1});  // overlapping A
        b->getComponent<Rigidbody2D>()->setGravityScale(0);
        auto* log = b->addComponent<ContactLog>();
        auto* hinge = b->addComponent<HingeJoint2D>();
        hinge->setConnectedBody(a->getComponent<Rigidbody2D>());
        hinge->setEnableCollision(collide);
        step(3);
        EXPECT_EQ(log->count("enter"), collide ? 1 : 0);
        engine->destroy(a);
        engine->destroy(b);
        step();
    }
}

TEST_F(PhysicsWorldTest, ChildBodyKeepsItsOwnWorldPoseAndFollowsTeleportsOfItsParent) {
    GameObject* torso = box("Torso", {0, 0}, {1, 2});
    GameObject* arm = box("Arm", {2, 0}, {1, 0.3f}, BodyType::Dynamic, torso);
    arm->getComponent<Rigidbody2D>()->setGravityScale(0);
    step(50);
    // The torso fell; the arm, weightless, stayed where it was in the world.
    EXPECT_LT(torso->position().y, -4.0f);
    EXPECT_NEAR(arm->position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(arm->position().y, 0.0f, 1e-4f);
    EXPECT_EQ(arm->parent(), torso);
    EXPECT_NEAR(arm->getComponent<Rigidbody2D>()->position().y, 0.0f, 1e-5f);

    // Moving the torso's transform by code moves its subtree, the arm's body with it.
    Vec2 armBefore = arm->position();
    torso->setPosition(torso->position() + Vec2{10, 0});
    step();
    EXPECT_NEAR(arm->getComponent<Rigidbody2D>()->position().x, armBefore.x + 10, 1e-3f);
    // Rotating the torso's transform swings the arm about it.
    torso->getComponent<Rigidbody2D>()->setGravityScale(0);
    torso->getComponent<Rigidbody2D>()->setVelocity({});
    Vec2 t = torso->position();
    Vec2 rel = arm->position() - t;
    torso->setRotation(90);
    step();
    Vec2 expected = t + rotateDeg(rel, 90);
    EXPECT_NEAR(arm->getComponent<Rigidbody2D>()->position().x, expected.x, 1e-2f);
    EXPECT_NEAR(arm->getComponent<Rigidbody2D>()->position().y, expected.y, 1e-2f);

    // Detached, it stays a free body where it is.
    Vec2 p = arm->position();
    arm->setParent(nullptr);
    arm->getComponent<Rigidbody2D>()->setGravityScale(1);
    step(10);
    EXPECT_NEAR(arm->position().x, p.x, 1e-3f);
    EXPECT_LT(arm->position().y, p.y - 0.1f);
}

TEST_F(PhysicsWorldTest, PlainColliderChildMovesWithItsBodyAndReattachesWhenMoved) {
    GameObject* part = box("Part", {0, 5}, {0.5f, 0.5f});
    part->getComponent<Rigidbody2D>()->setGravityScale(0);
    GameObject* fix = engine->createObject("Fix", part);
    fix->setLocalPosition({1, 0});
    auto* col = fix->addComponent<BoxCollider2D>();
    col->setSize({0.2f, 0.2f});
    step();
    EXPECT_EQ(col->attachedRigidbody(), part->getComponent<Rigidbody2D>());
    EXPECT_EQ(part->getComponent<Rigidbody2D>()->attachedColliders().size(), 2u);
    part->getComponent<Rigidbody2D>()->setVelocity({1, 0});
    step(10);
    EXPECT_NEAR(col->bounds().center().x, 1.0f + 0.2f, 1e-3f);

    // Moved out from under the body: a static collider where it now is.
    fix->setParent(nullptr);
    step();
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    Vec2 c = col->bounds().center();
    step(10);
    EXPECT_EQ(col->bounds().center().x, c.x);
}

}  // namespace
}  // namespace brunthe::test
