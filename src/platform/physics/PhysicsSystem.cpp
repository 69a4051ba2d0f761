// The world behind the physics components. Box2D callbacks only record; every
// change to the world happens outside Box2D's step, and every game hook runs
// after it, from copies, so hooks may change anything.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "Content.h"
#include "Events.h"
#include "Log.h"
#include "PhysicsWorld.h"

namespace brunthe {

namespace {
PhysicsSystem* gSystem = nullptr;

template <class T>
Collider2D* colliderOf(T* fixture) {
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

template <class V, class T>
void eraseValue(V& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// Layers outside the 32 named ones collide as the default layer.
int layerOf(const GameObject* o) {
    int l = o->layer();
    return (l >= 0 && l < Physics2D::kLayers) ? l : 0;
}

// Box2D asserts on a non-finite pose; an object moved to one keeps its body where it was.
bool finitePose(Vec2 p, float a) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(a); }

// A teleport found at a rebuild is a real move, not float noise from composing transforms.
bool poseDiffers(b2Vec2 a, float angA, Vec2 b, float angB) {
    return std::fabs(a.x - b.x) > 1e-4f || std::fabs(a.y - b.y) > 1e-4f || std::fabs(angA - angB) > 1e-4f;
}
}  // namespace

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : world(toB2(physics_settings::gravity)) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetDestructionListener(this);
    b2BodyDef d;
    ground = world.CreateBody(&d);
    scratch.contacts.reserve(b2_maxManifoldPoints);
}

PhysicsWorld::~PhysicsWorld() {
    // The components outlive the world: cut them loose.
    for (auto* rb : bodies) {
        rb->body_ = nullptr;
        rb->registered_ = rb->queued_ = rb->moveQueued_ = false;
        rb->system_ = nullptr;
        rb->node_ = -1;
    }
    for (auto* c : colliders) {
        c->fixture_ = nullptr;
        c->ownBody_ = nullptr;
        c->attached_ = nullptr;
        c->registered_ = c->queued_ = false;
        c->system_ = nullptr;
        c->node_ = -1;
    }
    for (auto* j : joints) {
        j->joint_ = nullptr;
        j->registered_ = j->queued_ = false;
        j->system_ = nullptr;
    }
    world.SetContactListener(nullptr);
    world.SetDestructionListener(nullptr);
}

// ---- Box2D callbacks

void PhysicsWorld::BeginContact(b2Contact* c) { begun.push_back(c); }

void PhysicsWorld::EndContact(b2Contact* c) {
    if (stepping && !begun.empty()) {
        // Began and ended within one step: never reported, so no exit either.
        auto it = std::find(begun.begin(), begun.end(), c);
        if (it != begun.end()) {
            begun.erase(it);
            return;
        }
    }
    Collider2D* a = colliderOf(c->GetFixtureA());
    Collider2D* b = colliderOf(c->GetFixtureB());
    if (!a || !b) return;
    TouchEvent e{};
    e.a = a;
    e.b = b;
    e.epochA = a->epoch_;
    e.epochB = b->epoch_;
    e.kind = TouchEvent::Exit;
    e.trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
    e.velA = fromB2(c->GetFixtureA()->GetBody()->GetLinearVelocity());
    e.velB = fromB2(c->GetFixtureB()->GetBody()->GetLinearVelocity());
    ended.push_back(e);
}

bool PhysicsWorld::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    Collider2D* a = colliderOf(fa);
    Collider2D* b = colliderOf(fb);
    if (!a || !b) return true;
    if (((physics_settings::layerMask[a->layer_] >> b->layer_) & 1u) == 0) return false;
    if (!a->ignored_.empty() && !b->ignored_.empty()) {
        const auto& list = a->ignored_.size() <= b->ignored_.size() ? a->ignored_ : b->ignored_;
        Collider2D* other = a->ignored_.size() <= b->ignored_.size() ? b : a;
        for (auto* x : list)
            if (x == other) return false;
    }
    return true;
}

void PhysicsWorld::SayGoodbye(b2Joint* bj) {
    auto* j = reinterpret_cast<Joint2D*>(bj->GetUserData().pointer);
    if (!j) return;
    j->joint_ = nullptr;
    eraseValue(breakable, j);
    queue(j);  // built again once both bodies are back
}

void PhysicsWorld::SayGoodbye(b2Fixture* f) {
    Collider2D* c = colliderOf(f);
    if (!c) return;
    c->fixture_ = nullptr;
    c->attached_ = nullptr;
    queue(c);
}

// ---- membership

void PhysicsWorld::addBody(Rigidbody2D* rb) {
    if (rb->registered_) return;
    rb->registered_ = true;
    rb->system_ = gSystem;
    bodies.push_back(rb);
    queue(rb);
    attachDirty = true;
    nodesDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody2D* rb, bool freeing) {
    if (freeing && dispatching) dispatchAborted = true;
    if (!rb->registered_) return;
    if (rb->body_) destroyBody(rb);
    for (auto* c : colliders)
        if (c->attached_ == rb) {
            c->attached_ = nullptr;
            queue(c);
        }
    rb->registered_ = false;
    rb->system_ = nullptr;
    rb->node_ = -1;
    eraseValue(bodies, rb);
    if (rb->queued_) eraseValue(bodyQueue, rb), rb->queued_ = false;
    if (rb->moveQueued_) eraseValue(movers, rb), rb->moveQueued_ = false;
    attachDirty = true;
    nodesDirty = true;
}

