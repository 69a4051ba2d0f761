// The physics components: values kept on the component, mirrored into the
// world by PhysicsWorld while the component is active.
#include <algorithm>
#include <cmath>

#include "PhysicsWorld.h"
#include "Registry.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(Rigidbody2D);
BRUNTHE_REGISTER_COMPONENT(BoxCollider2D);
BRUNTHE_REGISTER_COMPONENT(CircleCollider2D);
BRUNTHE_REGISTER_COMPONENT(FixedJoint2D);
BRUNTHE_REGISTER_COMPONENT(HingeJoint2D);

namespace {
// Content and game code may hand in anything; Box2D asserts on non-finite input.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// Judges x and y separately, so one bad component does not discard the other: {NaN, 2} with
// fallback {5, 6} gives {5, 2}.
Vec2 finiteOr(Vec2 v, Vec2 fallback) { return {finiteOr(v.x, fallback.x), finiteOr(v.y, fallback.y)}; }
}  // namespace

// ---------------------------------------------------------------- Rigidbody2D

Rigidbody2D::Rigidbody2D() = default;

// The flag tells the world whether the component is being destroyed (true) or just disabled
// (false, from onDisable).
Rigidbody2D::~Rigidbody2D() {
    if (system_) system_->world().removeBody(this, true);
}

// The visitor may read or overwrite what it is given, so it works on local copies and the results
// go through the setters. Written straight into the members, a new value would look unchanged to a
// setter, which would return early without telling the world.
void Rigidbody2D::fields(FieldVisitor& f) {
    // The names stand in the order of the BodyType enumerators; keep the two in step.
    static const char* const kTypes[] = {"Dynamic", "Kinematic", "Static"};
    // While the body is in the world the simulation moves it on, so the kept velocities are stale
    // and are refreshed before being handed out.
    if (body_) {
        velocity_ = velocity();
        angularVelocity_ = angularVelocity();
    }
    BodyType type = type_;
    float mass = mass_, gravity = gravityScale_, ld = linearDrag_, ad = angularDrag_, inertia = inertiaOverride_;
    bool cont = continuous_, freeze = freezeRotation_, sim = simulated_;
    Vec2 v = velocity_;
    float w = angularVelocity_;
    f("bodyType", type, kTypes);
    f("mass", mass);
    f("gravityScale", gravity);
    f("linearDrag", ld);
    f("angularDrag", ad);
    f("inertia", inertia);  // negative: computed from the colliders
    f("continuous", cont);
    f("freezeRotation", freeze);
    f("simulated", sim);
    f("velocity", v);
    f("angularVelocity", w);
    setBodyType(type);
    setMass(mass);
    setGravityScale(gravity);
    setLinearDrag(ld);
    setAngularDrag(ad);
    // A negative value is the "computed" mark and must go to resetInertia(); setInertia() would
    // clamp it to 0 and make that an override.
    if (inertia < 0)
        resetInertia();
    else
        setInertia(inertia);
    setContinuousCollision(cont);
    setFreezeRotation(freeze);
    setSimulated(sim);
    // Velocities are written back when the visitor changed them and not otherwise. An untouched
    // angular velocity is thus spared a needless trip from radians to degrees and back, which
    // could shift it by a rounding error.
    if (!(v == velocity())) setVelocity(v);
    if (w != angularVelocity()) setAngularVelocity(w);
}

void Rigidbody2D::onEnable() {
    if (auto* s = PhysicsSystem::current()) s->world().addBody(this);
}

void Rigidbody2D::onDisable() {
    if (system_) system_->world().removeBody(this, false);
}

// Queues the body rather than changing the world on the spot, so setters can be called from inside
// a collision hook. With no system the new value just stays on the component.
void Rigidbody2D::markDirty() {
    if (system_) system_->world().queue(this);
}

void Rigidbody2D::setBodyType(BodyType t) {
    if (t == type_) return;
    type_ = t;
    massDirty_ = true;
    markDirty();
}

// Non-finite input keeps the present mass, and zero or less becomes a tiny positive one:
// setMass(-3) stores 0.0001. The comparison comes after this correction, so repeating the same bad
// value queues nothing.
void Rigidbody2D::setMass(float m) {
    m = finiteOr(m, mass_);
    if (m <= 0) m = 0.0001f;
    if (m == mass_) return;
    mass_ = m;
    massDirty_ = true;
    markDirty();
}

