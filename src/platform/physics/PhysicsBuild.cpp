// Building and taking down the Box2D side of bodies, colliders and joints.
#include <algorithm>
#include <cmath>

#include "PhysicsWorld.h"

namespace brunthe {

// ---- building

void PhysicsWorld::buildBody(Rigidbody2D* rb) {
    GameObject* o = rb->gameObject();
    b2BodyDef d;
    d.type = toB2(rb->type_);
    Vec2 p = o->position();
    float a = o->rotation() * kDeg2Rad;
    // A non-finite coordinate falls back to 0 by itself, so (NaN, 3) gives a body at (0, 3). The
    // angle is treated the same way.
    d.position = b2Vec2(std::isfinite(p.x) ? p.x : 0, std::isfinite(p.y) ? p.y : 0);
    d.angle = std::isfinite(a) ? a : 0;
    // Velocities live in the component while there is no body. destroyBody saves them there, so a
    // body leaving the world and coming back keeps its speed.
    d.linearVelocity = toB2(rb->velocity_);
    d.angularVelocity = rb->angularVelocity_ * kDeg2Rad;
    d.linearDamping = rb->linearDrag_;
    d.angularDamping = rb->angularDrag_;
    d.gravityScale = rb->gravityScale_;
    d.bullet = rb->continuous_;
    d.fixedRotation = rb->freezeRotation_;
    d.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->body_ = world.CreateBody(&d);
    // Force and torque stored before the body existed are handed over once and then cleared, or a
    // later rebuild would apply them again.
    if (rb->hasPendingForce_) {
        rb->body_->ApplyForceToCenter(toB2(rb->pendingForce_), true);
        rb->body_->ApplyTorque(rb->pendingTorque_, true);
        rb->pendingForce_ = {};
        rb->pendingTorque_ = 0;
        rb->hasPendingForce_ = false;
    }
    // The body has no fixtures yet, so its mass can't be worked out here. The flags leave the rest
    // to flush: find the colliders that belong to it, compute the mass, rebuild the nodes and
    // retry joints that lacked this body.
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
    // Cleared before the call below, because DestroyBody runs the listener callbacks and these
    // should find no body on the component.
    rb->body_ = nullptr;
    world.DestroyBody(b);
    nodesDirty = true;
}

void PhysicsWorld::applyBodySettings(Rigidbody2D* rb) {
    b2Body* b = rb->body_;
    b2BodyType t = toB2(rb->type_);
    // SetType drops the body's contacts and resets its mass, so it runs only on a real change and
    // the component's own mass has to be set again afterwards.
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
    // Box2D reports inertia about the body's origin. Taking off mass * c2 moves it to the centre
    // of mass, the only place where it scales with mass: shapes giving mass 2 and inertia 1 become
    // inertia 3 for mass_ 6.
    float iCenter = md.I - md.mass * c2;
    if (md.mass > 0) iCenter *= m / md.mass;
    // A negative override means none is set; 0 is a real value and stops the body from turning
    // under torque.
    if (rb->inertiaOverride_ >= 0) iCenter = rb->inertiaOverride_;
    md.mass = m;
    // SetMassData subtracts m * c2 again and asserts that the rest is positive. A value lost in
    // rounding noise is therefore passed as 0, which means no rotation. With m 1 and c2 100 the
    // limit is about 1e-5.
    md.I = iCenter > 1e-7f * (1.0f + m * c2) ? iCenter + m * c2 : 0.0f;
    b->SetMassData(&md);
    // Soft welds derive their stiffness from the masses of both bodies, so joints on this body are
    // queued for tuning.
    for (auto* j : joints)
        if (j->joint_ && (j->joint_->GetBodyA() == b || j->joint_->GetBodyB() == b)) retune(j);
}

Rigidbody2D* PhysicsWorld::attachmentOf(const Collider2D* c) const {
    // The nearest registered body wins, starting with the collider's own object. It counts even
    // while it has no Box2D body; the collider then waits for it and doesn't turn static.
    for (const GameObject* o = c->gameObject(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->registered_) return rb;
    return nullptr;
}

void PhysicsWorld::buildFixture(Collider2D* c) {
    GameObject* o = c->gameObject();
    Rigidbody2D* rb = attachmentOf(c);
    // Recorded before the early return below, so flush sees an unchanged attachment and doesn't
    // queue a waiting collider over and over.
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
        // A collider on a child object is placed in the body's frame. With the body at (10, 0)
        // turned by 90 degrees, a centre at world (10, 2) becomes (2, 0).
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
        // Without a Rigidbody2D the collider gets a static body of its own, which destroyFixture
        // takes down again.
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
        // fabs keeps mirrored scales valid: size 2 at scale -1.5 gives a half width of 1.5. The
        // order of the arguments matters too, as max returns the first one when the second is NaN.
        float hx = std::max(kMinHalf, std::fabs(size.x * s.x) * 0.5f);
        float hy = std::max(kMinHalf, std::fabs(size.y * s.y) * 0.5f);
        box.SetAsBox(hx, hy, toB2(center), angle);
        fd.shape = &box;
    } else {
        // A circle can't become an ellipse, so the larger axis counts: radius 0.5 at scale (2, -3)
        // gives 1.5.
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
        // The body is marked only if it is still the attached one; a collider's own static body
        // needs no mass.
        if (c->attached_ && c->attached_->body_ == b) {
            c->attached_->massDirty_ = true;
            massPending = true;
        }
    }
    // The fixture is gone by now, so destroying the body doesn't reach SayGoodbye, which would
    // queue the collider again.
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
        // Box2D asserts that a joint's two bodies differ. If the other body is just not in the
        // world yet, buildBody sets jointsRetry and flush tries again.
        if (!cb->registered_ || !cb->body_ || cb->body_ == rb->body_) return;
        other = cb->body_;
    }
    b2Body* self = rb->body_;
    if (j->kind() == Joint2D::Kind::Fixed) {
        auto* fj = static_cast<FixedJoint2D*>(j);
        b2WeldJointDef d;
        // Initialize takes the present relative pose as the one to hold. Stiffness stays 0 without
        // a frequency, which makes the weld rigid.
        d.Initialize(self, other, self->GetPosition());
        d.collideConnected = j->enableCollision_;
        if (fj->frequency_ > 0)
            b2AngularStiffness(d.stiffness, d.damping, fj->frequency_, fj->dampingRatio_, d.bodyA, d.bodyB);
        d.userData.pointer = reinterpret_cast<uintptr_t>(j);
        j->joint_ = world.CreateJoint(&d);
    } else {
        auto* hj = static_cast<HingeJoint2D*>(j);
        b2RevoluteJointDef d;
        // Box2D measures the joint angle as B relative to A, so with self as B the limits describe
        // how far this object turns, counted from the pose at build time.
        d.bodyA = other;
        d.bodyB = self;
        Vec2 wa = o->transformPoint(hj->anchor_);
        d.localAnchorB = self->GetLocalPoint(toB2(wa));
        if (hj->autoConnectedAnchor_) {
            d.localAnchorA = other->GetLocalPoint(toB2(wa));
            // The computed anchor is written back in the connected object's local space, or in
            // world space when the joint hangs on the ground body.
            hj->connectedAnchor_ = cb ? cb->gameObject()->inverseTransformPoint(wa) : wa;
        } else {
            Vec2 wc = cb ? cb->gameObject()->transformPoint(hj->connectedAnchor_) : hj->connectedAnchor_;
            d.localAnchorA = other->GetLocalPoint(toB2(wc));
        }
        d.referenceAngle = self->GetAngle() - other->GetAngle();
        d.enableLimit = hj->useLimits_;
        // Box2D wants lower <= upper, so limits given as 30 and -45 are sorted into -45 to 30.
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
    // An explicit DestroyJoint doesn't call SayGoodbye, so the list has to be cleaned here.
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

}  // namespace brunthe