void PhysicsWorld::addCollider(Collider2D* c) {
    if (c->registered_) return;
    c->registered_ = true;
    c->system_ = gSystem;
    c->layer_ = layerOf(c->gameObject());
    colliders.push_back(c);
    queue(c);
}

void PhysicsWorld::removeCollider(Collider2D* c, bool freeing) {
    if (freeing && dispatching) dispatchAborted = true;
    if (!c->registered_) return;
    destroyFixture(c);
    c->epoch_ += 1;
    c->registered_ = false;
    c->system_ = nullptr;
    eraseValue(colliders, c);
    if (c->queued_) eraseValue(colliderQueue, c), c->queued_ = false;
}

void PhysicsWorld::forgetCollider(Collider2D* c) {
    if (dispatching) dispatchAborted = true;
    for (auto& e : ended) {
        if (e.a == c) e.a = nullptr;
        if (e.b == c) e.b = nullptr;
    }
}

void PhysicsWorld::addJoint(Joint2D* j) {
    if (j->registered_) return;
    j->registered_ = true;
    j->system_ = gSystem;
    joints.push_back(j);
    queue(j);
}

void PhysicsWorld::removeJoint(Joint2D* j) {
    if (!j->registered_) return;
    destroyJoint(j);
    j->registered_ = false;
    j->system_ = nullptr;
    eraseValue(joints, j);
    if (j->queued_) eraseValue(jointQueue, j), j->queued_ = false;
    eraseValue(tuneQueue, j);
}

void PhysicsWorld::queue(Rigidbody2D* rb) {
    if (!rb->registered_ || rb->queued_) return;
    rb->queued_ = true;
    bodyQueue.push_back(rb);
}

void PhysicsWorld::queue(Collider2D* c) {
    if (!c->registered_ || c->queued_) return;
    c->queued_ = true;
    colliderQueue.push_back(c);
}

void PhysicsWorld::queue(Joint2D* j) {
    if (!j->registered_ || j->queued_) return;
    j->queued_ = true;
    jointQueue.push_back(j);
}

void PhysicsWorld::queueMove(Rigidbody2D* rb) {
    if (!rb->registered_ || rb->moveQueued_) return;
    rb->moveQueued_ = true;
    movers.push_back(rb);
}

void PhysicsWorld::updateBreakable(Joint2D* j) {
    eraseValue(breakable, j);
    if (j->joint_ && std::isfinite(j->breakForce_)) breakable.push_back(j);
}

void PhysicsWorld::retune(Joint2D* j) {
    if (j->joint_ && std::find(tuneQueue.begin(), tuneQueue.end(), j) == tuneQueue.end()) tuneQueue.push_back(j);
}

// ---- filtering

void PhysicsWorld::refilter(Collider2D* c) {
    if (!c->fixture_) return;
    c->fixture_->Refilter();
    b2Body* b = c->fixture_->GetBody();
    if (b->GetType() != b2_staticBody) b->SetAwake(true);
}

void PhysicsWorld::refilterLayers(int a, int b) {
    for (auto* c : colliders)
        if (c->layer_ == a || c->layer_ == b) refilter(c);
}

void PhysicsWorld::refilterAll() {
    for (auto* c : colliders) refilter(c);
}

void PhysicsWorld::layerChanged(GameObject* obj) {
    for (auto* c : colliders)
        if (c->gameObject() == obj && c->layer_ != layerOf(obj)) {
            c->layer_ = layerOf(obj);
            refilter(c);
        }
}

void PhysicsWorld::parentChanged(GameObject* obj) {
    nodesDirty = true;
    attachDirty = true;
    // Shapes of plain collider children are placed relative to their body.
    for (auto* c : colliders) {
        GameObject* o = c->gameObject();
        if (o == obj || o->isChildOf(obj)) queue(c);
    }
}

// ---- building

void PhysicsWorld::buildBody(Rigidbody2D* rb) {
    GameObject* o = rb->gameObject();
    b2BodyDef d;
    d.type = toB2(rb->type_);
    Vec2 p = o->position();
    float a = o->rotation() * kDeg2Rad;
    d.position = b2Vec2(std::isfinite(p.x) ? p.x : 0, std::isfinite(p.y) ? p.y : 0);
    d.angle = std::isfinite(a) ? a : 0;
    d.linearVelocity = toB2(rb->velocity_);
    d.angularVelocity = rb->angularVelocity_ * kDeg2Rad;
    d.linearDamping = rb->linearDrag_;
    d.angularDamping = rb->angularDrag_;
    d.gravityScale = rb->gravityScale_;
    d.bullet = rb->continuous_;
    d.fixedRotation = rb->freezeRotation_;
    d.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->body_ = world.CreateBody(&d);
    if (rb->hasPendingForce_) {
        rb->body_->ApplyForceToCenter(toB2(rb->pendingForce_), true);
        rb->body_->ApplyTorque(rb->pendingTorque_, true);
        rb->pendingForce_ = {};
        rb->pendingTorque_ = 0;
        rb->hasPendingForce_ = false;
    }
    rb->massDirty_ = true;
    massPending = true;
    attachDirty = true;
    nodesDirty = true;
    jointsRetry = true;
}

void PhysicsWorld::destroyBody(Rigidbody2D* rb) {
    if (!rb->body_) return;
    rb->velocity_ = fromB2(rb->body_->GetLinearVelocity());
    rb->angularVelocity_ = rb->body_->GetAngularVelocity() * kRad2Deg;
    // Box2D takes the fixtures and joints with it and tells SayGoodbye.
    b2Body* b = rb->body_;
    rb->body_ = nullptr;
    world.DestroyBody(b);
    nodesDirty = true;
}