void Rigidbody2D::setGravityScale(float k) {
    k = finiteOr(k, gravityScale_);
    if (k == gravityScale_) return;
    gravityScale_ = k;
    // A resting body must feel new gravity (a fighter flipped to the other side).
    if (body_) {
        body_->SetGravityScale(k);
        body_->SetAwake(true);
    }
}

// Applied to the live body at once, with no queueing; a negative drag is stored as 0.
void Rigidbody2D::setLinearDrag(float d) {
    linearDrag_ = std::max(0.0f, finiteOr(d, linearDrag_));
    if (body_) body_->SetLinearDamping(linearDrag_);
}

void Rigidbody2D::setAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, finiteOr(d, angularDrag_));
    if (body_) body_->SetAngularDamping(angularDrag_);
}

// Box2D reports inertia about the body's origin, so the share due to the centre's offset is taken
// off (parallel axis rule). With mass 2, local centre (3, 0) and a reported 20, the result is 20 -
// 2 * 9 = 2.
float Rigidbody2D::inertia() const {
    if (body_ && body_->GetType() == b2_dynamicBody) {
        b2Vec2 c = body_->GetLocalCenter();
        // A queued mass change has not reached the body yet, so the override is returned in place
        // of the body's old figure.
        if (massDirty_ && inertiaOverride_ >= 0) return inertiaOverride_;
        return body_->GetInertia() - body_->GetMass() * b2Dot(c, c);
    }
    return inertiaOverride_ >= 0 ? inertiaOverride_ : 0.0f;
}

// Any value given here counts as an override, even a negative one: setInertia(-5) stores 0. Going
// back to the computed inertia takes resetInertia(), which stores -1.
void Rigidbody2D::setInertia(float i) {
    i = finiteOr(i, 0.0f);
    inertiaOverride_ = std::max(0.0f, i);
    massDirty_ = true;
    markDirty();
}

void Rigidbody2D::resetInertia() {
    if (inertiaOverride_ < 0) return;
    inertiaOverride_ = -1;
    massDirty_ = true;
    markDirty();
}

void Rigidbody2D::setContinuousCollision(bool on) {
    continuous_ = on;
    if (body_) body_->SetBullet(on);
}

// Marks the mass data dirty as well, since in Box2D a fixed rotation is part of how a body's
// rotational inertia is set.
void Rigidbody2D::setFreezeRotation(bool on) {
    if (on == freezeRotation_) return;
    freezeRotation_ = on;
    massDirty_ = true;
    markDirty();
}

void Rigidbody2D::setSimulated(bool on) {
    if (on == simulated_) return;
    simulated_ = on;
    markDirty();
}

Vec2 Rigidbody2D::velocity() const { return body_ ? fromB2(body_->GetLinearVelocity()) : velocity_; }

// Kept on the component and written to the body, so the value is there whether or not a body
// exists. A non-finite component falls back to the current one: {NaN, 4} on a body moving at (2,
// 1) gives (2, 4).
void Rigidbody2D::setVelocity(Vec2 v) {
    v = finiteOr(v, velocity());
    velocity_ = v;
    if (body_) body_->SetLinearVelocity(toB2(v));
}

// Box2D works in radians; the component's interface and its kept value are in degrees.
float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float w) {
    w = finiteOr(w, angularVelocity());
    angularVelocity_ = w;
    if (body_) body_->SetAngularVelocity(w * kDeg2Rad);
}

// Without a body the object's transform stands in, and without an object the origin.
Vec2 Rigidbody2D::position() const {
    if (body_) return fromB2(body_->GetPosition());
    return gameObject() ? gameObject()->position() : Vec2{};
}

float Rigidbody2D::rotation() const {
    if (body_) return body_->GetAngle() * kRad2Deg;
    return gameObject() ? gameObject()->rotation() : 0.0f;
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    if (body_) return fromB2(body_->GetWorldCenter());
    return position();
}

// One bad component rejects the whole move, unlike setVelocity(): half a target would send the
// body somewhere nobody asked for. The target overwrites an earlier one, and its flag is separate
// from the rotation's, so either can be moved alone.
void Rigidbody2D::movePosition(Vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    movePosition_ = p;
    hasMovePosition_ = true;
    if (system_) system_->world().queueMove(this);
}

void Rigidbody2D::moveRotation(float deg) {
    if (!std::isfinite(deg)) return;
    moveRotation_ = deg;
    hasMoveRotation_ = true;
    if (system_) system_->world().queueMove(this);
}

