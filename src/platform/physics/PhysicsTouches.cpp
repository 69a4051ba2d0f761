// Contacts and triggers of a step, collected from Box2D and delivered to the
// objects' scripts after it, from copies.
#include <algorithm>

#include "Log.h"
#include "PhysicsWorld.h"

namespace brunthe {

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

}  // namespace brunthe
