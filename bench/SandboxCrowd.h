#pragma once
// The crowds of the benches: the Sandbox's arena widened, with more enemies
// standing in a row beside its own two.
#include <string>

#include "Engine.h"
#include "Physics.h"

namespace brunthe::bench {

// The crowd's arena: the Sandbox's left wall stays, the right wall moves out so
// that 32 enemies stand 5 apart to the right of the Sandbox's two, with room
// behind the last. The same arena for every crowd size, so only the fighters grow.
constexpr int kMaxCrowd = 32;
constexpr float kCrowdSpacing = 5.0f;
constexpr float kFirstExtra = 8.0f + kCrowdSpacing;  // the Sandbox's enemies stand at 3 and 8
constexpr float kRightFace = kFirstExtra + (kMaxCrowd - 3) * kCrowdSpacing + 5.0f;  // inner face of the right wall

inline float halfWidth(GameObject* o) {
    auto* box = o ? o->getComponent<BoxCollider2D>() : nullptr;
    return box ? box->size().x / 2 : 0;
}

inline void widenArena(Engine& engine) {
    GameObject* left = engine.find("Arena/WallLeft");
    GameObject* right = engine.find("Arena/WallRight");
    if (!left || !right) return;
    right->setPosition({kRightFace + halfWidth(right), right->position().y});
    // Floor and ceiling reach from the outer face of one side wall to the other's.
    const float from = left->position().x - halfWidth(left), to = kRightFace + 2 * halfWidth(right);
    for (const char* name : {"Arena/Floor", "Arena/Ceiling"})
        if (GameObject* o = engine.find(name)) {
            o->setPosition({(from + to) / 2, o->position().y});
            if (auto* box = o->getComponent<BoxCollider2D>()) box->setSize({to - from, box->size().y});
        }
}

// Each load of the Sandbox (it starts over when a fight ends) gets the crowd again.
inline void addCrowd(Engine& engine, int enemies) {
    widenArena(engine);
    GameObject* first = engine.find("Enemy");
    float y = first ? first->position().y : -2.45f;
    for (int k = 0; k < enemies - 2; ++k) engine.instantiate("fighters/enemy", {kFirstExtra + k * kCrowdSpacing, y});
}

}  // namespace brunthe::bench