// With a body the force goes straight to Box2D, which wakes it. Without one it is summed as
// pending, so pushes of (1, 0) and (2, 0) wait as (3, 0).
void Rigidbody2D::addForce(Vec2 f) {
    if (!std::isfinite(f.x) || !std::isfinite(f.y)) return;
    // Recorded before the branch, so a continuous body's tally covers both the live and the
    // pending path.
    if (continuous_) stepForce_ += f;
    if (body_) {
        body_->ApplyForceToCenter(toB2(f), true);
        return;
    }
    pendingForce_ += f;
    hasPendingForce_ = true;
}

void Rigidbody2D::addForceAtPosition(Vec2 f, Vec2 point) {
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
    if (body_) {
        if (continuous_) {
            // The torque is the 2D cross product of the lever arm from the centre of mass and the
            // force: arm (2, 0) with force (0, 3) gives 2 * 3 - 0 * 0 = 6, counter-clockwise.
            Vec2 r = point - fromB2(body_->GetWorldCenter());
            stepForce_ += f;
            stepTorque_ += r.x * f.y - r.y * f.x;
        }
        body_->ApplyForce(toB2(f), toB2(point), true);
        return;
    }
    // Not in the world yet: the torque about the object's origin goes with it.
    Vec2 r = point - position();
    pendingForce_ += f;
    pendingTorque_ += r.x * f.y - r.y * f.x;
    hasPendingForce_ = true;
    if (continuous_) {
        stepForce_ += f;
        stepTorque_ += r.x * f.y - r.y * f.x;
    }
}

void Rigidbody2D::addTorque(float t) {
    if (!std::isfinite(t)) return;
    if (continuous_) stepTorque_ += t;
    if (body_) {
        body_->ApplyTorque(t, true);
        return;
    }
    pendingTorque_ += t;
    hasPendingForce_ = true;
}

bool Rigidbody2D::isAwake() const { return body_ && body_->IsAwake(); }

void Rigidbody2D::wakeUp() {
    if (body_) body_->SetAwake(true);
}

