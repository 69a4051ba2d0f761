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
// Set by the constructor and copied into components as they are added. A destructor clears it only
// if it still points at that same system.
PhysicsSystem* gSystem = nullptr;

// Box2D asserts on a non-finite pose; an object moved to one keeps its body where it was.
bool finitePose(Vec2 p, float a) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(a); }

// A teleport found at a rebuild is a real move, not float noise from composing transforms.
bool poseDiffers(b2Vec2 a, float angA, Vec2 b, float angB) {
    // The tolerance is in world units and radians: 5.00005 against 5 counts as equal, 5.001 as a
    // move.
    return std::fabs(a.x - b.x) > 1e-4f || std::fabs(a.y - b.y) > 1e-4f || std::fabs(angA - angB) > 1e-4f;
}
}  // namespace

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : world(toB2(physics_settings::gravity)) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetDestructionListener(this);
    b2BodyDef d;
    // A default definition gives a static body at the origin. Joints without a connected body are
    // fastened to it.
    ground = world.CreateBody(&d);
    scratch.contacts.reserve(b2_maxManifoldPoints);
}

PhysicsWorld::~PhysicsWorld() {
    // The components outlive the world: cut them loose.
    for (auto* rb : bodies) {
        rb->body_ = nullptr;
        // addBody turns away a component still marked as registered, so the flags must be cleared
        // for it to join another world later.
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
    // The listeners are this object, which is being destroyed, so the world is cut off from them
    // before it is torn down itself.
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
            // Removing the entry also matters because Box2D may free the contact after this call,
            // and the list would keep a dead pointer.
            begun.erase(it);
            return;
        }
    }
    Collider2D* a = colliderOf(c->GetFixtureA());
    Collider2D* b = colliderOf(c->GetFixtureB());
    if (!a || !b) return;
    // The contact can't be kept, so everything needed later is copied now, velocities included.
    // The epochs show whether a collider was removed after the event was recorded, since
    // removeCollider raises them.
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
    // Bit n of a layer's mask allows contact with layer n. Just the row of the first fixture is
    // read, and Box2D picks the order, so the table has to be kept symmetric.
    if (((physics_settings::layerMask[a->layer_] >> b->layer_) & 1u) == 0) return false;
    // One side excluding the other is enough. With excludeLayers_ 4 on a and b on layer 2, 4 >> 2
    // leaves bit 0 set and the pair is refused.
    if (((a->excludeLayers_ >> b->layer_) | (b->excludeLayers_ >> a->layer_)) & 1u) return false;
    // An ignored pair is expected in the lists of both colliders. That allows skipping the search
    // when either list is empty and scanning only the shorter one otherwise.
    if (!a->ignored_.empty() && !b->ignored_.empty()) {
        const auto& list = a->ignored_.size() <= b->ignored_.size() ? a->ignored_ : b->ignored_;
        Collider2D* other = a->ignored_.size() <= b->ignored_.size() ? b : a;
        for (auto* x : list)
            if (x == other) return false;
    }
    return true;
}

// Reached when Box2D destroys a joint along with one of its bodies, not when destroyJoint does it.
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
    // The fixture is about to be freed with its body. Once queued, the collider is built again on
    // whatever body attachmentOf finds then, on a static one of its own, or waits without a
    // fixture.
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
    // Only queued here: the Box2D body is created by the next flush, so a component may be added
    // at a time when the world itself must not be touched.
    queue(rb);
    attachDirty = true;
    nodesDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody2D* rb, bool freeing) {
    // Raised before the registered_ test, so freeing a body that was already removed during
    // dispatch counts as well.
    if (freeing && dispatching) dispatchAborted = true;
    if (!rb->registered_) return;
    if (rb->body_) destroyBody(rb);
    // SayGoodbye has already cleared the colliders that had fixtures. Those waiting for a body
    // outside the world still point here, and would keep the pointer after the component is gone.
    for (auto* c : colliders)
        if (c->attached_ == rb) {
            c->attached_ = nullptr;
            queue(c);
        }
    rb->registered_ = false;
    rb->system_ = nullptr;
    rb->node_ = -1;
    eraseValue(bodies, rb);
    // The queues hold raw pointers, so a removed component must leave each of them at once.
    if (rb->queued_) eraseValue(bodyQueue, rb), rb->queued_ = false;
    if (rb->moveQueued_) eraseValue(movers, rb), rb->moveQueued_ = false;
    attachDirty = true;
    nodesDirty = true;
}

