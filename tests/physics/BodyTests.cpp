// Bodies: gravity factor, one-step forces, inertia, moves, bounds, the clock.
#include <algorithm>
#include <cmath>

#include "PhysicsTestKit.h"

namespace brunthe::test {
namespace {

constexpr float kG = -9.81f;
constexpr float kH = 0.02f;

// Box2D integrates v += h*g*k, then x += h*v: after N steps from rest
// y = g*k*h^2*N(N+1)/2, which is the closed form g*k*t^2/2 plus g*k*h*t/2.
float integratorDrop(float k, int n) { return kG * k * kH * kH * n * (n + 1) / 2.0f; }

TEST_F(PhysicsWorldTest, FallFromRestFollowsTheIntegratorForEveryGravityFactor) {
    const float factors[] = {1.0f, 2.0f, 0.0f, -1.0f, 0.5f};
    std::vector<Rigidbody2D*> bodies;
    for (size_t i = 0; i < std::size(factors); ++i) {
        auto* o = box("Body" + std::to_string(i), {3.0f * i, 0}, {1, 1});
        auto* rb = o->getComponent<Rigidbody2D>();
        rb->setGravityScale(factors[i]);
        bodies.push_back(rb);
    }
    step(50);  // one second of game time
    for (size_t i = 0; i < bodies.size(); ++i) {
        float k = factors[i];
        SCOPED_TRACE("gravity factor " + std::to_string(k));
        float y = bodies[i]->position().y;
        float expected = integratorDrop(k, 50);
        EXPECT_NEAR(y, expected, 1e-3f * std::max(1.0f, std::fabs(expected)));
        // Within the integrator's known error of the closed form.
        EXPECT_NEAR(y, 0.5f * kG * k, 0.5f * std::fabs(kG * k) * kH + 1e-3f);
        EXPECT_NEAR(bodies[i]->velocity().y, kG * k * 1.0f, 1e-3f);
        EXPECT_EQ(bodies[i]->position().x, 3.0f * i);
        // The object follows its body.
        EXPECT_EQ(bodies[i]->gameObject()->position().y, y);
    }
    EXPECT_EQ(bodies[2]->position().y, 0.0f);  // factor 0 floats
    EXPECT_GT(bodies[3]->position().y, 4.9f);  // a negative factor falls upwards
}

TEST_F(PhysicsWorldTest, FactorTwoFallsTwiceAsFarEveryStep) {
    auto* one = box("One", {0, 0}, {1, 1})->getComponent<Rigidbody2D>();
    auto* two = box("Two", {5, 0}, {1, 1})->getComponent<Rigidbody2D>();
    two->setGravityScale(2);
    float y1 = 0, y2 = 0;
    for (int i = 0; i < 20; ++i) {
        step();
        float d1 = one->position().y - y1, d2 = two->position().y - y2;
        EXPECT_NEAR(d2, 2 * d1, 1e-5f) << "step " << i;
        y1 = one->position().y;
        y2 = two->position().y;
    }
}

TEST_F(PhysicsWorldTest, ABodyAsleepOnTheGroundFeelsANewGravityFactor) {
    ground();
    auto* rb = box("Body", {0, 0.5f}, {1, 1})->getComponent<Rigidbody2D>();
    step(150);
    ASSERT_FALSE(rb->isAwake());
    rb->setGravityScale(-1);
    step(25);
    EXPECT_GT(rb->position().y, 1.5f);
}

TEST_F(PhysicsWorldTest, ForceActsForExactlyOneStep) {
    struct Case {
        float mass;
        Vec2 force;
        bool atPoint;
    };
    const Case cases[] = {{1.0f, {10, 0}, false}, {2.5f, {0, 40}, false}, {0.2f, {-3, 7}, false}, {1.0f, {0, 10}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mass " + std::to_string(c.mass));
        auto* o = box("Body", {0, 10}, {1, 1});
        auto* rb = o->getComponent<Rigidbody2D>();
        rb->setGravityScale(0);
        rb->setMass(c.mass);
        step();  // in the world, at rest
        if (c.atPoint)
            rb->addForceAtPosition(c.force, rb->position() + Vec2{0.5f, 0});
        else
            rb->addForce(c.force);
        step();
        Vec2 v1 = rb->velocity();
        EXPECT_NEAR(v1.x, c.force.x / c.mass * kH, 1e-6f);
        EXPECT_NEAR(v1.y, c.force.y / c.mass * kH, 1e-6f);
        if (c.atPoint)
            EXPECT_GT(rb->angularVelocity(), 0.0f);  // off the centre it also turns
        else
            EXPECT_EQ(rb->angularVelocity(), 0.0f);
        step(3);
        EXPECT_EQ(rb->velocity().x, v1.x);  // gone the step after
        EXPECT_EQ(rb->velocity().y, v1.y);
        engine->destroy(o);
        step();
    }
}

TEST_F(PhysicsWorldTest, ForceAddedBeforeTheFirstStepIsKept) {
    auto* rb = box("Body", {0, 0}, {1, 1})->getComponent<Rigidbody2D>();
    rb->setGravityScale(0);
    rb->addForce({0, 50});
    step();
    EXPECT_NEAR(rb->velocity().y, 50 * kH, 1e-6f);
}

TEST_F(PhysicsWorldTest, InertiaOverrideHoldsThroughColliderChangesAndSetsTheTurnRate) {
    auto* o = box("Part", {0, 0}, {1, 2});
    auto* rb = o->getComponent<Rigidbody2D>();
    rb->setGravityScale(0);
    rb->setAngularDrag(0);
    rb->setInertia(0.31f);
    EXPECT_FLOAT_EQ(rb->inertia(), 0.31f);
    step();
    EXPECT_NEAR(rb->inertia(), 0.31f, 1e-6f);
    o->addComponent<CircleCollider2D>()->setOffset({0, 1});  // moves the centre of mass
    step();
    EXPECT_NEAR(rb->inertia(), 0.31f, 1e-6f);
    EXPECT_NEAR(rb->mass(), 1.0f, 1e-6f);
    rb->setAngularVelocity(0);
    rb->addTorque(2.0f);
    step();
    EXPECT_NEAR(rb->angularVelocity(), 2.0f / 0.31f * kH * kRad2Deg, 1e-3f);
    rb->resetInertia();
    step();
    EXPECT_GT(rb->inertia(), 0.31f);  // computed from the shapes and the mass again
}

TEST_F(PhysicsWorldTest, MovesTakeEffectAtTheNextStep) {
    auto* rb = box("Body", {0, 0}, {1, 1})->getComponent<Rigidbody2D>();
    rb->setGravityScale(0);
    step();
    rb->moveRotation(30);
    rb->movePosition({2, 3});
    EXPECT_EQ(rb->rotation(), 0.0f);
    EXPECT_EQ(rb->position().x, 0.0f);
    step();
    EXPECT_NEAR(rb->rotation(), 30.0f, 1e-4f);
    EXPECT_NEAR(rb->position().x, 2.0f, 1e-5f);
    EXPECT_NEAR(rb->gameObject()->rotation(), 30.0f, 1e-4f);
    // The last move of a frame wins.
    rb->moveRotation(rb->rotation() + 10);
    rb->moveRotation(rb->rotation() + 20);
    step();
    EXPECT_NEAR(rb->rotation(), 50.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, VelocitySetBeforeTheWorldHasTheBodyIsKept) {
    auto* rb = box("Body", {0, 0}, {1, 1})->getComponent<Rigidbody2D>();
    rb->setGravityScale(0);
    rb->setAngularDrag(0);
    rb->setVelocity({3, 0});
    rb->setAngularVelocity(90);
    EXPECT_EQ(rb->velocity().x, 3.0f);
    step();
    EXPECT_EQ(rb->velocity().x, 3.0f);
    EXPECT_NEAR(rb->angularVelocity(), 90.0f, 1e-4f);
    EXPECT_NEAR(rb->position().x, 3 * kH, 1e-6f);
}

TEST_F(PhysicsWorldTest, BoundsCoverTheShapeInTheWorld) {
    auto* o = box("Body", {1, 2}, {2, 4}, BodyType::Static);
    auto* col = o->getComponent<BoxCollider2D>();
    for (int phase = 0; phase < 2; ++phase) {
        Bounds b = col->bounds();
        EXPECT_NEAR(b.min.x, 0, 1e-5f);
        EXPECT_NEAR(b.min.y, 0, 1e-5f);
        EXPECT_NEAR(b.max.x, 2, 1e-5f);
        EXPECT_NEAR(b.max.y, 4, 1e-5f);
        step();  // once from the transform, once from the world
    }
    EXPECT_EQ(col->attachedRigidbody(), o->getComponent<Rigidbody2D>());
    // A rotated, scaled circle on a child: offset and radius scale with the object.
    GameObject* child = engine->createObject("Head", o);
    child->setLocalPosition({0, 3});
    child->setLocalScale({2, 2});
    auto* head = child->addComponent<CircleCollider2D>();
    head->setRadius(0.5f);
    step();
    Bounds hb = head->bounds();
    EXPECT_NEAR(hb.center().x, 1, 1e-4f);
    EXPECT_NEAR(hb.center().y, 5, 1e-4f);
    EXPECT_NEAR(hb.size().x, 2, 1e-4f);
    EXPECT_EQ(head->attachedRigidbody(), o->getComponent<Rigidbody2D>());
}

TEST_F(PhysicsWorldTest, NonFiniteInputIsRefusedInsteadOfAbortingTheWorld) {
    // Box2D asserts on such values; game arithmetic can produce them (a zero-length direction).
    const float nan = std::nanf(""), inf = INFINITY;
    auto* o = box("Body", {0, 0}, {1, 1});
    auto* rb = o->getComponent<Rigidbody2D>();
    step();
    rb->setVelocity({nan, 1});
    rb->addForce({inf, 0});
    rb->addForceAtPosition({1, 1}, {nan, 0});
    rb->setAngularVelocity(nan);
    rb->setMass(-3);
    rb->setGravityScale(nan);
    rb->moveRotation(inf);
    o->getComponent<BoxCollider2D>()->setSize({nan, 0});
    step();
    o->setPosition({nan, 0});
    step(3);
    Vec2 p = rb->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(std::isfinite(rb->velocity().x));
    EXPECT_TRUE(std::isfinite(rb->rotation()));
    EXPECT_GT(rb->mass(), 0.0f);
}

TEST_F(PhysicsWorldTest, TimeScaleZeroMovesNothing) {
    auto* rb = box("Body", {0, 0}, {1, 1})->getComponent<Rigidbody2D>();
    rb->setVelocity({1, 1});
    Time::timeScale = 0;
    frames(60);
    EXPECT_EQ(physics.stepCount(), 0u);
    EXPECT_EQ(rb->position().x, 0.0f);
    EXPECT_EQ(rb->position().y, 0.0f);
    EXPECT_EQ(rb->gameObject()->position().y, 0.0f);
}

TEST_F(PhysicsWorldTest, SlowMotionKeepsTheStepsPerRealSecond) {
    const float scales[] = {1.0f, 0.5f, 0.05f, 0.01f};
    auto* rb = box("Body", {0, 0}, {1, 1})->getComponent<Rigidbody2D>();
    for (float s : scales) {
        SCOPED_TRACE("time scale " + std::to_string(s));
        Time::setTimeScale(s);
        std::uint64_t before = physics.stepCount();
        float y0 = rb->position().y;
        seconds(1.0);
        auto steps = static_cast<long>(physics.stepCount() - before);
        EXPECT_NEAR(steps, 50, 1);
        // Game time went by s seconds: the body moved, and less the slower the clock.
        EXPECT_LT(rb->position().y, y0);
    }
}

// A heavy body pressed into a light one on the ground, its velocity set every
// frame of a slow motion (as steering does), then time back to normal: the
// first long step does not carry the short steps' contact impulses, twenty
// times over, into a launch.
TEST_F(PhysicsWorldTest, LeavingSlowMotionLaunchesNothing) {
    ground();
    GameObject* low = box("Low", {0, 0.25f}, {1, 0.5f});
    low->getComponent<Rigidbody2D>()->setMass(0.15f);
    GameObject* top = box("Top", {0, 1.0f}, {1, 1});
    auto* rb = top->getComponent<Rigidbody2D>();
    rb->setMass(3);
    step(30);
    Time::setTimeScale(0.05f);
    for (int i = 0; i < 12; ++i) {
        rb->setVelocity({0, -5});
        frames(1);
    }
    Time::setTimeScale(1);
    float highest = 0, fastestUp = 0;
    for (int i = 0; i < 10; ++i) {
        frames(1);
        highest = std::max(highest, top->position().y);
        fastestUp = std::max({fastestUp, rb->velocity().y, low->getComponent<Rigidbody2D>()->velocity().y});
    }
    EXPECT_LT(highest, 1.05f);
    EXPECT_LT(fastestUp, 0.5f);
}

TEST_F(PhysicsWorldTest, ACrowdOfDiscreteBodiesRunsNoContinuousPass) {
    ground();
    std::vector<Rigidbody2D*> crowd;
    for (int i = 0; i < 40; ++i) {
        auto* rb = box("Part" + std::to_string(i), {-10.0f + i * 0.5f, 1.0f + (i % 4) * 1.2f}, {0.3f, 1.0f})
                       ->getComponent<Rigidbody2D>();
        rb->setVelocity({(i % 2 ? 1.0f : -1.0f) * 8.0f, -25.0f});
        rb->setAngularVelocity(720);
        crowd.push_back(rb);
    }
    step(150);
    EXPECT_EQ(physics.continuousStepCount(), 0u);
    EXPECT_FALSE(physics.lastStepContinuous());
    for (auto* rb : crowd) EXPECT_GT(rb->position().y, -0.5f) << rb->gameObject()->name;
}

// A small ball at 100 units/s against a wall one tenth thick: the discrete ball
// skips over it, the continuous one stops at it, and once it is slow again the
// continuous pass stops.
TEST_F(PhysicsWorldTest, OnlyAFastContinuousBodyRunsTheContinuousPass) {
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "continuous" : "discrete");
        Physics2D::setGravity({0, 0});
        GameObject* wall = engine->createObject("Wall" + std::to_string(continuous));
        wall->setPosition({5, 0});
        wall->addComponent<BoxCollider2D>()->setSize({0.1f, 4});
        auto* rb = ball("Shot" + std::to_string(continuous), {0, 0}, 0.1f)->getComponent<Rigidbody2D>();
        rb->setContinuousCollision(continuous);
        std::uint64_t before = physics.continuousStepCount();
        step(1);
        rb->setVelocity({100, 0});
        step(6);
        if (continuous) {
            EXPECT_LT(rb->position().x, 5.0f);
            EXPECT_GT(physics.continuousStepCount(), before);
            rb->setVelocity({0.5f, 0});
            step(1);
            EXPECT_FALSE(physics.lastStepContinuous());
        } else {
            EXPECT_GT(rb->position().x, 5.0f);
            EXPECT_EQ(physics.continuousStepCount(), before);
        }
        engine->destroy(wall);
        engine->destroy(rb->gameObject());
        step(1);
    }
}

// A one-step push counts in the step it is given: a resting ball struck hard
// enough to cross a thin wall within one step stops at it.
TEST_F(PhysicsWorldTest, AOneStepPushOfARestingContinuousBodyRunsThePassInThatStep) {
    Physics2D::setGravity({0, 0});
    GameObject* wall = engine->createObject("Wall");
    wall->setPosition({1, 0});
    wall->addComponent<BoxCollider2D>()->setSize({0.1f, 4});
    auto* rb = ball("Shot", {0, 0}, 0.1f)->getComponent<Rigidbody2D>();
    rb->setContinuousCollision(true);
    step(1);
    std::uint64_t before = physics.continuousStepCount();
    // 80 units/s after one step: 1.6 units, past the wall, in that step.
    const float push = 80.0f * rb->mass() / kH;
    rb->addForce({push, 0});
    step(1);
    EXPECT_GT(physics.continuousStepCount(), before);
    EXPECT_LT(rb->position().x, 1.0f);
}

// Spin counts as well as speed: a thin continuous stick turning in place
// sweeps its tips through its neighbours, a slow turn does not.
TEST_F(PhysicsWorldTest, ASpinningContinuousBodyRunsTheContinuousPassOnlyWhenFast) {
    Physics2D::setGravity({0, 0});
    struct Case { float degreesPerSecond; bool continuousPass; };
    const Case cases[] = {{3600, true}, {30, false}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degreesPerSecond);
        auto* rb = box("Stick" + std::to_string(i++), {0, 0}, {2.0f, 0.1f})->getComponent<Rigidbody2D>();
        rb->setContinuousCollision(true);
        step(1);
        std::uint64_t before = physics.continuousStepCount();
        rb->setAngularVelocity(c.degreesPerSecond);
        step(1);
        EXPECT_EQ(physics.continuousStepCount() > before, c.continuousPass);
        engine->destroy(rb->gameObject());
        step(1);
    }
}

}  // namespace
}  // namespace brunthe::test