// Walks every collider the world lists, so its cost grows with the world and not with this body. A
// collider still waiting for its fixture is left out.
std::vector<Collider2D*> Rigidbody2D::attachedColliders() const {
    std::vector<Collider2D*> out;
    if (system_)
        for (auto* c : system_->world().colliders)
            if (c->attached_ == this && c->fixture_) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------- Collider2D

Collider2D::~Collider2D() {
    // Ignored pairs are stored on both colliders, so this one must be struck from each partner's
    // list or a dangling pointer would stay there. The loop edits the partners' lists and not the
    // one it walks, because ignoreCollision() refuses to pair a collider with itself.
    for (auto* other : ignored_) {
        auto& v = other->ignored_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    ignored_.clear();
    if (system_) system_->world().removeCollider(this, true);
    // Goes through current() and not system_, so it also runs for a collider that has no system
    // set.
    if (auto* s = PhysicsSystem::current()) s->world().forgetCollider(this);
}

void Collider2D::fields(FieldVisitor& f) {
    bool trig = isTrigger_;
    Vec2 off = offset_;
    float fr = friction_, bo = bounciness_;
    f("isTrigger", trig);
    f("offset", off);
    f("friction", fr);
    f("bounciness", bo);
    std::uint32_t excluded = excludeLayers_;
    f.layerMask("excludeLayers", excluded);
    setIsTrigger(trig);
    setOffset(off);
    setFriction(fr);
    setBounciness(bo);
    setExcludeLayers(excluded);
}

void Collider2D::onEnable() {
    if (auto* s = PhysicsSystem::current()) s->world().addCollider(this);
}

void Collider2D::onDisable() {
    if (system_) system_->world().removeCollider(this, false);
}

void Collider2D::markDirty() {
    if (system_) system_->world().queue(this);
}

void Collider2D::setIsTrigger(bool on) {
    if (on == isTrigger_) return;
    isTrigger_ = on;
    markDirty();  // rebuilt: existing touches end and start again as the new kind
}

// The offset is part of the shape's geometry, so the collider is queued, where friction and
// bounciness are simply set on the fixture.
void Collider2D::setOffset(Vec2 o) {
    o = finiteOr(o, offset_);
    if (o == offset_) return;
    offset_ = o;
    markDirty();
}

void Collider2D::setFriction(float f) {
    friction_ = std::max(0.0f, finiteOr(f, friction_));
    if (fixture_) fixture_->SetFriction(friction_);
}

// Kept between 0 and 1: 1.5 becomes 1, and NaN leaves the old value.
void Collider2D::setBounciness(float b) {
    bounciness_ = std::clamp(finiteOr(b, bounciness_), 0.0f, 1.0f);
    if (fixture_) fixture_->SetRestitution(bounciness_);
}

// Filtering does not alter the shape, so the world is asked to refilter at once instead of
// queueing the collider.
void Collider2D::setExcludeLayers(std::uint32_t mask) {
    if (mask == excludeLayers_) return;
    excludeLayers_ = mask;
    if (system_) system_->world().refilter(this);
}

// Uses the built fixture when there is one, otherwise works the box out from the object's
// transform. A collider with no object gives an empty Bounds.
Bounds Collider2D::bounds() const {
    if (fixture_) {
        b2AABB box;
        // Child index 0 is the whole shape, as Box2D's polygons and circles have a single child.
        fixture_->GetShape()->ComputeAABB(&box, fixture_->GetBody()->GetTransform(), 0);
        // Polygons carry a skin; report the shape as authored.
        float skin = fixture_->GetShape()->GetType() == b2Shape::e_polygon ? b2_polygonRadius : 0.0f;
        return {{box.lowerBound.x + skin, box.lowerBound.y + skin}, {box.upperBound.x - skin, box.upperBound.y - skin}};
    }
    // Out of the world: from the transform.
    const GameObject* o = gameObject();
    if (!o) return {};
    Vec2 s = o->lossyScale();
    Vec2 c = o->transformPoint(offset_);
    Vec2 half;
    // The casts rest on shape() telling the truth about the class, so a new kind of collider needs
    // its own branch here.
    if (shape() == Shape::Box) {
        auto* box = static_cast<const BoxCollider2D*>(this);
        // A mirrored object has a negative scale; the absolute value keeps the half extents
        // positive.
        half = {std::fabs(box->size().x * s.x) * 0.5f, std::fabs(box->size().y * s.y) * 0.5f};
        float r = o->rotation() * kDeg2Rad, cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
        // Half extents of the upright box around the turned one: (2, 1) turned by 90 degrees has
        // cs 0 and sn 1, which gives (1, 2).
        half = {half.x * cs + half.y * sn, half.x * sn + half.y * cs};
    } else {
        // A circle cannot be stretched, so the larger scale decides: radius 0.5 under scale (2,
        // -3) becomes 1.5.
        float r = static_cast<const CircleCollider2D*>(this)->radius() * std::max(std::fabs(s.x), std::fabs(s.y));
        half = {r, r};
    }
    return {c - half, c + half};
}

// Answers from the most settled source first: the body the fixture was built on, then the world's
// own answer while no fixture exists, and with no system a walk from the collider's object up
// through its parents, where the nearest body wins.
Rigidbody2D* Collider2D::attachedRigidbody() const {
    if (fixture_) return attached_;
    if (system_) return system_->world().attachmentOf(this);
    for (const GameObject* o = gameObject(); o; o = o->parent())
        if (auto* rb = o->getComponent<Rigidbody2D>()) return rb;
    return nullptr;
}

void BoxCollider2D::fields(FieldVisitor& f) {
    Collider2D::fields(f);
    Vec2 s = size_;
    f("size", s);
    setSize(s);
}

// The sign carries no meaning, so (-2, 3) is stored as (2, 3); comparing after that keeps a mere
// change of sign from queueing a rebuild.
void BoxCollider2D::setSize(Vec2 s) {
    s = finiteOr(s, size_);
    s = {std::fabs(s.x), std::fabs(s.y)};
    if (s == size_) return;
    size_ = s;
    markDirty();
}

void CircleCollider2D::fields(FieldVisitor& f) {
    Collider2D::fields(f);
    float r = radius_;
    f("radius", r);
    setRadius(r);
}

void CircleCollider2D::setRadius(float r) {
    r = std::fabs(finiteOr(r, radius_));
    if (r == radius_) return;
    radius_ = r;
    markDirty();
}

// ---------------------------------------------------------------- joints

Joint2D::~Joint2D() {
    if (system_) system_->world().removeJoint(this);
}

void Joint2D::fields(FieldVisitor& f) {
    bool collide = enableCollision_;
    // JSON has no infinity: a negative break force means unbreakable.
    float bf = std::isinf(breakForce_) ? -1.0f : breakForce_;
    // Bound to the member itself: the loader assigns references once the whole file exists.
    f("connectedBody", connectedBody_);
    f("enableCollision", collide);
    f("breakForce", bf);
    setEnableCollision(collide);
    // Negative, infinite and NaN values all become -1, which setBreakForce() turns into infinity.
    // The NaN must be caught here, because the setter ignores NaN and would leave the old force in
    // place.
    setBreakForce(bf < 0 || !std::isfinite(bf) ? -1.0f : bf);
}

void Joint2D::onEnable() {
    if (auto* s = PhysicsSystem::current()) s->world().addJoint(this);
}

void Joint2D::onDisable() {
    if (system_) system_->world().removeJoint(this);
}

void Joint2D::markDirty() {
    if (system_) system_->world().queue(this);
}

// A Box2D joint has its two bodies fixed at creation, so a new partner means a rebuild.
void Joint2D::setConnectedBody(Rigidbody2D* body) {
    if (connectedBody_.get() == body) return;
    connectedBody_ = Ref<Rigidbody2D>(body);
    markDirty();
}

void Joint2D::setEnableCollision(bool on) {
    if (on == enableCollision_) return;
    enableCollision_ = on;
    markDirty();
}

// Any negative force stands for unbreakable and is stored as infinity. The joint itself is
// untouched; the world is told so it can update what it tracks about breakable joints.
void Joint2D::setBreakForce(float f) {
    if (std::isnan(f)) return;
    if (f < 0) f = std::numeric_limits<float>::infinity();
    if (f == breakForce_) return;
    breakForce_ = f;
    if (system_) system_->world().updateBreakable(this);
}

Vec2 Joint2D::reactionForce() const {
    if (!joint_ || !system_) return {};
    // Box2D keeps the impulse of the last step and divides it by the step's length through this
    // factor: an impulse of 0.2 over a 0.02 second step reads as a force of 10.
    return fromB2(joint_->GetReactionForce(1.0f / system_->world().lastDt));
}

// Looks on the joint's own object alone, with no climb to ancestors as a collider does.
Rigidbody2D* Joint2D::attachedRigidbody() const {
    return gameObject() ? gameObject()->getComponent<Rigidbody2D>() : nullptr;
}

void FixedJoint2D::fields(FieldVisitor& f) {
    Joint2D::fields(f);
    float hz = frequency_, ratio = dampingRatio_;
    f("frequency", hz);
    f("dampingRatio", ratio);
    setFrequency(hz);
    setDampingRatio(ratio);
}

// Spring settings are passed on through retune(), so changing them does not queue the joint for
// rebuilding.
void FixedJoint2D::setFrequency(float hz) {
    hz = std::max(0.0f, finiteOr(hz, frequency_));
    if (hz == frequency_) return;
    frequency_ = hz;
    if (system_) system_->world().retune(this);
}

void FixedJoint2D::setDampingRatio(float r) {
    r = std::max(0.0f, finiteOr(r, dampingRatio_));
    if (r == dampingRatio_) return;
    dampingRatio_ = r;
    if (system_) system_->world().retune(this);
}

void HingeJoint2D::fields(FieldVisitor& f) {
    Joint2D::fields(f);
    Vec2 anchor = anchor_, connected = connectedAnchor_;
    bool autoAnchor = autoConnectedAnchor_, limits = useLimits_;
    float lower = lowerAngle_, upper = upperAngle_;
    f("anchor", anchor);
    f("connectedAnchor", connected);
    f("autoConfigureConnectedAnchor", autoAnchor);
    f("useLimits", limits);
    f("lowerAngle", lower);
    f("upperAngle", upper);
    setAnchor(anchor);
    // Set before the connected anchor, so that the branch below and the stored mode agree.
    setAutoConfigureConnectedAnchor(autoAnchor);
    // In automatic mode the connected anchor is derived from the anchor, so the visited value is
    // stored without queueing a rebuild.
    if (!autoAnchor) setConnectedAnchor(connected);
    else connectedAnchor_ = finiteOr(connected, connectedAnchor_);
    setUseLimits(limits);
    if (lower != lowerAngle_ || upper != upperAngle_) setLimits(lower, upper);
}

void HingeJoint2D::setAnchor(Vec2 a) {
    a = finiteOr(a, anchor_);
    if (a == anchor_) return;
    anchor_ = a;
    markDirty();
}

void HingeJoint2D::setConnectedAnchor(Vec2 a) {
    a = finiteOr(a, connectedAnchor_);
    if (a == connectedAnchor_) return;
    connectedAnchor_ = a;
    markDirty();
}

void HingeJoint2D::setAutoConfigureConnectedAnchor(bool on) {
    if (on == autoConnectedAnchor_) return;
    autoConnectedAnchor_ = on;
    markDirty();
}

void HingeJoint2D::setUseLimits(bool on) {
    useLimits_ = on;
    if (joint_) static_cast<b2RevoluteJoint*>(joint_)->EnableLimit(on);
}

// The angles are kept as given, within 359 degrees either way, and put in order for the joint
// alone, since Box2D asserts that lower is not above upper. setLimits(30, -10) keeps 30 and -10,
// while the joint gets -10 to 30 in radians.
void HingeJoint2D::setLimits(float lowerDeg, float upperDeg) {
    lowerAngle_ = std::clamp(finiteOr(lowerDeg, lowerAngle_), -359.0f, 359.0f);
    upperAngle_ = std::clamp(finiteOr(upperDeg, upperAngle_), -359.0f, 359.0f);
    if (joint_) {
        float lo = std::min(lowerAngle_, upperAngle_), hi = std::max(lowerAngle_, upperAngle_);
        static_cast<b2RevoluteJoint*>(joint_)->SetLimits(lo * kDeg2Rad, hi * kDeg2Rad);
    }
}

float HingeJoint2D::jointAngle() const {
    if (!joint_) return 0.0f;
    return static_cast<b2RevoluteJoint*>(joint_)->GetJointAngle() * kRad2Deg;
}

// ---------------------------------------------------------------- Physics2D

int Physics2D::velocityIterations = 8;
int Physics2D::positionIterations = 3;

Vec2 Physics2D::gravity() { return physics_settings::gravity; }

void Physics2D::setGravity(Vec2 g) {
    if (std::isfinite(g.x) && std::isfinite(g.y)) physics_settings::gravity = g;
}

// Keeps the matrix symmetric: for layers 3 and 5 it changes bit 5 of row 3 and bit 3 of row 5.
// Layers outside 0 to 31 are refused before they can index the table or shift too far.
void Physics2D::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayers || b < 0 || b >= kLayers) return;
    auto& m = physics_settings::layerMask;
    // Read before the rows change, so existing contacts are refiltered only when the pair really
    // switched.
    bool was = getIgnoreLayerCollision(a, b);
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    if (was != ignore)
        if (auto* s = PhysicsSystem::current()) s->world().refilterLayers(a, b);
}

