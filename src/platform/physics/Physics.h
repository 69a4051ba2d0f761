#pragma once
// 2D rigid-body physics for game code: bodies, colliders, joints, layers and
// collision callbacks. Game code sees only these components; the simulation
// behind them lives in PhysicsSystem.cpp (with PhysicsBuild.cpp and PhysicsTouches.cpp).
//
// Semantics the game relies on:
// - A body's world pose is its own: a body whose object is a child of another
//   body's object (a limb under the torso, a weapon under a hand) is simulated
//   independently; after each step its object's transform is written from the
//   body. Code that moves an object's transform (or an ancestor's) teleports the
//   body before the next step.
// - A collider belongs to the nearest Rigidbody2D on its object or an ancestor;
//   a collider with none is static.
// - Forces last for exactly one physics step.
// - Bodies are discrete: a fast body may sink into another for the step it
//   hits it (Box2D moves a body at most 2 units a step), so static boundaries
//   are built thicker than that. A body that asks for continuous collision
//   (weapons, bullets) does not pass through thin things; the continuous pass
//   runs only on steps where such a body is fast enough to need it.
// - Collision and trigger hooks (Component::onCollisionEnter ... onTriggerExit)
//   run after each step on every component of the collider's object and, when
//   different, of its body's object; enter once per touch, stay every step while
//   touching, exit when the touch ends (also when a layer or pair switch ends it).
// - Anything may be removed, deactivated, re-layered or re-parented from inside a
//   hook; the world catches up before the next step.
// - A scene loads into a new world when nothing of the last one is left, so it
//   plays the same whatever scenes came before it (Box2D orders pairs and
//   contacts by what its world held before).
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Engine.h"
#include "Object.h"

class b2Body;
class b2Fixture;
class b2Joint;

namespace brunthe {

class PhysicsSystem;
struct PhysicsWorld;  // the implementation behind PhysicsSystem

enum class BodyType { Dynamic, Kinematic, Static };

// ---------------------------------------------------------------- bodies

class Rigidbody2D : public Component {
    BRUNTHE_COMPONENT(Rigidbody2D)
public:
    Rigidbody2D();
    ~Rigidbody2D() override;
    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;

    BodyType bodyType() const { return type_; }
    void setBodyType(BodyType t);

    float mass() const { return mass_; }
    void setMass(float m);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float k);
    float linearDrag() const { return linearDrag_; }
    void setLinearDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    // Rotational inertia about the centre of mass. Setting it overrides the value
    // computed from the colliders (also after colliders change) until reset.
    float inertia() const;
    void setInertia(float i);
    void resetInertia();
    // Off by default (discrete). On (weapons, bullets): a fast body does not pass
    // through thin things, also other moving bodies; see PhysicsSystem.
    bool continuousCollision() const { return continuous_; }
    void setContinuousCollision(bool on);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);
    // A body that is not simulated is out of the world (no contacts, no motion).
    bool simulated() const { return simulated_; }
    void setSimulated(bool on);

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second
    void setAngularVelocity(float degPerSec);

    Vec2 position() const;   // the body's world position
    float rotation() const;  // world rotation in degrees
    Vec2 worldCenterOfMass() const;
    // Moves to the pose at the next step (velocities kept); the last call wins.
    void movePosition(Vec2 p);
    void moveRotation(float deg);

    // Continuous forces applied during the next physics step only.
    void addForce(Vec2 force);
    void addForceAtPosition(Vec2 force, Vec2 worldPoint);
    void addTorque(float torque);

    bool isAwake() const;
    void wakeUp();

    // The colliders attached to this body (own object and descendants without a body).
    std::vector<Collider2D*> attachedColliders() const;

private:
    friend class PhysicsSystem;
    friend struct PhysicsWorld;
    void markDirty();

    BodyType type_ = BodyType::Dynamic;
    float mass_ = 1.0f;
    float gravityScale_ = 1.0f;
    float linearDrag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float inertiaOverride_ = -1.0f;  // < 0: computed from the colliders
    bool continuous_ = false;
    bool freezeRotation_ = false;
    bool simulated_ = true;

    // Kept while the body is out of the world, so values set before the first
    // step (or while inactive) are not lost.
    Vec2 velocity_;
    float angularVelocity_ = 0;  // degrees per second
    Vec2 pendingForce_;
    float pendingTorque_ = 0;
    bool hasPendingForce_ = false;
    // Force and torque (about the centre of mass) a continuous body got for the
    // coming step: a one-step push may make a resting body fast in that very step.
    Vec2 stepForce_;
    float stepTorque_ = 0;

    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vec2 movePosition_;
    float moveRotation_ = 0;

    b2Body* body_ = nullptr;
    PhysicsSystem* system_ = nullptr;
    int node_ = -1;          // entry in the system's transform list
    bool registered_ = false;  // active and enabled: the system knows it
    bool queued_ = false;      // waits in the system's list of changes
    bool moveQueued_ = false;
    bool massDirty_ = false;
};