void PhysicsWorld::addCollider(Collider2D* c) {
    if (c->registered_) return;
    c->registered_ = true;
    c->system_ = gSystem;
    // Read already now, because refilterLayers and layerChanged compare layer_ before a fixture
    // exists.
    c->layer_ = layerOf(c->gameObject());
    colliders.push_back(c);
    queue(c);
}

void PhysicsWorld::removeCollider(Collider2D* c, bool freeing) {
    if (freeing && dispatching) dispatchAborted = true;
    if (!c->registered_) return;
    // Runs before the epoch is raised: exits recorded while the fixture goes carry the old epoch
    // and can be told from events of a later registration.
    destroyFixture(c);
    c->epoch_ += 1;
    c->registered_ = false;
    c->system_ = nullptr;
    eraseValue(colliders, c);
    if (c->queued_) eraseValue(colliderQueue, c), c->queued_ = false;
}

void PhysicsWorld::forgetCollider(Collider2D* c) {
    if (dispatching) dispatchAborted = true;
    // Entries keep their place in the list and only lose the pointer, so readers have to expect
    // null on either side.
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
    // No flag tells whether a joint is in tuneQueue, so it is searched every time.
    eraseValue(tuneQueue, j);
}

void PhysicsWorld::queue(Rigidbody2D* rb) {
    // The flag keeps a component in its queue at most once. flush clears it before handling the
    // entry.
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
    // The target itself is stored in the component, so however many moves are asked for between
    // two steps, one entry is enough.
    if (!rb->registered_ || rb->moveQueued_) return;
    rb->moveQueued_ = true;
    movers.push_back(rb);
}

void PhysicsWorld::updateBreakable(Joint2D* j) {
    // Erased first, so a joint can't be listed twice, and one whose force became infinite drops
    // out.
    eraseValue(breakable, j);
    if (j->joint_ && std::isfinite(j->breakForce_)) breakable.push_back(j);
}

void PhysicsWorld::retune(Joint2D* j) {
    if (j->joint_ && std::find(tuneQueue.begin(), tuneQueue.end(), j) == tuneQueue.end()) tuneQueue.push_back(j);
}

// ---- filtering

void PhysicsWorld::refilter(Collider2D* c) {
    if (!c->fixture_) return;
    // Refilter only marks the contacts and the proxy; ShouldCollide is asked again during the next
    // step.
    c->fixture_->Refilter();
    b2Body* b = c->fixture_->GetBody();
    // Box2D doesn't update a contact while both of its bodies sleep, so a pair that has just
    // become allowed would go unnoticed without waking the body.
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
            // ShouldCollide reads this cached layer, not the object's, so it has to change before
            // the pair is checked again.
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
        // Descendants are queued as well, since a new parent above them can change which body they
        // belong to.
        if (o == obj || o->isChildOf(obj)) queue(c);
    }
}

// ---- transforms

int PhysicsWorld::nodeFor(GameObject* obj) {
    // nodeIndex is kept sorted by object pointer, which makes this a binary search.
    auto it = std::lower_bound(nodeIndex.begin(), nodeIndex.end(), obj,
                               [](const std::pair<GameObject*, int>& e, GameObject* o) { return e.first < o; });
    if (it != nodeIndex.end() && it->first == obj) return it->second;
    // The parent gets its node first, so a parent's index is always lower than its child's: root
    // 0, its child 1, the grandchild 2. teleportChanged and syncPoses depend on this to finish in
    // one forward pass.
    int parent = obj->parent() ? nodeFor(obj->parent()) : -1;
    PoseNode n;
    n.obj = obj;
    n.parent = parent;
    n.localPos = obj->localPosition();
    n.localRot = obj->localRotation();
    n.localScale = obj->localScale();
    int idx = static_cast<int>(nodes.size());
    nodes.push_back(n);
    // Searched again because the recursion above may have inserted entries, which invalidates the
    // earlier iterator.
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
        // Bodies outside the world get no node and keep -1.
        if (!rb->body_) continue;
        int i = nodeFor(rb->gameObject());
        nodes[i].body = rb;
        rb->node_ = i;
    }
    for (auto* c : colliders) {
        c->node_ = -1;
        if (!c->ownBody_) continue;
        int i = nodeFor(c->gameObject());
        // Several static colliders may share one object, so the node only notes that there are
        // some, and each collider remembers the node's index.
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
        // Read back from Box2D even when nothing was pushed. syncPoses compares against these
        // values to see whether the step moved the body.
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
    // A shape has its scale baked in, so a new scale means a new fixture. The second collider pass
    // in flush builds it.
    for (auto* c : colliders)
        if (c->fixture_ && !(c->gameObject()->lossyScale() == c->builtScale_)) queue(c);
}

