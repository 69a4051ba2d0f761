/*
 * Assembles fighters and health bars from plain game objects, so the tests need no scene. Each
 * object is wired completely while still outside the engine and adopted last, because adoption
 * runs awake at once. The returned pointers only refer to the objects: once a test destroys a
 * root, the pointers into that fighter must not be used again.
 */
#pragma once
// Small fighters built in code for the health and AI tests: a main body with
// its centre point, a head welded to it, an arm on a hinge, two overlay sprites.
#include <string>
#include <vector>

#include "AutoCheckOut.h"
#include "Engine.h"
#include "EnemyMovement.h"
#include "HealthScript.h"
#include "MovementScript.h"
#include "Physics.h"
#include "SetupScript.h"
#include "Sprites.h"
#include "SwapColorOnHit.h"
#include "Ui.h"

namespace brunthe::test {

// ai stays null without withAi. Without withParts, head is null and parts is empty; otherwise
// parts holds the head, then the arm.
struct TestFighter {
    GameObject* root = nullptr;
    GameObject* center = nullptr;
    GameObject* head = nullptr;
    HealthScript* health = nullptr;
    MovementScript* movement = nullptr;
    EnemyMovement* ai = nullptr;
    std::vector<GameObject*> parts;
};

inline GameObject* addChild(GameObject* parent, const std::string& name, Vec2 local = {}) {
    auto* o = new GameObject(name);
    o->setParent(parent, false);
    // Set after parenting, so the offset is relative to the parent.
    o->setLocalPosition(local);
    return o;
}

// The root must already have its Rigidbody2D, since the joint connects the new part to it. A hinge
// lets the part swing, a fixed joint welds it on.
inline GameObject* addPart(GameObject* root, const std::string& name, const std::string& nameTag, Vec2 local,
                           bool hinge) {
    GameObject* p = addChild(root, name, local);
    auto* body = p->addComponent<Rigidbody2D>();
    (void)body;
    p->addComponent<BoxCollider2D>();
    if (hinge)
        p->addComponent<HingeJoint2D>()->setConnectedBody(root->getComponent<Rigidbody2D>());
    else
        p->addComponent<FixedJoint2D>()->setConnectedBody(root->getComponent<Rigidbody2D>());
    p->addComponent<SwapColorOnHit>()->nameTag = nameTag;
    return p;
}

// side: "Player" or "Enemy". Adopted by the engine at once (awake runs).
inline TestFighter buildFighter(Engine& engine, const std::string& side, Vec2 pos, int health, bool withAi = false,
                                bool withParts = true) {
    TestFighter f;
    f.root = new GameObject(side == "Player" ? "Player" : "Enemy");
    f.root->tag = side;
    f.root->setPosition(pos);
    auto* setup = f.root->addComponent<SetupScript>();
    setup->nameLayer_body = side;
    setup->colorHit = {1, 0, 0, 1};
    // The player's layer name is "Player1", unlike its tag and body layer name, which are both the
    // side itself.
    setup->fix_nameOfLayer = side == "Player" ? "Player1" : "Enemy";
    auto* body = f.root->addComponent<Rigidbody2D>();
    f.movement = f.root->addComponent<MovementScript>();
    f.movement->rigi2d = body;
    f.health = f.root->addComponent<HealthScript>();
    f.health->health = health;
    if (withAi) {
        f.ai = f.root->addComponent<EnemyMovement>();
        f.ai->movement = f.movement;
    }
    // Created even without parts, as the tests measure positions and directions from this point.
    f.center = addChild(f.root, side == "Player" ? "FollowPoint" : "CenterPoint");
    f.center->addComponent<AutoCheckOut>();
    if (withParts) {
        f.head = addPart(f.root, "HeadPlayer", "HEAD", {0, 0.9f}, false);
        f.parts.push_back(f.head);
        f.parts.push_back(addPart(f.root, "Arm", "ARM", {0.6f, 0.2f}, true));
    }
    for (int i = 0; i < 2; ++i) {
        auto* s = addChild(f.root, "Overlay" + std::to_string(i))->addComponent<SpriteRenderer>();
        f.health->SPR_S_C.emplace_back(s);
    }
    // Has to come last. Values a test sets on the result, such as the attack range, arrive after
    // awake but before the first frame.
    engine.adopt(f.root);
    return f;
}

// A health bar tagged for its side.
inline Slider* buildBar(Engine& engine, const std::string& tag) {
    auto* o = new GameObject(tag);
    o->tag = tag;
    auto* s = o->addComponent<Slider>();
    // Half full, so a later write of either an empty or a full bar is visible.
    s->setValue(0.5f);
    engine.adopt(o);
    return s;
}

}  // namespace brunthe::test
