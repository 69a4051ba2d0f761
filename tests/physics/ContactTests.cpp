// Collision and trigger hooks, layer and pair switches, changes made from hooks.
#include <cmath>
#include <functional>

#include "Content.h"
#include "PhysicsTestKit.h"

namespace brunthe::test {
namespace {

// The steps at which `kind` was logged.
std::vector<std::uint64_t> stepsOf(const ContactLog& log, const std::string& kind) {
    std::vector<std::uint64_t> out;
    for (auto& e : log.log)
        if (e.kind == kind) out.push_back(e.step);
    return out;
}

TEST_F(PhysicsWorldTest, CollisionBeginsOnceAndContinuesEveryStepWithPointsOnTheSurfaces) {
    GameObject* g = ground();
    GameObject* b = ball("Ball", {0.3f, 1.5f}, 0.5f);
    auto* ballLog = b->addComponent<ContactLog>();
    auto* groundLog = g->addComponent<ContactLog>();
    step(150);  // falls, lands, rests (and may fall asleep)

    ASSERT_EQ(ballLog->count("enter"), 1);
    EXPECT_EQ(groundLog->count("enter"), 1);
    EXPECT_EQ(ballLog->count("exit"), 0);
    auto enter = stepsOf(*ballLog, "enter");
    auto stays = stepsOf(*ballLog, "stay");
    // Every step after the first touch, up to the last one.
    ASSERT_FALSE(stays.empty());
    EXPECT_EQ(stays.front(), enter[0] + 1);
    EXPECT_EQ(stays.back(), physics.stepCount());
    EXPECT_EQ(stays.size(), physics.stepCount() - enter[0]);
    EXPECT_EQ(groundLog->count("stay"), static_cast<int>(stays.size()));

    for (auto& e : ballLog->log) {
        EXPECT_EQ(e.other, "Ground");
        ASSERT_FALSE(e.points.empty());
        for (auto& p : e.points) {
            EXPECT_NEAR(p.point.y, 0.0f, 0.03f);  // the ground's top face
            EXPECT_NEAR(p.point.x, 0.3f, 0.05f);
            EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // from the ground towards the ball
        }
    }
    for (auto& e : groundLog->log) {
        EXPECT_EQ(e.other, "Ball");
        for (auto& p : e.points) EXPECT_NEAR(p.normal.y, -1.0f, 1e-3f);
    }

    // Lifted off: one exit, then silence.
    b->setPosition({0.3f, 5});
    step();
    EXPECT_EQ(ballLog->count("exit"), 1);
    EXPECT_EQ(groundLog->count("exit"), 1);
    int staysBefore = ballLog->count("stay");
    step(5);
    EXPECT_EQ(ballLog->count("stay"), staysBefore);
}

TEST_F(PhysicsWorldTest, TriggerAreaReportsEnterStayAndLeaveToBothSides) {
    GameObject* area = engine->createObject("Area");
    area->setPosition({0, 0});
    auto* areaCol = area->addComponent<BoxCollider2D>();
    areaCol->setSize({2, 2});
    areaCol->setIsTrigger(true);
    auto* areaLog = area->addComponent<ContactLog>();

    GameObject* b = ball("Ball", {-3, 0}, 0.25f);
    auto* rb = b->getComponent<Rigidbody2D>();
    rb->setGravityScale(0);
    rb->setVelocity({5, 0});
    auto* ballLog = b->addComponent<ContactLog>();
    step(70);  // 7 units: in, through and out

    for (auto* log : {ballLog, areaLog}) {
        EXPECT_EQ(log->count("trigger-enter"), 1);
        EXPECT_EQ(log->count("trigger-exit"), 1);
        EXPECT_EQ(log->count("enter"), 0);  // no solid contact
        auto in = stepsOf(*log, "trigger-enter"), stay = stepsOf(*log, "trigger-stay"), out = stepsOf(*log, "trigger-exit");
        ASSERT_FALSE(stay.empty());
        EXPECT_EQ(stay.front(), in[0] + 1);
        EXPECT_EQ(stay.back() + 1, out[0]);
        EXPECT_EQ(stay.size(), out[0] - in[0] - 1);
        // 2.5 units of overlap at 0.1 per step.
        EXPECT_NEAR(static_cast<double>(out[0] - in[0]), 25.0, 1.5);
    }
    EXPECT_EQ(ballLog->log[0].other, "Area");
    EXPECT_EQ(areaLog->log[0].other, "Ball");
    EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-5f);  // a trigger does not push
}

TEST_F(PhysicsWorldTest, TouchesOfAChildColliderReachItsBodysObjectToo) {
    ground();
    GameObject* part = box("Part", {0, 2}, {0.4f, 0.4f});
    GameObject* fix = engine->createObject("Fix", part);
    fix->setLocalPosition({0, -0.5f});
    fix->addComponent<BoxCollider2D>()->setSize({0.6f, 0.2f});
    auto* partLog = part->addComponent<ContactLog>();
    auto* fixLog = fix->addComponent<ContactLog>();
    step(60);
    EXPECT_EQ(fixLog->count("enter"), 1);
    EXPECT_EQ(partLog->count("enter"), 1);  // the part's own box never touched
    EXPECT_EQ(partLog->log.front().other, "Ground");
    EXPECT_NEAR(part->position().y, 0.6f, 0.03f);  // resting on the child's box, 0.6 below the part
}

// The three ways of switching collisions off, each tried on a new touch and on one
// that already exists.
struct Switch {
    const char* name;
    std::function<void(PhysicsSystem&, Collider2D* ball, Collider2D* ground, bool off)> apply;
};

const Switch kSwitches[] = {
    {"layer matrix (scene data)",
     [](PhysicsSystem& s, Collider2D*, Collider2D*, bool off) {
         nlohmann::json doc = {{"physics", {{"ignore", nlohmann::json::array()}}}};
         if (off) doc["physics"]["ignore"].push_back({"Player1", "Enemy"});
         s.sceneLoading("Test", doc);
     }},
    {"layer pair",
     [](PhysicsSystem&, Collider2D*, Collider2D*, bool off) {
         Physics2D::ignoreLayerCollision(Content::layerByName("Player1"), Content::layerByName("Enemy"), off);
     }},
    {"collider pair",
     [](PhysicsSystem&, Collider2D* ball, Collider2D* ground, bool off) {
         Physics2D::ignoreCollision(ball, ground, off);
     }},
};

TEST_F(PhysicsWorldTest, EverySwitchStopsNewContactsAndEndsExistingOnes) {
    const int player = Content::layerByName("Player1"), enemy = Content::layerByName("Enemy");
    ASSERT_GT(player, 0);
    ASSERT_GT(enemy, 0);
    for (const auto& sw : kSwitches) {
        SCOPED_TRACE(sw.name);
        GameObject* g = ground("Ground", 0, enemy);
        auto* gc = g->getComponent<Collider2D>();

        // A new touch: the ball falls through.
        GameObject* b1 = ball("Ball1", {0, 1}, 0.5f, player);
        auto* log1 = b1->addComponent<ContactLog>();
        sw.apply(physics, b1->getComponent<Collider2D>(), gc, true);
        step(40);
        EXPECT_EQ(log1->log.size(), 0u);
        EXPECT_LT(b1->getComponent<Rigidbody2D>()->position().y, -1.0f);
        engine->destroy(b1);
        sw.apply(physics, nullptr, gc, false);

        // An existing touch: one exit, no more stays, and it falls through.
        GameObject* b2 = ball("Ball2", {0, 1}, 0.5f, player);
        auto* log2 = b2->addComponent<ContactLog>();
        step(40);
        ASSERT_EQ(log2->count("enter"), 1);
        EXPECT_NEAR(b2->getComponent<Rigidbody2D>()->position().y, 0.5f, 0.05f);
        log2->log.clear();
        sw.apply(physics, b2->getComponent<Collider2D>(), gc, true);
        step(40);
        EXPECT_EQ(log2->count("exit"), 1);
        EXPECT_EQ(log2->count("stay"), 0);
        EXPECT_EQ(log2->count("enter"), 0);
        EXPECT_LT(b2->getComponent<Rigidbody2D>()->position().y, -1.0f);

        // Switched on again, a new ball lands.
        sw.apply(physics, b2->getComponent<Collider2D>(), gc, false);
        GameObject* b3 = ball("Ball3", {0, 1}, 0.5f, player);
        step(40);
        EXPECT_NEAR(b3->getComponent<Rigidbody2D>()->position().y, 0.5f, 0.05f);

        for (auto* o : {g, b2, b3}) engine->destroy(o);
        step();
        Physics2D::resetSettings();
    }
}

TEST_F(PhysicsWorldTest, ReLayeringAnObjectRefiltersItsContacts) {
    const int player = Content::layerByName("Player1"), enemy = Content::layerByName("Enemy");
    Physics2D::ignoreLayerCollision(player, enemy, true);
    ground("Ground", 0, enemy);
    GameObject* b = ball("Ball", {0, 1}, 0.5f, 0);
    auto* log = b->addComponent<ContactLog>();
    step(40);
    EXPECT_EQ(log->count("enter"), 1);
    b->setLayer(player);
    step(40);
    EXPECT_EQ(log->count("exit"), 1);
    EXPECT_LT(b->getComponent<Rigidbody2D>()->position().y, -1.0f);
}

TEST_F(PhysicsWorldTest, ACollidersExcludedLayersPassThroughItAndTheSetIsContent) {
    const int player = Content::layerByName("Player1"), enemy = Content::layerByName("Enemy");
    auto build = [&](const char* excluded, std::string& error) {
        std::vector<GameObject*> roots;
        auto doc = nlohmann::json::parse(std::string(R"([{"name": "Area", "layer": "Trigger", "components": [
            {"type": "CircleCollider2D", "isTrigger": true, "radius": 1, "excludeLayers": )") + excluded + "}]}]");
        if (!Content::buildObjects(*engine, "test.json", doc, roots, error)) return static_cast<GameObject*>(nullptr);
        engine->adopt(roots[0]);
        return roots[0];
    };
    std::string error;
    EXPECT_EQ(build(R"(["NoSuchLayer"])", error), nullptr);
    EXPECT_NE(error.find("test.json: object 'Area': component 'CircleCollider2D': field 'excludeLayers': unknown "
                         "layer 'NoSuchLayer'"),
              std::string::npos)
        << error;
    GameObject* area = build(R"(["Enemy"])", error);
    ASSERT_NE(area, nullptr) << error;
    auto* collider = area->getComponent<CircleCollider2D>();
    EXPECT_EQ(collider->excludeLayers(), 1u << enemy);
    // A clone (as an instantiated template) keeps the set.
    GameObject* copy = engine->clone(area);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getComponent<CircleCollider2D>()->excludeLayers(), 1u << enemy);
    engine->destroy(copy);
    step();

    // Two still balls inside the area: only the one on a layer it does not exclude is reported.
    GameObject* mine = ball("Mine", {0, -0.5f}, 0.2f, enemy);
    GameObject* theirs = ball("Theirs", {0, 0.5f}, 0.2f, player);
    for (GameObject* b : {mine, theirs}) b->getComponent<Rigidbody2D>()->setGravityScale(0);
    auto* mineLog = mine->addComponent<ContactLog>();
    auto* theirsLog = theirs->addComponent<ContactLog>();
    auto* areaLog = area->addComponent<ContactLog>();
    step(3);
    EXPECT_TRUE(mineLog->log.empty());
    EXPECT_EQ(theirsLog->count("trigger-enter"), 1);
    EXPECT_EQ(theirsLog->count("trigger-stay"), 2);
    ASSERT_EQ(areaLog->count("trigger-enter"), 1);
    EXPECT_EQ(areaLog->log[0].other, "Theirs");

    // A change while touching ends the touch, and undoing it starts one again.
    collider->setExcludeLayers((1u << enemy) | (1u << player));
    step();
    EXPECT_EQ(theirsLog->count("trigger-exit"), 1);
    EXPECT_EQ(areaLog->count("trigger-exit"), 1);
    collider->setExcludeLayers(0);
    step(2);  // the pairs are found after one step and touch from the next
    EXPECT_EQ(mineLog->count("trigger-enter"), 1);
    EXPECT_EQ(theirsLog->count("trigger-enter"), 2);
}