void PhysicsWorld::teleportChanged() {
    bool scaled = false;
    for (auto& n : nodes) {
        const GameObject* o = n.obj;
        // Exact comparison works here because the stored values were read back from the object
        // itself after the last write. Any difference was made by other code.
        bool ch = !(o->localPosition() == n.localPos) || o->localRotation() != n.localRot ||
                  !(o->localScale() == n.localScale);
        // A child whose own values stayed the same still moves when its parent did. The parent's
        // flag is already up to date, as parents come first.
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
        // The new local values are already stored, so a non-finite pose is skipped once and not
        // looked at again until something changes.
        if (!finitePose(p, a)) continue;
        if (n.body && n.body->body_) {
            b2Body* b = n.body->body_;
            b->SetTransform(toB2(p), a);
            b->SetAwake(true);
            // Storing the pose keeps syncPoses from taking the teleport for a movement made by the
            // solver.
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
    // The frame is computed on first use in a pass and shared by all children. By then syncPoses
    // has placed the parent, as its index is lower.
    if (n.pass != pass) {
        n.pass = pass;
        n.worldPos = n.obj->position();
        n.worldDeg = n.obj->rotation();
        n.worldScale = n.obj->lossyScale();
        // The angle is negated, so cosine and sine describe the inverse rotation, from world into
        // the parent's frame.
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
            // A node without a body hands its parent's movement on, so bodies further down still
            // get new local values.
            n.changed = parentMoved;
            continue;
        }
        const b2Vec2 p = b->GetPosition();
        const float a = b->GetAngle();
        // A body that didn't move leaves its object's local values untouched, which keeps rounding
        // from creeping in at each step. If the parent moved, they must be worked out again even
        // for a resting body.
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
            // With the parent at (10, 0), turned by 90 degrees and scaled (2, 1), a body at (10,
            // 4) gives dx 0 and dy 4, then lx 4 and ly 0, so the local position is (2, 0). An axis
            // scaled to 0 can't be inverted and yields 0.
            float dx = p.x - f.worldPos.x, dy = p.y - f.worldPos.y;
            float lx = dx * f.invCos - dy * f.invSin, ly = dx * f.invSin + dy * f.invCos;
            o->setLocalPosition({f.worldScale.x != 0 ? lx / f.worldScale.x : 0, f.worldScale.y != 0 ? ly / f.worldScale.y : 0});
            o->setLocalRotation(deg - f.worldDeg);
        }
        // Read back and not copied from the computed values, so teleportChanged finds an exact
        // match next time.
        n.localPos = o->localPosition();
        n.localRot = o->localRotation();
    }
}

// ---- the step