void PhysicsWorld::applyBodySettings(Rigidbody2D* rb) {
    b2Body* b = rb->body_;
    b2BodyType t = toB2(rb->type_);
    if (b->GetType() != t) {
        b->SetType(t);
        rb->massDirty_ = true;
    }
    if (b->IsFixedRotation() != rb->freezeRotation_) {
        b->SetFixedRotation(rb->freezeRotation_);
        rb->massDirty_ = true;
    }
    if (rb->massDirty_) massPending = true;
}

void PhysicsWorld::applyMass(Rigidbody2D* rb) {
    rb->massDirty_ = false;
    b2Body* b = rb->body_;
    if (!b || b->GetType() != b2_dynamicBody) return;
    // Shapes give the centre and the distribution; the body's mass scales them.
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    float m = rb->mass_;
    float c2 = b2Dot(md.center, md.center);
    float iCenter = md.I - md.mass * c2;
    if (md.mass > 0) iCenter *= m / md.mass;
    if (rb->inertiaOverride_ >= 0) iCenter = rb->inertiaOverride_;
    md.mass = m;
    md.I = iCenter > 1e-7f * (1.0f + m * c2) ? iCenter + m * c2 : 0.0f;
    b->SetMassData(&md);
    for (auto* j : joints)
        if (j->joint_ && (j->joint_->GetBodyA() == b || j->joint_->GetBodyB() == b)) retune(j);
}