// ---------------------------------------------------------------- colliders

class Collider2D : public Component {
public:
    ~Collider2D() override;
    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 o);
    float friction() const { return friction_; }
    void setFriction(float f);
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);
    // Layers this collider never meets, whatever the layer matrix says (bit b:
    // layer b). In content "excludeLayers": ["Enemy"]: a trigger area that only
    // some layers react to passes through the rest, which then cost no contacts.
    std::uint32_t excludeLayers() const { return excludeLayers_; }
    void setExcludeLayers(std::uint32_t mask);

    // World-space box around the collider.
    Bounds bounds() const;
    // The body the collider moves with; none for a static collider.
    Rigidbody2D* attachedRigidbody() const;

protected:
    friend class PhysicsSystem;
    friend struct PhysicsWorld;
    friend class Physics2D;
    friend class Rigidbody2D;
    void markDirty();
    enum class Shape { Box, Circle };
    virtual Shape shape() const = 0;

    bool isTrigger_ = false;
    Vec2 offset_;
    float friction_ = 0.4f;
    float bounciness_ = 0.0f;
    std::uint32_t excludeLayers_ = 0;

    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;        // static body of a collider without a Rigidbody2D
    Rigidbody2D* attached_ = nullptr;  // the body the fixture was built on
    PhysicsSystem* system_ = nullptr;
    std::vector<Collider2D*> ignored_;  // colliders this one never touches
    int node_ = -1;
    Vec2 builtScale_;                  // the object's scale when the shape was built
    int layer_ = 0;                    // the object's layer as last applied
    std::uint32_t epoch_ = 0;          // bumped when it leaves the world: stale events are dropped
    bool registered_ = false;
    bool queued_ = false;
    // The components of its object and of its body's object that have
    // collision or trigger hooks, in the order a walk over them meets them, as
    // last looked up (for the components and the body it had then).
    struct Listener {
        Component* component;
        unsigned hooks;
        std::uint32_t index;  // in its object's components
        std::uint8_t object;  // 0: the collider's, 1: the body's
    };
    std::vector<Listener> listeners_;
    std::uint32_t listenedCount_[2] = {0, 0};  // components of each object then
    unsigned listening_ = 0;                   // all their hooks together
    std::uint64_t listeningVersion_ = ~std::uint64_t{0};
    const Rigidbody2D* listeningBody_ = nullptr;
};

class BoxCollider2D : public Collider2D {
    BRUNTHE_COMPONENT(BoxCollider2D)
public:
    void fields(FieldVisitor& f) override;
    Vec2 size() const { return size_; }
    void setSize(Vec2 s);

protected:
    Shape shape() const override { return Shape::Box; }

private:
    friend class PhysicsSystem;
    friend struct PhysicsWorld;
    Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
    BRUNTHE_COMPONENT(CircleCollider2D)
public:
    void fields(FieldVisitor& f) override;
    float radius() const { return radius_; }
    void setRadius(float r);

protected:
    Shape shape() const override { return Shape::Circle; }

private:
    friend class PhysicsSystem;
    friend struct PhysicsWorld;
    float radius_ = 0.5f;
};

// ---------------------------------------------------------------- joints

// A joint on the Rigidbody2D of its own object. With no connected body it holds
// the body to a point of the world. Disabling the component takes it out of the
// world; it is (re)built before the next step from the current poses.
class Joint2D : public Component {
public:
    ~Joint2D() override;
    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;

    Rigidbody2D* connectedBody() const { return connectedBody_.get(); }
    void setConnectedBody(Rigidbody2D* body);
    // Collisions between the two joined bodies.
    bool enableCollision() const { return enableCollision_; }
    void setEnableCollision(bool on);
    // A joint whose reaction force exceeds this after a step is removed from its object.
    float breakForce() const { return breakForce_; }
    void setBreakForce(float f);
    // Reaction force of the last step, zero while out of the world.
    Vec2 reactionForce() const;
    Rigidbody2D* attachedRigidbody() const;

protected:
    friend class PhysicsSystem;
    friend struct PhysicsWorld;
    void markDirty();
    enum class Kind { Fixed, Hinge };
    virtual Kind kind() const = 0;

    Ref<Rigidbody2D> connectedBody_;
    bool enableCollision_ = false;
    float breakForce_ = std::numeric_limits<float>::infinity();

    b2Joint* joint_ = nullptr;
    PhysicsSystem* system_ = nullptr;
    bool registered_ = false;
    bool queued_ = false;
    bool broken_ = false;
};

