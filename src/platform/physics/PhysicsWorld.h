#pragma once
// Inside of the physics system: the Box2D world and the bookkeeping that keeps it
// in step with the scene. Only the physics sources include this file.
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Physics.h"

namespace brunthe {

// World-wide settings, also kept while no system exists.
namespace physics_settings {
inline constexpr Vec2 kDefaultGravity{0.0f, -9.81f};
inline Vec2 gravity = kDefaultGravity;
inline std::uint32_t layerMask[Physics2D::kLayers] = {
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
}  // namespace physics_settings

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

// The collider a Box2D fixture (or its user data owner) belongs to.
template <class T>
inline Collider2D* colliderOf(T* fixture) {
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

template <class V, class T>
inline void eraseValue(V& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

inline b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// Layers outside the 32 named ones collide as the default layer.
inline int layerOf(const GameObject* o) {
    int l = o->layer();
    return (l >= 0 && l < Physics2D::kLayers) ? l : 0;
}

// One object on the path from a scene root to a body or static collider. Nodes
// are kept parents first, so a pass in order sees every parent before its children.
struct PoseNode {
    GameObject* obj = nullptr;
    int parent = -1;
    Rigidbody2D* body = nullptr;  // the object's body, if it has one in the world
    bool hasStatic = false;        // the object carries static colliders
    // The local pose last seen or written: a difference means code moved the object.
    Vec2 localPos;
    float localRot = 0;
    Vec2 localScale;
    // The body pose written last (bodies only).
    b2Vec2 bodyPos{0, 0};
    float bodyAngle = 0;
    bool changed = false;
    // The object's world frame as its children's locals are worked out against,
    // computed once per pass (pass == the pass that computed it).
    std::uint32_t pass = 0;
    Vec2 worldPos;
    float worldDeg = 0;
    float invCos = 1, invSin = 0;  // of minus the world rotation
    Vec2 worldScale{1, 1};
};

// A contact or trigger event of one step, copied out of Box2D before any hook runs.
struct TouchEvent {
    enum Kind : std::uint8_t { Enter, Stay, Exit };
    Collider2D* a;
    Collider2D* b;
    std::uint32_t epochA, epochB;
    Kind kind;
    bool trigger;
    std::uint8_t points;
    Vec2 point[b2_maxManifoldPoints];
    Vec2 normal;  // from a towards b
    Vec2 velA, velB;
};

struct PhysicsWorld : b2ContactListener, b2ContactFilter, b2DestructionListener {
    PhysicsWorld();
    ~PhysicsWorld() override;

    // ---- Box2D callbacks: record only, never touch the world or the scene.
    void BeginContact(b2Contact* c) override;
    void EndContact(b2Contact* c) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void SayGoodbye(b2Joint* j) override;
    void SayGoodbye(b2Fixture* f) override;

    // ---- membership (called by the components)
    void addBody(Rigidbody2D* rb);
    void removeBody(Rigidbody2D* rb, bool freeing);
    void addCollider(Collider2D* c);
    void removeCollider(Collider2D* c, bool freeing);
    void addJoint(Joint2D* j);
    void removeJoint(Joint2D* j);
    void queue(Rigidbody2D* rb);
    void queue(Collider2D* c);
    void queue(Joint2D* j);
    void queueMove(Rigidbody2D* rb);
    void updateBreakable(Joint2D* j);
    void retune(Joint2D* j);
    void forgetCollider(Collider2D* c);  // its memory goes: drop every pointer to it
    void refilterAll();

    // ---- the step
    void step(float dt);
    bool fastContinuousBody(float dt) const;
    void flush();
    void refilterLayers(int a, int b);
    void refilter(Collider2D* c);
    void layerChanged(GameObject* obj);
    void parentChanged(GameObject* obj);

    // ---- building
    void buildBody(Rigidbody2D* rb);
    void destroyBody(Rigidbody2D* rb);
    void applyBodySettings(Rigidbody2D* rb);
    void applyMass(Rigidbody2D* rb);
    Rigidbody2D* attachmentOf(const Collider2D* c) const;
    void buildFixture(Collider2D* c);
    void destroyFixture(Collider2D* c);
    void buildJoint(Joint2D* j);
    void destroyJoint(Joint2D* j);
    void tuneWeld(Joint2D* j);
    void rebuildNodes();
    int nodeFor(GameObject* obj);
    void teleportChanged();
    void syncPoses();
    const PoseNode& frameOf(int node);
    void breakJoints(float dt);
    void collectTouches();
    void dispatch();
    void deliver(const TouchEvent& e, bool sideA);
    unsigned listening(Collider2D* c);

    b2World world;
    b2Body* ground = nullptr;  // holds joints that have no connected body
    bool stepping = false;
    bool dispatching = false;
    bool dispatchAborted = false;  // a physics component was freed by a hook
    bool attachDirty = false;      // colliders may belong to another body now
    bool nodesDirty = true;
    float lastDt = 0.02f;
    bool continuousStep = false;  // the last step ran the time-of-impact pass
    std::uint32_t pass = 0;

    std::vector<Rigidbody2D*> bodies;  // registered, in order of registration
    std::vector<Collider2D*> colliders;
    std::vector<Joint2D*> joints;
    std::vector<Rigidbody2D*> bodyQueue;
    std::vector<Collider2D*> colliderQueue;
    std::vector<Joint2D*> jointQueue;
    std::vector<Rigidbody2D*> movers;   // bodies with a pending move
    std::vector<Joint2D*> tuneQueue;    // welds whose spring must be recomputed
    bool massPending = false;
    bool jointsRetry = false;           // a body came into the world: unbuilt joints may build now
    std::vector<Joint2D*> breakable;  // built joints with a finite break force
    std::vector<PoseNode> nodes;
    std::vector<std::pair<GameObject*, int>> nodeIndex;  // sorted, for rebuilds

    std::vector<b2Contact*> begun;        // contacts that began touching during this step
    std::vector<TouchEvent> ended;        // ends since the last dispatch, in order
    std::vector<TouchEvent> events;       // what dispatch delivers
    Collision2D scratch;
};

}  // namespace brunthe