Rigidbody2D* PhysicsWorld::attachmentOf(const Collider2D* c) const {
    for (const GameObject* o = c->gameObject(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->registered_) return rb;
    return nullptr;
}

void PhysicsWorld::buildFixture(Collider2D* c) {
    GameObject* o = c->gameObject();
    Rigidbody2D* rb = attachmentOf(c);
    c->attached_ = rb;
    c->layer_ = layerOf(o);
    Vec2 s = o->lossyScale();
    c->builtScale_ = s;
    b2Body* body = nullptr;
    Vec2 center = {c->offset_.x * s.x, c->offset_.y * s.y};
    float angle = 0;
    if (rb) {
        if (!rb->body_) return;  // the body is out of the world, and so is the collider
        body = rb->body_;
        GameObject* bo = rb->gameObject();
        if (bo != o) {
            Vec2 w = o->transformPoint(c->offset_);
            float br = bo->rotation();
            center = rotateDeg(w - bo->position(), -br);
            angle = (o->rotation() - br) * kDeg2Rad;
        }
    } else {
        b2BodyDef d;
        d.type = b2_staticBody;
        Vec2 p = o->position();
        float a = o->rotation() * kDeg2Rad;
        d.position = b2Vec2(std::isfinite(p.x) ? p.x : 0, std::isfinite(p.y) ? p.y : 0);
        d.angle = std::isfinite(a) ? a : 0;
        c->ownBody_ = world.CreateBody(&d);
        body = c->ownBody_;
        nodesDirty = true;
    }
    if (!std::isfinite(center.x) || !std::isfinite(center.y)) center = {};
    if (!std::isfinite(angle)) angle = 0;

    b2FixtureDef fd;
    fd.density = c->isTrigger_ ? 0.0f : 1.0f;  // a trigger area weighs nothing
    fd.friction = c->friction_;
    fd.restitution = c->bounciness_;
    fd.isSensor = c->isTrigger_;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    // Box2D rejects degenerate shapes.
    constexpr float kMinHalf = 0.005f;
    b2PolygonShape box;
    b2CircleShape circle;
    if (c->shape() == Collider2D::Shape::Box) {
        Vec2 size = static_cast<BoxCollider2D*>(c)->size_;
        float hx = std::max(kMinHalf, std::fabs(size.x * s.x) * 0.5f);
        float hy = std::max(kMinHalf, std::fabs(size.y * s.y) * 0.5f);
        box.SetAsBox(hx, hy, toB2(center), angle);
        fd.shape = &box;
    } else {
        float r = static_cast<CircleCollider2D*>(c)->radius_ * std::max(std::fabs(s.x), std::fabs(s.y));
        circle.m_p = toB2(center);
        circle.m_radius = std::max(kMinHalf, std::isfinite(r) ? r : kMinHalf);
        fd.shape = &circle;
    }
    c->fixture_ = body->CreateFixture(&fd);
    if (rb) {
        rb->massDirty_ = true;
        massPending = true;
    }
}

void PhysicsWorld::destroyFixture(Collider2D* c) {
    if (c->fixture_) {
        b2Body* b = c->fixture_->GetBody();
        b2Fixture* f = c->fixture_;
        c->fixture_ = nullptr;
        b->DestroyFixture(f);
        if (c->attached_ && c->attached_->body_ == b) {
            c->attached_->massDirty_ = true;
            massPending = true;
        }
    }
    if (c->ownBody_) {
        world.DestroyBody(c->ownBody_);
        c->ownBody_ = nullptr;
        nodesDirty = true;
    }
    c->attached_ = nullptr;
}

void PhysicsWorld::buildJoint(Joint2D* j) {
    if (j->broken_ || !j->registered_ || j->joint_) return;
    GameObject* o = j->gameObject();
    Rigidbody2D* rb = nullptr;
    for (auto& comp : o->components())
        if (auto* r = dynamic_cast<Rigidbody2D*>(comp.get()); r && r->registered_) {
            rb = r;
            break;
        }
    if (!rb || !rb->body_) return;
    Rigidbody2D* cb = j->connectedBody_.get();
    b2Body* other = ground;
    if (cb) {
        if (!cb->registered_ || !cb->body_ || cb->body_ == rb->body_) return;
        other = cb->body_;
    }
    b2Body* self = rb->body_;
    if (j->kind() == Joint2D::Kind::Fixed) {
        auto* fj = static_cast<FixedJoint2D*>(j);
        b2WeldJointDef d;
        d.Initialize(self, other, self->GetPosition());
        d.collideConnected = j->enableCollision_;
        if (fj->frequency_ > 0)
            b2AngularStiffness(d.stiffness, d.damping, fj->frequency_, fj->dampingRatio_, d.bodyA, d.bodyB);
        d.userData.pointer = reinterpret_cast<uintptr_t>(j);
        j->joint_ = world.CreateJoint(&d);
    } else {
        auto* hj = static_cast<HingeJoint2D*>(j);
        b2RevoluteJointDef d;
        d.bodyA = other;
        d.bodyB = self;
        Vec2 wa = o->transformPoint(hj->anchor_);
        d.localAnchorB = self->GetLocalPoint(toB2(wa));
        if (hj->autoConnectedAnchor_) {
            d.localAnchorA = other->GetLocalPoint(toB2(wa));
            hj->connectedAnchor_ = cb ? cb->gameObject()->inverseTransformPoint(wa) : wa;
        } else {
            Vec2 wc = cb ? cb->gameObject()->transformPoint(hj->connectedAnchor_) : hj->connectedAnchor_;
            d.localAnchorA = other->GetLocalPoint(toB2(wc));
        }
        d.referenceAngle = self->GetAngle() - other->GetAngle();
        d.enableLimit = hj->useLimits_;
        d.lowerAngle = std::min(hj->lowerAngle_, hj->upperAngle_) * kDeg2Rad;
        d.upperAngle = std::max(hj->lowerAngle_, hj->upperAngle_) * kDeg2Rad;
        d.collideConnected = j->enableCollision_;
        d.userData.pointer = reinterpret_cast<uintptr_t>(j);
        j->joint_ = world.CreateJoint(&d);
    }
    if (std::isfinite(j->breakForce_)) breakable.push_back(j);
}

void PhysicsWorld::destroyJoint(Joint2D* j) {
    if (!j->joint_) return;
    b2Joint* bj = j->joint_;
    j->joint_ = nullptr;
    world.DestroyJoint(bj);
    eraseValue(breakable, j);
}

void PhysicsWorld::tuneWeld(Joint2D* j) {
    if (!j->joint_ || j->kind() != Joint2D::Kind::Fixed) return;
    auto* fj = static_cast<FixedJoint2D*>(j);
    auto* w = static_cast<b2WeldJoint*>(j->joint_);
    float k = 0, c = 0;
    if (fj->frequency_ > 0) b2AngularStiffness(k, c, fj->frequency_, fj->dampingRatio_, w->GetBodyA(), w->GetBodyB());
    w->SetStiffness(k);
    w->SetDamping(c);
}

// ---- transforms

int PhysicsWorld::nodeFor(GameObject* obj) {
    auto it = std::lower_bound(nodeIndex.begin(), nodeIndex.end(), obj,
                               [](const std::pair<GameObject*, int>& e, GameObject* o) { return e.first < o; });
    if (it != nodeIndex.end() && it->first == obj) return it->second;
    int parent = obj->parent() ? nodeFor(obj->parent()) : -1;
    PoseNode n;
    n.obj = obj;
    n.parent = parent;
    n.localPos = obj->localPosition();
    n.localRot = obj->localRotation();
    n.localScale = obj->localScale();
    int idx = static_cast<int>(nodes.size());
    nodes.push_back(n);
    it = std::lower_bound(nodeIndex.begin(), nodeIndex.end(), obj,
                          [](const std::pair<GameObject*, int>& e, GameObject* o) { return e.first < o; });
    nodeIndex.insert(it, {obj, idx});
    return idx;
}

void PhysicsWorld::rebuildNodes() {
    nodesDirty = false;
    nodes.clear();
    nodeIndex.clear();
    for (auto* rb : bodies) {
        rb->node_ = -1;
        if (!rb->body_) continue;
        int i = nodeFor(rb->gameObject());
        nodes[i].body = rb;
        rb->node_ = i;
    }
    for (auto* c : colliders) {
        c->node_ = -1;
        if (!c->ownBody_) continue;
        int i = nodeFor(c->gameObject());
        nodes[i].hasStatic = true;
        c->node_ = i;
    }
    // Whatever code moved since the last step is pushed to the bodies now.
    for (auto& n : nodes) {
        if (!n.body) continue;
        b2Body* b = n.body->body_;
        Vec2 p = n.obj->position();
        float a = n.obj->rotation() * kDeg2Rad;
        if (finitePose(p, a) && poseDiffers(b->GetPosition(), b->GetAngle(), p, a)) {
            b->SetTransform(toB2(p), a);
            b->SetAwake(true);
        }
        n.bodyPos = b->GetPosition();
        n.bodyAngle = b->GetAngle();
    }
    for (auto* c : colliders) {
        if (!c->ownBody_) continue;
        Vec2 p = c->gameObject()->position();
        float a = c->gameObject()->rotation() * kDeg2Rad;
        if (finitePose(p, a) && poseDiffers(c->ownBody_->GetPosition(), c->ownBody_->GetAngle(), p, a))
            c->ownBody_->SetTransform(toB2(p), a);
    }
    for (auto* c : colliders)
        if (c->fixture_ && !(c->gameObject()->lossyScale() == c->builtScale_)) queue(c);
}

void PhysicsWorld::teleportChanged() {
    bool scaled = false;
    for (auto& n : nodes) {
        const GameObject* o = n.obj;
        bool ch = !(o->localPosition() == n.localPos) || o->localRotation() != n.localRot ||
                  !(o->localScale() == n.localScale);
        if (!ch && (n.parent < 0 || !nodes[n.parent].changed)) {
            n.changed = false;
            continue;
        }
        n.changed = true;
        if (!(o->localScale() == n.localScale)) scaled = true;
        n.localPos = o->localPosition();
        n.localRot = o->localRotation();
        n.localScale = o->localScale();
        Vec2 p = o->position();
        float a = o->rotation() * kDeg2Rad;
        if (!finitePose(p, a)) continue;
        if (n.body && n.body->body_) {
            b2Body* b = n.body->body_;
            b->SetTransform(toB2(p), a);
            b->SetAwake(true);
            n.bodyPos = b->GetPosition();
            n.bodyAngle = b->GetAngle();
        }
        if (n.hasStatic) {
            int idx = static_cast<int>(&n - nodes.data());
            for (auto* c : colliders)
                if (c->ownBody_ && c->node_ == idx) c->ownBody_->SetTransform(toB2(p), a);
        }
    }
    if (scaled)
        for (auto* c : colliders)
            if (c->fixture_ && !(c->gameObject()->lossyScale() == c->builtScale_)) queue(c);
}

const PoseNode& PhysicsWorld::frameOf(int i) {
    PoseNode& n = nodes[i];
    if (n.pass != pass) {
        n.pass = pass;
        n.worldPos = n.obj->position();
        n.worldDeg = n.obj->rotation();
        n.worldScale = n.obj->lossyScale();
        float r = -n.worldDeg * kDeg2Rad;
        n.invCos = std::cos(r);
        n.invSin = std::sin(r);
    }
    return n;
}

void PhysicsWorld::syncPoses() {
    ++pass;  // parents' frames are worked out once per pass, after they moved
    for (size_t i = 0; i < nodes.size(); ++i) {
        PoseNode& n = nodes[i];
        bool parentMoved = n.parent >= 0 && nodes[n.parent].changed;
        b2Body* b = n.body ? n.body->body_ : nullptr;
        if (!b) {
            n.changed = parentMoved;
            continue;
        }
        const b2Vec2 p = b->GetPosition();
        const float a = b->GetAngle();
        if (!parentMoved && p.x == n.bodyPos.x && p.y == n.bodyPos.y && a == n.bodyAngle) {
            n.changed = false;
            continue;
        }
        n.changed = true;
        n.bodyPos = p;
        n.bodyAngle = a;
        float deg = a * kRad2Deg;
        GameObject* o = n.obj;
        if (n.parent < 0) {
            o->setLocalPosition({p.x, p.y});
            o->setLocalRotation(deg);
        } else {
            // The inverse of the parent's frame, as GameObject::setPosition works it out.
            const PoseNode& f = frameOf(n.parent);
            float dx = p.x - f.worldPos.x, dy = p.y - f.worldPos.y;
            float lx = dx * f.invCos - dy * f.invSin, ly = dx * f.invSin + dy * f.invCos;
            o->setLocalPosition({f.worldScale.x != 0 ? lx / f.worldScale.x : 0, f.worldScale.y != 0 ? ly / f.worldScale.y : 0});
            o->setLocalRotation(deg - f.worldDeg);
        }
        n.localPos = o->localPosition();
        n.localRot = o->localRotation();
    }
}

// ---- the step

void PhysicsWorld::flush() {
    for (size_t i = 0; i < bodyQueue.size(); ++i) {
        Rigidbody2D* rb = bodyQueue[i];
        rb->queued_ = false;
        if (!rb->registered_) continue;
        if (!rb->simulated_) {
            if (rb->body_) {
                destroyBody(rb);
                attachDirty = true;
            }
            continue;
        }
        if (!rb->body_)
            buildBody(rb);
        else
            applyBodySettings(rb);
        if (rb->massDirty_) massPending = true;
    }
    bodyQueue.clear();

    if (attachDirty) {
        attachDirty = false;
        for (auto* c : colliders) {
            Rigidbody2D* rb = attachmentOf(c);
            bool inWorld = c->fixture_ != nullptr;
            bool canBe = !rb || rb->body_;
            if (rb != c->attached_ || inWorld != canBe || (inWorld && rb && c->fixture_->GetBody() != rb->body_))
                queue(c);
        }
    }

    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < colliderQueue.size(); ++i) {
            Collider2D* c = colliderQueue[i];
            c->queued_ = false;
            if (!c->registered_) continue;
            destroyFixture(c);
            buildFixture(c);
        }
        colliderQueue.clear();
        if (pass == 0) {
            if (nodesDirty)
                rebuildNodes();
            else
                teleportChanged();
        }
    }

    if (massPending) {
        massPending = false;
        for (auto* rb : bodies)
            if (rb->massDirty_) {
                if (rb->body_)
                    applyMass(rb);
                else
                    rb->massDirty_ = false;
            }
    }

    for (auto* rb : movers) {
        rb->moveQueued_ = false;
        if (!rb->body_) continue;
        b2Vec2 p = rb->hasMovePosition_ ? toB2(rb->movePosition_) : rb->body_->GetPosition();
        float a = rb->hasMoveRotation_ ? rb->moveRotation_ * kDeg2Rad : rb->body_->GetAngle();
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
        rb->body_->SetTransform(p, a);
        rb->body_->SetAwake(true);
    }
    movers.clear();

    if (jointsRetry) {
        jointsRetry = false;
        for (auto* j : joints)
            if (!j->joint_ && !j->broken_) queue(j);
    }
    for (size_t i = 0; i < jointQueue.size(); ++i) {
        Joint2D* j = jointQueue[i];
        j->queued_ = false;
        if (!j->registered_) continue;
        destroyJoint(j);
        buildJoint(j);
    }
    jointQueue.clear();
    for (auto* j : tuneQueue) tuneWeld(j);
    tuneQueue.clear();
}

