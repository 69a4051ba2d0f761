#pragma once
// The one builder of fighters made in code for tests: a root with its set-up,
// main body, locomotion and health, and as the test asks a centre point, a head
// welded to it, an arm on a hinge, two overlay sprites and the enemy AI.
// Whole fighters from the content templates come from Engine::instantiate.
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

struct TestFighter {
    GameObject* root = nullptr;
    GameObject* center = nullptr;
    GameObject* head = nullptr;
    SetupScript* setup = nullptr;
    Rigidbody2D* body = nullptr;
    HealthScript* health = nullptr;
    MovementScript* movement = nullptr;
    EnemyMovement* ai = nullptr;
    std::vector<GameObject*> parts;
};

inline GameObject* addChild(GameObject* parent, const std::string& name, Vec2 local = {}) {
    auto* o = new GameObject(name);
    o->setParent(parent, false);
    o->setLocalPosition(local);
    return o;
}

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

struct FighterSpec {
    std::string side = "Enemy";  // "Player" or "Enemy"
    Vec2 at{0, 0};
    int health = 10;
    bool ai = false;
    bool parts = true;     // head and arm
    bool centre = true;    // the centre point ("FollowPoint" on the player's side)
    bool overlays = true;  // the two damage overlay sprites
    bool adopt = true;     // handed to the engine at once (awake runs)
    std::string name;      // default: the side's name
};

inline TestFighter buildFighter(Engine& engine, const FighterSpec& spec) {
    const std::string& side = spec.side;
    TestFighter f;
    f.root = new GameObject(!spec.name.empty() ? spec.name : side == "Player" ? "Player" : "Enemy");
    f.root->tag = side == "Player" ? "Player" : "Enemy";
    f.root->setPosition(spec.at);
    f.setup = f.root->addComponent<SetupScript>();
    f.setup->nameLayer_body = side;
    f.setup->colorHit = {1, 0, 0, 1};
    f.setup->fix_nameOfLayer = side == "Player" ? "Player1" : "Enemy";
    f.body = f.root->addComponent<Rigidbody2D>();
    f.movement = f.root->addComponent<MovementScript>();
    f.movement->rigi2d = f.body;
    f.health = f.root->addComponent<HealthScript>();
    f.health->health = spec.health;
    if (spec.ai) {
        f.ai = f.root->addComponent<EnemyMovement>();
        f.ai->movement = f.movement;
    }
    if (spec.centre) {
        f.center = addChild(f.root, side == "Player" ? "FollowPoint" : "CenterPoint");
        f.center->addComponent<AutoCheckOut>();
    }
    if (spec.parts) {
        f.head = addPart(f.root, "HeadPlayer", "HEAD", {0, 0.9f}, false);
        f.parts.push_back(f.head);
        f.parts.push_back(addPart(f.root, "Arm", "ARM", {0.6f, 0.2f}, true));
    }
    if (spec.overlays)
        for (int i = 0; i < 2; ++i) {
            auto* s = addChild(f.root, "Overlay" + std::to_string(i))->addComponent<SpriteRenderer>();
            f.health->SPR_S_C.emplace_back(s);
        }
    if (spec.adopt) engine.adopt(f.root);
    return f;
}

inline TestFighter buildFighter(Engine& engine, const std::string& side, Vec2 pos, int health, bool withAi = false,
                                bool withParts = true) {
    FighterSpec spec;
    spec.side = side;
    spec.at = pos;
    spec.health = health;
    spec.ai = withAi;
    spec.parts = withParts;
    return buildFighter(engine, spec);
}

// A health bar tagged for its side.
inline Slider* buildBar(Engine& engine, const std::string& tag) {
    auto* o = new GameObject(tag);
    o->tag = tag;
    auto* s = o->addComponent<Slider>();
    s->setValue(0.5f);
    engine.adopt(o);
    return s;
}

}  // namespace brunthe::test
