/*
 * Gives tests an engine with a physics system to step, and records the hooks that objects receive.
 * The fixture registers its PhysicsSystem with the engine, the builders put bodies and colliders
 * into that world, and step() drives the frames. Hooks that arrive during those frames are stored
 * by any ContactLog on the object, stamped with the current step number, so tests can check order
 * and timing as well as counts.
 */
#pragma once
// A scene with the physics system attached, and small builders for bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Physics.h"
#include "TestWorld.h"

namespace brunthe::test {

// Logs every collision and trigger hook its object receives.
class ContactLog : public Component {
    BRUNTHE_COMPONENT(ContactLog)
public:
    struct Entry {
        std::string kind;   // "enter", "stay", "exit", "trigger-enter", "trigger-stay", "trigger-exit"
        std::string other;  // the other collider's object
        std::uint64_t step;
        // Filled for the collision kinds only; trigger entries leave it empty.
        std::vector<ContactPoint> points;
    };
    std::vector<Entry> log;

    int count(const std::string& kind) const {
        int n = 0;
        for (auto& e : log) n += e.kind == kind;
        return n;
    }
    void onCollisionEnter(const Collision2D& c) override { add("enter", c); }
    void onCollisionStay(const Collision2D& c) override { add("stay", c); }
    void onCollisionExit(const Collision2D& c) override { add("exit", c); }
    void onTriggerEnter(Collider2D* c) override { addTrigger("trigger-enter", c); }
    void onTriggerStay(Collider2D* c) override { addTrigger("trigger-stay", c); }
    void onTriggerExit(Collider2D* c) override { addTrigger("trigger-exit", c); }

private:
    // Falls back to 0 when no physics system is current, so a hook can still be logged then.
    static std::uint64_t stepNow() { return PhysicsSystem::current() ? PhysicsSystem::current()->stepCount() : 0; }
    void add(const char* kind, const Collision2D& c) {
        log.push_back({kind, c.gameObject ? c.gameObject->name : "", stepNow(), c.contacts});
    }
    void addTrigger(const char* kind, Collider2D* c) {
        log.push_back({kind, c && c->gameObject() ? c->gameObject()->name : "", stepNow(), {}});
    }
};

class PhysicsWorldTest : public ::testing::Test, public TestWorld {
public:
    PhysicsWorldTest() { engine->addSystem(&physics); }
    ~PhysicsWorldTest() override {
        // The engine belongs to the TestWorld base and outlives the physics member, so the system
        // has to be taken out here, before that member is destroyed.
        engine->removeSystem(&physics);
        // These settings are static and would otherwise carry over into the next test.
        Physics2D::resetSettings();
    }

    // One frame that holds exactly one physics step.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine->frame(Time::fixedDeltaTime);
    }

    GameObject* box(const std::string& name, Vec2 pos, Vec2 size, BodyType type = BodyType::Dynamic,
                    GameObject* parent = nullptr, int layer = 0) {
        GameObject* o = engine->createObject(name, parent);
        o->setLayer(layer);
        o->setPosition(pos);
        auto* rb = o->addComponent<Rigidbody2D>();
        rb->setBodyType(type);
        o->addComponent<BoxCollider2D>()->setSize(size);
        return o;
    }
    GameObject* ball(const std::string& name, Vec2 pos, float radius, int layer = 0) {
        GameObject* o = engine->createObject(name);
        o->setLayer(layer);
        o->setPosition(pos);
        o->addComponent<Rigidbody2D>();
        o->addComponent<CircleCollider2D>()->setRadius(radius);
        return o;
    }
    // A static collider with no body.
    GameObject* ground(const std::string& name = "Ground", float top = 0, int layer = 0) {
        GameObject* o = engine->createObject(name);
        o->setLayer(layer);
        // The box is 1 high, so a centre 0.5 below `top` puts its upper face at `top`: top 0 gives
        // a centre at -0.5.
        o->setPosition({0, top - 0.5f});
        o->addComponent<BoxCollider2D>()->setSize({40, 1});
        return o;
    }

    PhysicsSystem physics;
};

}  // namespace brunthe::test