void PhysicsWorld::flush() {
    // The order of the stages matters. Fixtures need bodies, masses need fixtures, joints need
    // bodies in their final place, and weld stiffness needs the masses.
    for (size_t i = 0; i < bodyQueue.size(); ++i) {
        Rigidbody2D* rb = bodyQueue[i];
        rb->queued_ = false;
        if (!rb->registered_) continue;
        // A body that isn't simulated leaves the world but stays registered. Its colliders lose
        // their fixtures with it and wait.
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
            // A collider without a body can always be in the world, on a static body; one with a
            // body only while that body is there. It is queued when its attachment, its presence
            // or the Box2D body under it no longer agrees with this.
            bool canBe = !rb || rb->body_;
            if (rb != c->attached_ || inWorld != canBe || (inWorld && rb && c->fixture_->GetBody() != rb->body_))
                queue(c);
        }
    }

    // The first round builds what was queued so far. Syncing the nodes after it may queue
    // colliders whose scale changed, and the second round builds those. This counter hides the
    // member of the same name that syncPoses uses.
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
            // rebuildNodes also pushes moved objects to their bodies, so only one of the two is
            // needed.
            if (nodesDirty)
                rebuildNodes();
            else
                teleportChanged();
        }
    }

    // Done after all colliders, so a body with many rebuilt shapes has its mass computed once.
    if (massPending) {
        massPending = false;
        for (auto* rb : bodies)
            if (rb->massDirty_) {
                // Without a body there is nothing to compute; buildBody sets the flag again.
                if (rb->body_)
                    applyMass(rb);
                else
                    rb->massDirty_ = false;
            }
    }

    for (auto* rb : movers) {
        rb->moveQueued_ = false;
        if (!rb->body_) continue;
        // A move may set only position or only rotation; the missing half comes from the body's
        // present pose.
        b2Vec2 p = rb->hasMovePosition_ ? toB2(rb->movePosition_) : rb->body_->GetPosition();
        float a = rb->hasMoveRotation_ ? rb->moveRotation_ * kDeg2Rad : rb->body_->GetAngle();
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
        // The stored pose in the node is left alone on purpose: syncPoses then sees a difference
        // and carries the move over to the object.
        rb->body_->SetTransform(p, a);
        rb->body_->SetAwake(true);
    }
    movers.clear();

    // buildJoint gives up quietly when a body is missing, so after new bodies appeared all unbuilt
    // joints get another try, except broken ones.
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
    // Comes last, when joints exist and applyMass has queued those whose bodies changed mass.
    for (auto* j : tuneQueue) tuneWeld(j);
    tuneQueue.clear();
}

void PhysicsWorld::breakJoints(float dt) {
    if (breakable.empty()) return;
    // Box2D keeps impulses, and a force is an impulse divided by the step: 0.5 over 0.02 s is 25.
    float inv = 1.0f / dt;
    for (size_t i = 0; i < breakable.size();) {
        Joint2D* j = breakable[i];
        // joint_ can't be null here, since a joint enters `breakable` only when built and leaves
        // it whenever the Box2D joint goes.
        b2Vec2 f = j->joint_->GetReactionForce(inv);
        // Squares are compared to spare a root: a force of 25 against a limit of 20 is 625 > 400,
        // so the joint breaks.
        if (f.LengthSquared() > j->breakForce_ * j->breakForce_) {
            // Set first, so neither jointsRetry nor buildJoint brings the joint back before the
            // component is destroyed.
            j->broken_ = true;
            destroyJoint(j);  // removes it from `breakable`
            if (auto* e = Engine::get()) e->destroy(j);
            continue;
        }
        ++i;
    }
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
            // The distance from the centroid to each face is measured along its normal and the
            // least one counts: a 2 by 0.1 box gives 0.05, plus the polygon's skin radius.
            float least = std::numeric_limits<float>::max();
            for (int i = 0; i < poly->m_count; ++i)
                least = std::min(least, b2Dot(poly->m_normals[i], poly->m_vertices[i] - poly->m_centroid));
            return std::max(least, 0.0f) + poly->m_radius;
        }
        default:
            // Unknown shapes count as infinitely thin, so any movement asks for the continuous
            // pass.
            return 0;
    }
}

// How far the shape reaches from a point of its body's frame (a spin about the
// centre of mass carries its farthest point that far per radian).
float reachFrom(const b2Shape* shape, b2Vec2 from) {
    switch (shape->GetType()) {
        case b2Shape::e_circle:
            // A circle of radius 1 centred at (3, 4) reaches 6 from the origin.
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
        // The thinnest and the farthest-reaching fixture may be different ones. Combining them can
        // only overestimate the danger. The maximum doubles as a mark that no solid fixture was
        // found.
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
        // A resting body of mass 1 pushed with 100 for 0.02 s reaches speed 2 and travels 0.04.
        // Doubled below, that is 0.08 and exceeds a half thickness of 0.05, so the continuous pass
        // runs.
        if (b->GetMass() > 0) v += (dt / b->GetMass()) * toB2(rb->stepForce_);
        const float inertia = b->GetInertia() - b->GetMass() * b2Dot(centre, centre);  // about the centre of mass
        // Inertia is 0 for a body that can't rotate, and torque then adds nothing.
        if (inertia > 0) w += dt / inertia * rb->stepTorque_;
        float travel = (v.Length() + std::fabs(w) * reach) * dt;
        // Contacts and joints of the step may still speed it up: a margin of two.
        if (2 * travel > thin) return true;
    }
    return false;
}