// Game code may do anything from a hook; the next steps must go on soundly.
class HookAction : public Component {
    BRUNTHE_COMPONENT(HookAction)
public:
    std::function<void(HookAction&, const Collision2D&)> action;
    int calls = 0;
    void onCollisionEnter(const Collision2D& c) override {
        ++calls;
        if (action) action(*this, c);
    }
    void onCollisionStay(const Collision2D& c) override { onCollisionEnter(c); }
};

TEST_F(PhysicsWorldTest, HooksMayRemoveDeactivateRelayerAndReparentAnything) {
    struct Case {
        const char* name;
        std::function<void(HookAction&, const Collision2D&)> action;
        bool ballFallsThrough;
    };
    const Case cases[] = {
        {"deactivate the other object", [](HookAction&, const Collision2D& c) { c.gameObject->setActive(false); }, true},
        {"remove the other object", [](HookAction&, const Collision2D& c) { Engine::current().destroy(c.gameObject); }, true},
        {"disable the other collider", [](HookAction&, const Collision2D& c) { c.collider->setEnabled(false); }, true},
        {"re-layer itself onto an ignored layer",
         [](HookAction& h, const Collision2D&) { h.gameObject()->setLayer(Content::layerByName("Enemy")); }, true},
        {"switch the pair off", [](HookAction&, const Collision2D& c) { Physics2D::ignoreCollision(c.collider, c.otherCollider); },
         true},
        {"deactivate itself", [](HookAction& h, const Collision2D&) { h.gameObject()->setActive(false); }, false},
        {"remove itself", [](HookAction& h, const Collision2D&) { Engine::current().destroy(h.gameObject()); }, false},
        {"re-parent itself under the ground",
         [](HookAction& h, const Collision2D& c) { h.gameObject()->setParent(c.gameObject); }, false},
        {"add a joint to itself",
         [](HookAction& h, const Collision2D&) {
             if (!h.getComponent<HingeJoint2D>()) h.gameObject()->addComponent<HingeJoint2D>();
         },
         false},
        {"set velocity and push", [](HookAction& h, const Collision2D&) {
             auto* rb = h.getComponent<Rigidbody2D>();
             rb->setVelocity({0, 0});
             rb->addForce({0, 1});
         }, false},
    };
    Physics2D::ignoreLayerCollision(Content::layerByName("Enemy"), 0, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = ground();
        GameObject* b = ball("Ball", {0, 1}, 0.5f);
        Ref<GameObject> liveGround(g), liveBall(b);
        auto* hook = b->addComponent<HookAction>();
        hook->action = c.action;
        // A second listener on the ground: dispatch goes on (or stops cleanly) after the change.
        auto* groundLog = g->addComponent<ContactLog>();
        step(60);
        if (liveBall) {
            EXPECT_GE(hook->calls, 1);
        }
        if (liveGround) {
            EXPECT_GE(groundLog->count("enter"), 1);
        }
        if (liveBall && c.ballFallsThrough) {
            EXPECT_LT(b->getComponent<Rigidbody2D>()->position().y, -1.0f);
        }
        if (liveBall) engine->destroy(b);
        if (liveGround) engine->destroy(g);
        step();
    }
}