// One row is enough because both are written together. An invalid layer answers false here, while
// getLayerCollisionMask() answers 0, which reads as colliding with nothing.
bool Physics2D::getIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a >= kLayers || b < 0 || b >= kLayers) return false;
    return ((physics_settings::layerMask[a] >> b) & 1u) == 0;
}

std::uint32_t Physics2D::getLayerCollisionMask(int layer) {
    if (layer < 0 || layer >= kLayers) return 0;
    return physics_settings::layerMask[layer];
}

void Physics2D::ignoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
    if (!a || !b || a == b) return;
    auto& va = a->ignored_;
    // The two lists mirror each other, so looking in one settles it, and the early return keeps
    // duplicates out of both.
    bool was = std::find(va.begin(), va.end(), b) != va.end();
    if (was == ignore) return;
    if (ignore) {
        va.push_back(b);
        b->ignored_.push_back(a);
    } else {
        va.erase(std::remove(va.begin(), va.end(), b), va.end());
        auto& vb = b->ignored_;
        vb.erase(std::remove(vb.begin(), vb.end(), a), vb.end());
    }
    // The switch lives on the colliders and holds without a system; a running world must refilter
    // both sides to notice it.
    if (auto* s = PhysicsSystem::current()) {
        s->world().refilter(a);
        s->world().refilter(b);
    }
}

bool Physics2D::getIgnoreCollision(const Collider2D* a, const Collider2D* b) {
    if (!a || !b) return false;
    return std::find(a->ignored_.begin(), a->ignored_.end(), b) != a->ignored_.end();
}

void Physics2D::resetSettings() {
    physics_settings::gravity = physics_settings::kDefaultGravity;
    bool changed = false;
    for (auto& m : physics_settings::layerMask) {
        // Compared before the row is overwritten, so a matrix already at its default spares the
        // world a full refilter.
        changed |= m != 0xFFFFFFFFu;
        m = 0xFFFFFFFFu;
    }
    if (changed)
        if (auto* s = PhysicsSystem::current()) s->world().refilterAll();
}

}  // namespace brunthe
