/*
 * Gives each test its own engine, small fighters and spawned weapons, and lets the test decide
 * when two objects touch. A weapon gets into a hand by a staged contact: it is instantiated near
 * the hand, the hand's components are told of the touch, and a frame runs so the result settles.
 * Gravity, time scale, records and the store live outside the engine, so they are reset around
 * each test and one test cannot colour the next.
 */
#pragma once
// Fighters reduced to a main body and two hands (no gravity), the real weapon
// templates, and helpers that hand a contact to a component as the physics
// would. Everything else runs through the engine and the physics system.
#include <gtest/gtest.h>

#include <string>

#include "BadLogic.h"
#include "Content.h"
#include "Engine.h"
#include "Firearms.h"
#include "HealthScript.h"
#include "MovementScript.h"
#include "Physics.h"
#include "PickUpWeapon.h"
#include "RecordingPorts.h"
#include "Records.h"
#include "SetupScript.h"
#include "StickWeaponScript.h"
#include "Store.h"
#include "SwapColorOnHit.h"
#include "Systems.h"
#include "TestWorld.h"
#include "Time.h"
#include "TypeAttack.h"
#include "WeaponExtras.h"

namespace brunthe::test {

// Plain pointers into a fighter whose tree was handed to the engine through root. Nothing is freed
// here, so use them no longer than the fixture's engine lives.
struct Holder {
    GameObject* root = nullptr;
    MovementScript* movement = nullptr;
    HealthScript* health = nullptr;
    GameObject* left = nullptr;
    GameObject* right = nullptr;
    PickUpWeapon* leftHand() const { return left->getComponent<PickUpWeapon>(); }
    PickUpWeapon* rightHand() const { return right->getComponent<PickUpWeapon>(); }
};

class WeaponWorld : public ::testing::Test {
protected:
    // The members below, engine included, are already built when this runs. Gravity is zeroed
    // after resetSettings so that the reset cannot put it back.
    void SetUp() override {
        Records::resetAll();
        Physics2D::resetSettings();
        Physics2D::setGravity({0, 0});
        Time::setTimeScale(1);
        Store::deleteAll();
        // A static pointer outlives the test that set it, and the engine of an earlier test is
        // gone by now.
        BulletPoolingManager::Instance = nullptr;
    }
    void TearDown() override {
        Records::resetAll();
        Physics2D::resetSettings();
        Time::setTimeScale(1);
        Store::deleteAll();
    }

    static int layer(const char* name) { return Content::layerByName(name); }

    // A fighter of a side ("Player" or another name) with two gripping hands.
    Holder holder(const std::string& name, const std::string& side, Vec2 at) {
        Holder h;
        h.root = new GameObject(name);
        // A side other than "Player" counts as an enemy.
        h.root->tag = side == "Player" ? "Player" : "Enemy";
        h.root->setPosition(at);
        auto* setup = h.root->addComponent<SetupScript>();
        setup->nameLayer_body = side;
        setup->fix_nameOfLayer = side == "Player" ? "Player1" : "Enemy";
        auto* body = h.root->addComponent<Rigidbody2D>();
        h.root->addComponent<CircleCollider2D>()->setRadius(0.2f);
        h.movement = h.root->addComponent<MovementScript>();
        h.movement->rigi2d = body;
        h.movement->power = 100;
        h.health = h.root->addComponent<HealthScript>();
        // The hands sit one unit out and one down: a fighter at (-3, 0) has its right hand at (-2,
        // -1).
        h.left = hand(h, "2Quad_Hand_Left (1)", at + Vec2{-1, -1}, true);
        h.right = hand(h, "2Quad_Hand_Right(1)", at + Vec2{1, -1}, false);
        w.engine->adopt(h.root);
        w.frames(1);  // the hands start
        return h;
    }

    GameObject* hand(Holder& h, const std::string& name, Vec2 at, bool isLeft) {
        auto* o = new GameObject(name);
        o->setParent(h.root, false);
        o->setPosition(at);
        o->addComponent<Rigidbody2D>()->setMass(0.2f);
        auto* box = o->addComponent<BoxCollider2D>();
        // The box is 0.6 high and shifted down by 0.3, so it reaches from the hand's origin to 0.6
        // below it, where the grip point is put.
        box->setSize({0.2f, 0.6f});
        box->setOffset({0, -0.3f});
        auto* s = o->addComponent<SwapColorOnHit>();
        s->nameTagAttack = "Attack";
        s->isLeg = true;
        o->addComponent<TypeAttack>()->typeAttack = TYPE_ATTACK::PUNCH;
        auto* grip = new GameObject("PointForce");
        grip->setParent(o, false);
        grip->setLocalPosition({0, -0.6f});
        auto* p = o->addComponent<PickUpWeapon>();
        p->pointWeapon = grip;
        p->isLeft = isLeft;
        return o;
    }

    // The expectation does not stop the test, so an unknown kind is recorded as a failure and null
    // is returned.
    StickWeaponScript* weapon(const std::string& kind, Vec2 at) {
        GameObject* o = w.engine->instantiate("weapons/" + kind, at);
        EXPECT_NE(o, nullptr) << kind;
        return o ? o->getComponent<StickWeaponScript>() : nullptr;
    }

    // One contact delivered to every component of `self`, from `other`, at a point.
    static void contact(GameObject* self, GameObject* other, Vec2 at, bool stay = false) {
        // Only self hears of the contact. A clash felt by both objects takes two calls with the
        // arguments swapped.
        Collision2D c;
        c.gameObject = other;
        c.contacts.push_back({at, {}});
        for (auto& comp : self->components()) {
            if (stay)
                comp->onCollisionStay(c);
            else
                comp->onCollisionEnter(c);
        }
    }
    static void touch(GameObject* handObj, StickWeaponScript* s) {
        contact(handObj, s->gameObject(), s->gameObject()->position());
    }

    // A free weapon taken up by the hand, settled for a frame.
    StickWeaponScript* held(GameObject* handObj, const std::string& kind) {
        // Whether the hand really took the weapon is not checked here; tests that depend on it
        // assert it themselves.
        StickWeaponScript* s = weapon(kind, handObj->position() + Vec2{0, -1});
        touch(handObj, s);
        w.frames(1);
        return s;
    }

    // Must stay first: systems and ports are built from its engine and, being destroyed in reverse
    // order, go before it.
    TestWorld w;
    Systems systems{*w.engine, true};
    RecordingPorts ports{*w.engine};
    EventRecorder events;
};

}  // namespace brunthe::test