void PhysicsWorld::step(float dt) {
    Vec2 g = physics_settings::gravity;
    // Gravity is read again for each step, so a changed setting works from the next one on.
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
    // EndContact reads this flag to tell contacts ending inside the step from those ending because
    // something was destroyed.
    stepping = true;
    world.Step(dt, std::max(1, Physics2D::velocityIterations), std::max(1, Physics2D::positionIterations));
    stepping = false;
    // These totals hold for one step only. Left in place, fastContinuousBody would count an old
    // push again.
    for (auto* rb : bodies) {
        rb->stepForce_ = {};
        rb->stepTorque_ = 0;
    }
    lastDt = dt;
    // Objects get their new poses first, so game hooks see where things are now. Joints break on
    // this step's reactions, and dispatch comes last because its hooks may change anything.
    syncPoses();
    breakJoints(dt);
    collectTouches();
    dispatch();
}

// ---------------------------------------------------------------- PhysicsSystem

PhysicsSystem::PhysicsSystem() {
    gSystem = this;
    impl_ = new PhysicsWorld();
    // The lambda captures nothing and asks for the current system at each call, so it outlives
    // this one and then returns an empty list.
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
    // Written as a negation so that NaN is turned away too. A refused step isn't counted.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    ++steps_;
    impl_->step(dt);
    // The flag adds 0 or 1, which makes this the number of steps that ran with the continuous
    // pass.
    continuousSteps_ += impl_->continuousStep;
}

bool PhysicsSystem::lastStepContinuous() const { return impl_->continuousStep; }

void PhysicsSystem::sceneLoading(const std::string& name, const nlohmann::json& doc) {
    Physics2D::resetSettings();
    // A scene starts in a new world when nothing of the last one is left: how
    // Box2D orders pairs and contacts follows what its world held before, so a
    // match plays the same whatever scenes came before it (a replay of it too).
    PhysicsWorld* w = impl_;
    // Queues are checked besides the member lists; anything still registered or waiting keeps the
    // old world alive.
    if (w->bodies.empty() && w->colliders.empty() && w->joints.empty() && w->bodyQueue.empty() &&
        w->colliderQueue.empty() && w->jointQueue.empty() && !w->stepping) {
        delete impl_;
        impl_ = new PhysicsWorld();
    }
    // Without a physics section the scene runs on the settings that were just reset.
    if (!doc.is_object() || !doc.contains("physics")) return;
    std::string error;
    // A mistake is logged and loading goes on, with the valid entries applied.
    if (!applySettings(doc["physics"], error)) Log::error("scenes/" + name + ".json: " + error);
}

void PhysicsSystem::objectLayerChanged(GameObject* obj) { impl_->layerChanged(obj); }

void PhysicsSystem::objectParentChanged(GameObject* obj) { impl_->parentChanged(obj); }

// Returned as a copy, so a caller can walk it while bodies are added or removed.
std::vector<Rigidbody2D*> PhysicsSystem::bodies() const { return impl_->bodies; }

bool PhysicsSystem::checkScene(const nlohmann::json& doc, std::string& error) {
    if (!doc.is_object() || !doc.contains("physics")) return true;
    return checkSettings(doc["physics"], error);
}

bool PhysicsSystem::applySettings(const nlohmann::json& s, std::string& error) { return readSettings(s, error, true); }

bool PhysicsSystem::checkSettings(const nlohmann::json& s, std::string& error) { return readSettings(s, error, false); }

// Checking and applying share this code and differ only in the flag, so both accept exactly the
// same documents.
bool PhysicsSystem::readSettings(const nlohmann::json& s, std::string& error, bool apply) {
    if (!s.is_object()) {
        error = "physics: expected an object";
        return false;
    }
    bool ok = true;
    // Only the first error is kept, but reading continues and later valid entries still take
    // effect.
    auto fail = [&](const std::string& msg) {
        if (ok) error = msg;
        ok = false;
    };
    if (s.contains("gravity")) {
        const auto& g = s["gravity"];
        auto finite = [](const nlohmann::json& v) {
            // The value is tested as a double against the float range, because 1e39 is finite as a
            // double but doesn't fit a float.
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
                // An empty name isn't looked up and counts as unknown.
                int a = na.empty() ? -1 : Content::layerByName(na);
                int b = nb.empty() ? -1 : Content::layerByName(nb);
                if (a < 0 || b < 0) {
                    // If both names are unknown, the message gives the first.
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