void PhysicsWorld::breakJoints(float dt) {
    if (breakable.empty()) return;
    float inv = 1.0f / dt;
    for (size_t i = 0; i < breakable.size();) {
        Joint2D* j = breakable[i];
        b2Vec2 f = j->joint_->GetReactionForce(inv);
        if (f.LengthSquared() > j->breakForce_ * j->breakForce_) {
            j->broken_ = true;
            destroyJoint(j);  // removes it from `breakable`
            if (auto* e = Engine::get()) e->destroy(j);
            continue;
        }
        ++i;
    }
}

void PhysicsWorld::collectTouches() {
    events.clear();
    events.insert(events.end(), ended.begin(), ended.end());
    ended.clear();
    if (begun.size() > 1) std::sort(begun.begin(), begun.end());
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching()) continue;
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        b2Body* ba = fa->GetBody();
        b2Body* bb = fb->GetBody();
        bool isNew = !begun.empty() && std::binary_search(begun.begin(), begun.end(), c);
        events.emplace_back();
        TouchEvent& e = events.back();
        e.a = colliderOf(fa);
        e.b = colliderOf(fb);
        e.epochA = e.a->epoch_;
        e.epochB = e.b->epoch_;
        e.kind = isNew ? TouchEvent::Enter : TouchEvent::Stay;
        e.trigger = fa->IsSensor() || fb->IsSensor();
        e.points = 0;
        if (!e.trigger) {
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            int n = c->GetManifold()->pointCount;
            e.points = static_cast<std::uint8_t>(n);
            for (int i = 0; i < n; ++i) e.point[i] = fromB2(wm.points[i]);
            e.normal = fromB2(wm.normal);
            e.velA = fromB2(ba->GetLinearVelocity());
            e.velB = fromB2(bb->GetLinearVelocity());
        }
    }
    begun.clear();
}