// A weld. Frequency 0 is rigid; above 0 the rotation is a spring of that
// frequency (Hz) and damping ratio, the position stays rigid.
class FixedJoint2D : public Joint2D {
    BRUNTHE_COMPONENT(FixedJoint2D)
public:
    void fields(FieldVisitor& f) override;
    float frequency() const { return frequency_; }
    void setFrequency(float hz);
    float dampingRatio() const { return dampingRatio_; }
    void setDampingRatio(float r);

protected:
    Kind kind() const override { return Kind::Fixed; }

private:
    friend class PhysicsSystem;
    friend struct PhysicsWorld;
    float frequency_ = 0.0f;
    float dampingRatio_ = 0.0f;
};

// A hinge about `anchor` (local to this body). The connected anchor (local to
// the connected body) is computed from the anchor's world point when
// autoConfigureConnectedAnchor is set. Limits bound the rotation of this body
// relative to the connected body, in degrees from the relative angle at build time.
class HingeJoint2D : public Joint2D {
    BRUNTHE_COMPONENT(HingeJoint2D)
public:
    void fields(FieldVisitor& f) override;
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a);
    Vec2 connectedAnchor() const { return connectedAnchor_; }
    void setConnectedAnchor(Vec2 a);
    bool autoConfigureConnectedAnchor() const { return autoConnectedAnchor_; }
    void setAutoConfigureConnectedAnchor(bool on);
    bool useLimits() const { return useLimits_; }
    void setUseLimits(bool on);
    float lowerAngle() const { return lowerAngle_; }
    float upperAngle() const { return upperAngle_; }
    void setLimits(float lowerDeg, float upperDeg);
    // Current angle of this body relative to the connected body, degrees.
    float jointAngle() const;

protected:
    Kind kind() const override { return Kind::Hinge; }

private:
    friend class PhysicsSystem;
    friend struct PhysicsWorld;
    Vec2 anchor_;
    Vec2 connectedAnchor_;
    bool autoConnectedAnchor_ = true;
    bool useLimits_ = false;
    float lowerAngle_ = 0.0f;
    float upperAngle_ = 359.0f;
};

// ---------------------------------------------------------------- settings

// World-wide settings. The layer matrix and gravity are scene data (the scene
// file's "physics" section, read when the scene loads); changes at run time
// apply to contacts that already exist.
class Physics2D {
public:
    static constexpr int kLayers = 32;

    static Vec2 gravity();
    static void setGravity(Vec2 g);

    static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool getIgnoreLayerCollision(int layerA, int layerB);
    // Bit b set: the layer collides with layer b.
    static std::uint32_t getLayerCollisionMask(int layer);

    static void ignoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);
    static bool getIgnoreCollision(const Collider2D* a, const Collider2D* b);

    // Solver iterations per step.
    static int velocityIterations;
    static int positionIterations;

    // Default gravity, every layer pair colliding, no pair switches.
    static void resetSettings();
};

// ---------------------------------------------------------------- the system

// The engine system that owns the world. One at a time; components find it
// through current(). Without one, components keep their values and do nothing.
class PhysicsSystem : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    static PhysicsSystem* current();

    void physicsStep(float dt) override;
    // A scene's "physics" section that applySettings would refuse is a content error.
    bool checkScene(const nlohmann::json& doc, std::string& error) override;
    void sceneLoading(const std::string& name, const nlohmann::json& doc) override;
    void objectLayerChanged(GameObject* obj) override;
    void objectParentChanged(GameObject* obj) override;

    // Reads a "physics" section: {"gravity": [x, y], "ignore": [["A", "B"], ...]}.
    // Unknown layer names are reported in `error`; the rest is applied.
    static bool applySettings(const nlohmann::json& section, std::string& error);
    // The same reading without applying anything.
    static bool checkSettings(const nlohmann::json& section, std::string& error);

private:
    static bool readSettings(const nlohmann::json& section, std::string& error, bool apply);

public:

    // Steps taken since creation (tests, benchmarks).
    std::uint64_t stepCount() const { return steps_; }
    // Bodies are discrete. Steps that ran the continuous (time-of-impact) pass,
    // because a body with continuous collision moved far enough in them to pass
    // through something, since creation; and whether the last step did.
    std::uint64_t continuousStepCount() const { return continuousSteps_; }
    bool lastStepContinuous() const;
    // Bodies in the world, in a stable order.
    std::vector<Rigidbody2D*> bodies() const;

    PhysicsWorld& world() { return *impl_; }

private:
    PhysicsWorld* impl_;
    std::uint64_t steps_ = 0;
    std::uint64_t continuousSteps_ = 0;
};

}  // namespace brunthe
