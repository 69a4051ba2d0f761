#pragma once
// The contacts of a world by kind, summed over the steps they are counted in:
// solid or trigger, between two parts of one fighter (one root object) or
// between two objects. Box2D holds a contact for every pair of colliders whose
// boxes overlap and whose layers meet, touching or not, and works on each
// every step.
#include <box2d/box2d.h>

#include <cstdio>
#include <string>

#include "Object.h"
#include "Physics.h"
#include "PhysicsWorld.h"

namespace brunthe::bench {

struct ContactTally {
    double solidWithin = 0, solidBetween = 0, triggerWithin = 0, triggerBetween = 0;
    long steps = 0;

    void count(b2World& world, long times) {
        steps += times;
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            Collider2D* a = colliderOf(c->GetFixtureA());
            Collider2D* b = colliderOf(c->GetFixtureB());
            const bool within = a && b && root(a) == root(b);
            const bool trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
            (trigger ? (within ? triggerWithin : triggerBetween) : (within ? solidWithin : solidBetween)) += times;
        }
    }
    double perStep() const { return steps ? (solidWithin + solidBetween + triggerWithin + triggerBetween) / steps : 0; }

    // "what contacts per step: N (solid: W within a fighter, B between objects; trigger: ...)"
    void print(const std::string& what) const {
        const double n = steps ? static_cast<double>(steps) : 1;
        std::printf("%s contacts per step: %.0f (solid: %.0f within a fighter, %.0f between objects; "
                    "trigger: %.0f within, %.0f between)\n",
                    what.c_str(), perStep(), solidWithin / n, solidBetween / n, triggerWithin / n, triggerBetween / n);
    }

private:
    static const GameObject* root(const Collider2D* c) {
        const GameObject* o = c->gameObject();
        while (o->parent()) o = o->parent();
        return o;
    }
};

}  // namespace brunthe::bench