// The hooks a touch of `c` may reach: those of the components of its object
// and of its body's object, the physics system's own parts left out. Looked up again only
// when some object's components or the collider's body changed.
unsigned PhysicsWorld::listening(Collider2D* c) {
    if (c->listeningVersion_ == GameObject::componentsVersion() && c->listeningBody_ == c->attached_)
        return c->listening_;
    unsigned all = 0;
    GameObject* targets[2] = {c->gameObject(), c->attached_ ? c->attached_->gameObject() : nullptr};
    if (targets[1] == targets[0]) targets[1] = nullptr;
    c->listeners_.clear();
    for (int t = 0; t < 2; ++t) {
        c->listenedCount_[t] = 0;
        if (!targets[t]) continue;
        const auto& comps = targets[t]->components();
        c->listenedCount_[t] = static_cast<std::uint32_t>(comps.size());
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* comp = comps[i].get();
            if (comp == c || comp == c->attached_) continue;  // the physics system's own parts hear nothing
            constexpr unsigned kTouchHooks = Component::kCollisionEnter | Component::kCollisionStay |
                                             Component::kCollisionExit | Component::kTriggerEnter |
                                             Component::kTriggerStay | Component::kTriggerExit;
            if (unsigned h = comp->hooks() & kTouchHooks) {
                c->listeners_.push_back({comp, h, static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(t)});
                all |= h;
            }
        }
    }
    c->listening_ = all;
    c->listeningVersion_ = GameObject::componentsVersion();
    c->listeningBody_ = c->attached_;
    return all;
}