// Which components a touch reaches follows every change of an object's
// components: made between steps, or by a hook while the touches of a step are
// being delivered (the walk goes on over the components as they are then).
TEST_F(PhysicsWorldTest, TouchesReachTheComponentsAnObjectHasAtTheTime) {
    GameObject* g = ground();
    GameObject* b = ball("Ball", {0, 0.6f}, 0.5f);
    auto* adder = b->addComponent<HookAction>();
    ContactLog* added = nullptr;
    adder->action = [&](HookAction& h, const Collision2D&) {
        if (h.calls == 1) added = h.gameObject()->addComponent<ContactLog>();
    };
    auto* remover = b->addComponent<HookAction>();
    ContactLog* doomed = b->addComponent<ContactLog>();
    auto* behind = b->addComponent<ContactLog>();
    remover->action = [&](HookAction& h, const Collision2D&) {
        if (h.calls == 2) Engine::current().destroyComponentNow(doomed);
    };
    for (int i = 0; i < 60 && !adder->calls; ++i) step();
    ASSERT_EQ(adder->calls, 1);
    const std::uint64_t first = physics.stepCount();
    // Added during the walk: heard from the next touch on.
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->log.empty());
    ASSERT_EQ(behind->count("enter"), 1);
    // Removed ahead of the walk: never reached, and those behind it still are.
    step();
    ASSERT_EQ(remover->calls, 2);
    ASSERT_EQ(added->count("stay"), 1);
    EXPECT_EQ(added->log[0].step, first + 1);
    ASSERT_EQ(behind->count("stay"), 1);
    EXPECT_EQ(behind->log[1].step, first + 1);

    // Added and removed between steps, on the ground this time.
    step(5);
    auto* late = g->addComponent<ContactLog>();
    step();
    EXPECT_EQ(late->count("stay"), 1);
    engine->destroyComponentNow(late);
    const int heard = behind->count("stay");
    step();
    EXPECT_EQ(behind->count("stay"), heard + 1);
}

TEST_F(PhysicsWorldTest, DeactivationTakesCollidersOutAndActivationBringsThemBack) {
    GameObject* g = ground();
    GameObject* b = ball("Ball", {0, 1}, 0.5f);
    auto* log = b->addComponent<ContactLog>();
    step(40);
    ASSERT_EQ(log->count("enter"), 1);
    g->setActive(false);
    step(2);
    EXPECT_EQ(log->count("exit"), 1);
    float yAfterOff = b->position().y;
    g->setActive(true);
    step(30);
    EXPECT_EQ(log->count("enter"), 2);
    EXPECT_NEAR(b->position().y, 0.5f, 0.05f);
    EXPECT_LE(yAfterOff, 0.5f);

    // A deactivated body keeps its state and resumes.
    auto* rb = b->getComponent<Rigidbody2D>();
    b->setPosition({5, 5});
    rb->setVelocity({1, 0});
    step();
    b->setActive(false);
    Vec2 p = b->position();
    step(20);
    EXPECT_EQ(b->position().x, p.x);
    b->setActive(true);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
    step();
    EXPECT_GT(b->position().x, p.x);
}

}  // namespace
}  // namespace brunthe::test
