#pragma once
// The Arena or Sandbox scene with the platform systems attached, and the few
// measurements the locomotion tests share.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BadLogic.h"
#include "Engine.h"
#include "Input.h"
#include "MovementScript.h"
#include "Physics.h"
#include "Records.h"
#include "Sta.h"
#include "Systems.h"
#include "TestWorld.h"
#include "Time.h"

namespace brunthe::test {

class LocomotionWorld {
public:
    explicit LocomotionWorld(const std::string& scene, float speedVelocity = 0.6f) {
        Records::resetAll();
        BadLogic::speedVelocity = speedVelocity;
        systems = std::make_unique<Systems>(*w.engine, true);
        loaded = w.engine->loadSceneNow(scene);
        if (loaded) use(w.engine->find("Player"));
    }
    ~LocomotionWorld() {
        Input::clearSource("test");
        Records::resetAll();
        Time::timeScale = 1.0f;
    }

    void use(GameObject* fighter) {
        root = fighter;
        m = fighter ? fighter->getComponent<MovementScript>() : nullptr;
        rb = fighter ? fighter->getComponent<Rigidbody2D>() : nullptr;
    }
    std::vector<Rigidbody2D*> bodies() const { return root->getComponentsInChildren<Rigidbody2D>(); }

    void steer(float h, float v) {
        Input::setAxis("test", "Horizontal", h);
        Input::setAxis("test", "Vertical", v);
    }
    void frames(int n) { w.frames(n); }
    void seconds(double s) { w.seconds(s); }
    // Runs frames until one more physics step has been taken.
    void untilStep() {
        auto* ps = PhysicsSystem::current();
        auto n = ps->stepCount();
        for (int i = 0; i < 10 && ps->stepCount() == n; ++i) w.frames(1);
    }
    // No world gravity and no drag: momentum changes only by the fighter's own pushes.
    void floatFree(Vec2 at) {
        Physics2D::setGravity({0, 0});
        for (auto* b : bodies()) {
            b->setLinearDrag(0);
            b->setVelocity({0, 0});
            b->setAngularVelocity(0);
        }
        root->setPosition(at);
    }
    Vec2 momentum() const {
        Vec2 p;
        for (auto* b : bodies()) p += b->velocity() * b->mass();
        return p;
    }
    // The push of one physics step for a force of `power` along a unit direction.
    static float impulse(float power) { return power * BadLogic::rangerMoveScript * Time::fixedDeltaTime; }

    TestWorld w;
    std::unique_ptr<Systems> systems;
    bool loaded = false;
    GameObject* root = nullptr;
    MovementScript* m = nullptr;
    Rigidbody2D* rb = nullptr;
};

}  // namespace brunthe::test