void PhysicsWorld::deliver(const TouchEvent& e, bool sideA) {
    Collider2D* self = sideA ? e.a : e.b;
    Collider2D* other = sideA ? e.b : e.a;
    if (!self || !other) return;
    const std::uint32_t epoch = sideA ? e.epochA : e.epochB;
    // Registered means active: a hook that takes this side out of the world stops the rest.
    if (!self->registered_ || self->epoch_ != epoch) return;
    static constexpr unsigned kCollisionBit[] = {Component::kCollisionEnter, Component::kCollisionStay,
                                                 Component::kCollisionExit};
    static constexpr unsigned kTriggerBit[] = {Component::kTriggerEnter, Component::kTriggerStay,
                                               Component::kTriggerExit};
    const unsigned bit = e.trigger ? kTriggerBit[e.kind] : kCollisionBit[e.kind];
    // A touch of parts that hear nothing (resting on the floor, on each other) walks no components.
    const bool known = self->listeningVersion_ == GameObject::componentsVersion() && self->listeningBody_ == self->attached_;
    if (!((known ? self->listening_ : listening(self)) & bit)) return;
    GameObject* targets[2] = {self->gameObject(), self->attached_ ? self->attached_->gameObject() : nullptr};
    if (targets[1] == targets[0]) targets[1] = nullptr;

    Collision2D& col = scratch;
    if (!e.trigger) {
        col.gameObject = other->gameObject();
        col.collider = other;
        col.otherCollider = self;
        col.rigidbody = other->attached_;
        col.relativeVelocity = sideA ? e.velB - e.velA : e.velA - e.velB;
        // Normals point from the other collider towards this one.
        Vec2 n = sideA ? -e.normal : e.normal;
        col.contacts.resize(e.points);
        for (int i = 0; i < e.points; ++i) col.contacts[i] = ContactPoint{e.point[i], n};
    }
    using CollisionHook = void (Component::*)(const Collision2D&);
    using TriggerHook = void (Component::*)(Collider2D*);
    static constexpr CollisionHook kCollision[] = {&Component::onCollisionEnter, &Component::onCollisionStay,
                                                   &Component::onCollisionExit};
    static constexpr TriggerHook kTrigger[] = {&Component::onTriggerEnter, &Component::onTriggerStay,
                                               &Component::onTriggerExit};
    const CollisionHook collisionHook = kCollision[e.kind];
    const TriggerHook triggerHook = kTrigger[e.kind];
    // False when the hook took this side out of the world.
    auto call = [&](Component* c) {
        if (e.trigger)
            (c->*triggerHook)(other);
        else
            (c->*collisionHook)(col);
        return !(dispatchAborted || !self->registered_ || self->epoch_ != epoch);
    };
    // The walk over both objects' components in order, from component `from`
    // of object `first`, whose loop covers its first `count` components.
    auto walkFrom = [&](int first, size_t from, size_t count) {
        for (int t = first; t < 2; ++t) {
            GameObject* o = targets[t];
            if (!o) continue;
            const auto& comps = o->components();
            const size_t n = t == first ? count : comps.size();
            for (size_t i = t == first ? from : 0; i < n && i < comps.size(); ++i) {
                Component* c = comps[i].get();
                if (c == self || c == self->attached_) continue;  // the physics system's own parts hear nothing
                if (!(c->hooks() & bit)) continue;                // a hook it does not have
                if (!call(c)) return;
            }
        }
    };
    // The components looked up stand for that walk while no hook adds or
    // removes one; when one does, the walk goes on from where it stands.
    const std::uint64_t version = GameObject::componentsVersion();
    const auto& heard = self->listeners_;
    for (size_t k = 0; k < heard.size(); ++k) {
        const Collider2D::Listener l = heard[k];
        if (!(l.hooks & bit)) continue;
        if (!call(l.component)) return;
        if (GameObject::componentsVersion() != version) {
            walkFrom(l.object, l.index + 1, self->listenedCount_[l.object]);
            return;
        }
    }
}

void PhysicsWorld::dispatch() {
    dispatching = true;
    dispatchAborted = false;
    for (size_t i = 0; i < events.size() && !dispatchAborted; ++i) {
        deliver(events[i], true);
        if (!dispatchAborted) deliver(events[i], false);
    }
    dispatching = false;
    if (dispatchAborted) Log::warning("physics: a collider was freed during collision callbacks; the rest of the step's callbacks were dropped");
    dispatchAborted = false;
    events.clear();
}

namespace {
// Half the thinnest extent of a shape: a body that moves less than this in a
// step cannot skip over anything, however thin.
float halfThickness(const b2Shape* shape) {
    switch (shape->GetType()) {
        case b2Shape::e_circle:
            return shape->m_radius;
        case b2Shape::e_polygon: {
            auto* poly = static_cast<const b2PolygonShape*>(shape);
            float least = std::numeric_limits<float>::max();
            for (int i = 0; i < poly->m_count; ++i)
                least = std::min(least, b2Dot(poly->m_normals[i], poly->m_vertices[i] - poly->m_centroid));
            return std::max(least, 0.0f) + poly->m_radius;
        }
        default:
            return 0;
    }
}

// How far the shape reaches from a point of its body's frame (a spin about the
// centre of mass carries its farthest point that far per radian).
float reachFrom(const b2Shape* shape, b2Vec2 from) {
    switch (shape->GetType()) {
        case b2Shape::e_circle:
            return (static_cast<const b2CircleShape*>(shape)->m_p - from).Length() + shape->m_radius;
        case b2Shape::e_polygon: {
            auto* poly = static_cast<const b2PolygonShape*>(shape);
            float most = 0;
            for (int i = 0; i < poly->m_count; ++i) most = std::max(most, (poly->m_vertices[i] - from).Length());
            return most + poly->m_radius;
        }
        default:
            return 0;
    }
}
}  // namespace

bool PhysicsWorld::fastContinuousBody(float dt) const {
    for (auto* rb : bodies) {
        if (!rb->continuous_) continue;
        const b2Body* b = rb->body_;
        if (!b || b->GetType() != b2_dynamicBody || !b->IsEnabled() || !b->IsAwake()) continue;
        const b2Vec2 centre = b->GetLocalCenter();
        float thin = std::numeric_limits<float>::max(), reach = 0;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            if (f->IsSensor()) continue;
            thin = std::min(thin, halfThickness(f->GetShape()));
            reach = std::max(reach, reachFrom(f->GetShape(), centre));
        }
        if (thin == std::numeric_limits<float>::max()) continue;  // sensors only: nothing to pass through
        // The forces given for this step act before the move: a one-step push
        // (a strike, a throw) makes a resting body fast within the step.
        b2Vec2 v = b->GetLinearVelocity();
        float w = b->GetAngularVelocity();
        if (b->GetMass() > 0) v += (dt / b->GetMass()) * toB2(rb->stepForce_);
        const float inertia = b->GetInertia() - b->GetMass() * b2Dot(centre, centre);  // about the centre of mass
        if (inertia > 0) w += dt / inertia * rb->stepTorque_;
        float travel = (v.Length() + std::fabs(w) * reach) * dt;
        // Contacts and joints of the step may still speed it up: a margin of two.
        if (2 * travel > thin) return true;
    }
    return false;
}

