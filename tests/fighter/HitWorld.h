#pragma once
// Fighters made of a few loose body parts (no joints, no gravity), a spike
// hazard and a held-weapon stand-in, for the hit-rule and leg tests. Contacts
// are either produced by the physics (parts placed to overlap) or handed to
// the two parts' rules in a chosen order, as the physics would.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BadLogic.h"
#include "FighterBuilder.h"
#include "Engine.h"
#include "HealthScript.h"
#include "MovementScript.h"
#include "Physics.h"
#include "SetupScript.h"
#include "Sprites.h"
#include "SwapColorOnHit.h"
#include "Systems.h"
#include "RecordingPorts.h"
#include "TestWorld.h"
#include "Time.h"
#include "TypeAttack.h"

namespace brunthe::test {

// A held weapon as the weapons folder will provide it.
class WeaponStandIn : public HeldWeapon {
    BRUNTHE_COMPONENT(WeaponStandIn)
public:
    int pushes = 0, resets = 0;
    Vec2 lastPush;
    void addFoce_(Vec2 d) override {
        ++pushes;
        lastPush = d;
    }
    void resetBlockDame() override { ++resets; }
};

using HitFighter = TestFighter;

class HitWorld : public ::testing::Test {
protected:
    void SetUp() override { Physics2D::setGravity({0, 0}); }

    // A fighter root (main body, no collider) far from its parts' area.
    HitFighter fighter(const std::string& name, const std::string& side, Vec2 at, int health = 10) {
        FighterSpec spec;
        spec.name = name;
        spec.side = side;
        spec.at = at;
        spec.health = health;
        spec.parts = spec.centre = spec.overlays = spec.adopt = false;
        HitFighter f = buildFighter(*w.engine, spec);
        f.setup->colorNormal = kNormal;
        f.setup->colorHit = kHit;
        f.setup->coloHitA = kHitA;
        f.setup->timedelay = 0.3f;
        f.movement->power = 100;
        return f;
    }

    // A loose part of a fighter at a world position. nameTag makes a target
    // part, otherwise an attacking part of the given kind.
    GameObject* part(HitFighter& f, const std::string& name, Vec2 world, const std::string& nameTag,
                     TYPE_ATTACK kind = TYPE_ATTACK::KICK, GameObject* parent = nullptr) {
        auto* o = new GameObject(name);
        o->setParent(parent ? parent : f.root, false);
        o->setPosition(world);
        o->addComponent<Rigidbody2D>();
        o->addComponent<BoxCollider2D>()->setSize({0.5f, 0.5f});
        auto* s = o->addComponent<SwapColorOnHit>();
        if (!nameTag.empty()) {
            s->nameTag = nameTag;
            s->isLeg = nameTag == "腿部";
        } else {
            s->nameTagAttack = "Attack";
            o->addComponent<TypeAttack>()->typeAttack = kind;
            auto* pf = new GameObject("PointForce");
            pf->setParent(o, false);
        }
        auto* look = new GameObject("Look");
        look->setParent(o, false);
        look->addComponent<SpriteRenderer>()->sprite = "box";
        return o;
    }

    GameObject* spikes(Vec2 world) {
        auto* o = new GameObject("Spikes");
        o->tag = "SPIKES";
        o->setPosition(world);
        o->addComponent<BoxCollider2D>()->setSize({0.5f, 0.5f});
        o->addComponent<TypeAttack>()->typeAttack = TYPE_ATTACK::SPIKES;
        w.engine->adopt(o);
        return o;
    }

    WeaponStandIn* weapon(Vec2 world, bool ofPlayer) {
        auto* o = new GameObject("Stick");
        o->tag = "Weapon_Stick";
        o->setPosition(world);
        o->addComponent<Rigidbody2D>();
        o->addComponent<BoxCollider2D>()->setSize({0.5f, 0.5f});
        o->addComponent<TypeAttack>()->typeAttack = TYPE_ATTACK::STICK;
        auto* s = o->addComponent<WeaponStandIn>();
        s->used = true;
        s->ofPlayer = ofPlayer;
        w.engine->adopt(o);
        return s;
    }

    void adopt(HitFighter& f) { w.engine->adopt(f.root); }

    static SwapColorOnHit* swap(GameObject* o) { return o->getComponent<SwapColorOnHit>(); }

    // Hands one contact at the midpoint to both sides' rules, `first` first;
    // `second` comes at `first` with `closing` speed.
    static void touch(GameObject* first, GameObject* second, float closing = 0) {
        Vec2 p = (first->position() + second->position()) * 0.5f;
        auto deliver = [p, first, closing](GameObject* self, GameObject* other) {
            Collision2D c;
            c.gameObject = other;
            c.relativeVelocity = {self == first ? closing : -closing, 0};
            c.contacts.push_back({p, {}});
            for (auto& comp : self->components()) comp->onCollisionEnter(c);
        };
        deliver(first, second);
        deliver(second, first);
    }

    static constexpr Color kNormal{0.2f, 0.2f, 0.2f, 1};
    static constexpr Color kHit{1, 0, 0, 1};
    static constexpr Color kHitA{1, 1, 1, 1};

    TestWorld w;
    Systems systems{*w.engine, true};
    RecordingPorts ports{*w.engine};
};

}  // namespace brunthe::test