void PhysicsWorld::step(float dt) {
    Vec2 g = physics_settings::gravity;
    world.SetGravity(b2Vec2(g.x, g.y));
    flush();
    // Bodies are discrete: the time-of-impact pass (whose cost grows with every
    // body resting on the ground) runs only on steps where a body that asks for
    // continuous collision moves far enough to pass through something.
    continuousStep = fastContinuousBody(dt);
    world.SetContinuousPhysics(continuousStep);
    // The solver starts each step from the last step's impulses, scaled by the
    // ratio of the steps. When the step changes sharply (slow motion begins or
    // ends: 20 times at once) impulses that stopped a pressed body within one
    // short step would come back twenty times over and launch it; such a step
    // starts from none.
    world.SetWarmStarting(!(lastDt > 0) || (dt <= lastDt * 1.5f && dt * 1.5f >= lastDt));
    stepping = true;
    world.Step(dt, std::max(1, Physics2D::velocityIterations), std::max(1, Physics2D::positionIterations));
    stepping = false;
    for (auto* rb : bodies) {
        rb->stepForce_ = {};
        rb->stepTorque_ = 0;
    }
    lastDt = dt;
    syncPoses();
    breakJoints(dt);
    collectTouches();
    dispatch();
}

// ---------------------------------------------------------------- PhysicsSystem

PhysicsSystem::PhysicsSystem() {
    gSystem = this;
    impl_ = new PhysicsWorld();
    Events::addSummary("bodies", [] {
        nlohmann::json out = nlohmann::json::array();
        if (auto* s = PhysicsSystem::current())
            for (auto* rb : s->bodies()) {
                Vec2 p = rb->position(), v = rb->velocity();
                out.push_back({{"name", rb->gameObject()->name},
                               {"position", {p.x, p.y}},
                               {"rotation", rb->rotation()},
                               {"velocity", {v.x, v.y}}});
            }
        return out;
    });
}

PhysicsSystem::~PhysicsSystem() {
    delete impl_;
    impl_ = nullptr;
    if (gSystem == this) gSystem = nullptr;
}

PhysicsSystem* PhysicsSystem::current() { return gSystem; }

void PhysicsSystem::physicsStep(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    ++steps_;
    impl_->step(dt);
    continuousSteps_ += impl_->continuousStep;
}

bool PhysicsSystem::lastStepContinuous() const { return impl_->continuousStep; }

void PhysicsSystem::sceneLoading(const std::string& name, const nlohmann::json& doc) {
    Physics2D::resetSettings();
    // A scene starts in a new world when nothing of the last one is left: how
    // Box2D orders pairs and contacts follows what its world held before, so a
    // match plays the same whatever scenes came before it (a replay of it too).
    PhysicsWorld* w = impl_;
    if (w->bodies.empty() && w->colliders.empty() && w->joints.empty() && w->bodyQueue.empty() &&
        w->colliderQueue.empty() && w->jointQueue.empty() && !w->stepping) {
        delete impl_;
        impl_ = new PhysicsWorld();
    }
    if (!doc.is_object() || !doc.contains("physics")) return;
    std::string error;
    if (!applySettings(doc["physics"], error)) Log::error("scenes/" + name + ".json: " + error);
}

void PhysicsSystem::objectLayerChanged(GameObject* obj) { impl_->layerChanged(obj); }

void PhysicsSystem::objectParentChanged(GameObject* obj) { impl_->parentChanged(obj); }

std::vector<Rigidbody2D*> PhysicsSystem::bodies() const { return impl_->bodies; }

bool PhysicsSystem::checkScene(const nlohmann::json& doc, std::string& error) {
    if (!doc.is_object() || !doc.contains("physics")) return true;
    return checkSettings(doc["physics"], error);
}

bool PhysicsSystem::applySettings(const nlohmann::json& s, std::string& error) { return readSettings(s, error, true); }

bool PhysicsSystem::checkSettings(const nlohmann::json& s, std::string& error) { return readSettings(s, error, false); }

bool PhysicsSystem::readSettings(const nlohmann::json& s, std::string& error, bool apply) {
    if (!s.is_object()) {
        error = "physics: expected an object";
        return false;
    }
    bool ok = true;
    auto fail = [&](const std::string& msg) {
        if (ok) error = msg;
        ok = false;
    };
    if (s.contains("gravity")) {
        const auto& g = s["gravity"];
        auto finite = [](const nlohmann::json& v) {
            return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= FLT_MAX;
        };
        if (g.is_array() && g.size() == 2 && finite(g[0]) && finite(g[1])) {
            if (apply) Physics2D::setGravity({g[0].get<float>(), g[1].get<float>()});
        } else
            fail("physics.gravity: expected [x, y]");
    }
    if (s.contains("ignore")) {
        const auto& list = s["ignore"];
        if (!list.is_array()) {
            fail("physics.ignore: expected a list of [layer, layer] pairs");
        } else {
            for (size_t i = 0; i < list.size(); ++i) {
                const auto& p = list[i];
                std::string at = "physics.ignore[" + std::to_string(i) + "]";
                if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) {
                    fail(at + ": expected [layer, layer]");
                    continue;
                }
                std::string na = p[0].get<std::string>(), nb = p[1].get<std::string>();
                int a = na.empty() ? -1 : Content::layerByName(na);
                int b = nb.empty() ? -1 : Content::layerByName(nb);
                if (a < 0 || b < 0) {
                    fail(at + ": unknown layer '" + (a < 0 ? na : nb) + "'");
                    continue;
                }
                if (apply) Physics2D::ignoreLayerCollision(a, b, true);
            }
        }
    }
    return ok;
}

}  // namespace brunthe
