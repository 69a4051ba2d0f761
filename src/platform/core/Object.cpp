/*
 * Implements the object tree and the components attached to it. Objects store local position,
 * rotation and scale, and world values are worked out through the parents on each request. A
 * change is written to the object first and then reported to the Engine, mostly just for objects
 * marked live_ and when the effective state differs. Without an Engine the tree still works, but
 * nothing is reported and no sequence starts.
 */
#include "Object.h"

#include <algorithm>

#include "Engine.h"

namespace brunthe {

// ---------------------------------------------------------------- Component

Component::~Component() = default;

namespace {
// A component that overrides no hook: what a call of a hook it does not have reaches.
class PlainComponent final : public Component {
    BRUNTHE_COMPONENT(PlainComponent)
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
// GCC can name the function a virtual call would reach for this object.
template <class M>
const void* target(const Component* c, M m) {
    return reinterpret_cast<const void*>(const_cast<Component*>(c)->*m);
}
#pragma GCC diagnostic pop
// Compares the function this object's virtual call would reach with the one a plain component
// reaches; a different address means the hook is overridden.
template <class M>
bool overrides(const Component* c, M m) {
    static PlainComponent plain;
    return target(c, m) != target(&plain, m);
}
#else
template <class M>
bool overrides(const Component*, M) {
    return true;  // elsewhere every hook is called
}
#endif
}  // namespace

// Stores one bit per overridden hook, so a class with just update() and onTriggerEnter() gets
// kUpdate | kTriggerEnter. The object must be fully constructed, since during a base constructor
// virtual calls do not yet reach the derived class. A new hook needs its own line here or its bit
// stays clear.
void Component::computeHooks() const {
    unsigned h = 0;
    if (overrides(this, &Component::update)) h |= kUpdate;
    if (overrides(this, &Component::lateUpdate)) h |= kLateUpdate;
    if (overrides(this, &Component::fixedUpdate)) h |= kFixedUpdate;
    if (overrides(this, &Component::onCollisionEnter)) h |= kCollisionEnter;
    if (overrides(this, &Component::onCollisionStay)) h |= kCollisionStay;
    if (overrides(this, &Component::onCollisionExit)) h |= kCollisionExit;
    if (overrides(this, &Component::onTriggerEnter)) h |= kTriggerEnter;
    if (overrides(this, &Component::onTriggerStay)) h |= kTriggerStay;
    if (overrides(this, &Component::onTriggerExit)) h |= kTriggerExit;
    hooks_ = h;
    hooksKnown_ = true;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (auto* e = Engine::get(); e && object_ && object_->live_) e->onComponentEnabled(this, on);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

// Returns 0 when there is no engine to run the sequence.
SeqId Component::startSequence(Seq seq) {
    auto* e = Engine::get();
    if (!e) return 0;
    return e->startSequence(this, std::move(seq));
}

void Component::stopSequence(SeqId id) {
    if (auto* e = Engine::get()) e->stopSequence(id);
}

void Component::stopAllSequences() {
    if (auto* e = Engine::get()) e->stopSequencesOf(this);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) : name(std::move(n)) {
    if (auto* e = Engine::get()) e->countObject(1);
}

GameObject::~GameObject() {
    ++componentsVersion_;
    // A parent owns its children, so the whole subtree goes with it. A child's destructor does not
    // touch this list, which keeps the loop valid.
    for (auto* ch : children_) delete ch;
    if (auto* e = Engine::get()) e->countObject(-1);
}

void GameObject::setLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    if (auto* e = Engine::get(); e && live_) e->notifyLayerChanged(this);
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    // The effective state is compared before and after, because an object switched on under an
    // inactive parent changes its own flag but stays inactive, and then the engine is not told.
    bool wasActive = activeInHierarchy();
    activeSelf_ = on;
    bool nowActive = activeInHierarchy();
    if (!live_ || wasActive == nowActive) return;
    if (auto* e = Engine::get()) {
        if (nowActive)
            e->onActivated(this);
        else
            e->onDeactivated(this);
    }
}

Vec2 GameObject::position() const {
    if (!parent_) return localPos_;
    return parent_->transformPoint(localPos_);
}

// Scales, then rotates, then moves. For an object at (10, 0) turned by 90 degrees with scale 2,
// local (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
Vec2 GameObject::transformPoint(Vec2 local) const {
    Vec2 s = lossyScale();
    return position() + rotateDeg({local.x * s.x, local.y * s.y}, rotation());
}

// Undoes transformPoint() in reverse order. An axis with zero scale cannot be undone and gives 0.
Vec2 GameObject::inverseTransformPoint(Vec2 world) const {
    Vec2 s = lossyScale();
    Vec2 d = rotateDeg(world - position(), -rotation());
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0};
}

void GameObject::setPosition(Vec2 world) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(world) : world;
}

float GameObject::rotation() const { return parent_ ? parent_->rotation() + localRot_ : localRot_; }

void GameObject::setRotation(float worldDeg) { localRot_ = parent_ ? worldDeg - parent_->rotation() : worldDeg; }

// Multiplies scales axis by axis up the tree and leaves out rotations in between, so skew from a
// turned child under an unevenly scaled parent is not represented.
Vec2 GameObject::lossyScale() const {
    if (!parent_) return localScale_;
    Vec2 p = parent_->lossyScale();
    return {p.x * localScale_.x, p.y * localScale_.y};
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
    // Moving an object under itself or one of its descendants would make a loop, and the walks up
    // through parent_ would not end.
    if (parent == parent_ || parent == this || (parent && parent->isChildOf(this))) return;
    // World values depend on the current parent, so they are taken before the link changes.
    Vec2 wp = position();
    float wr = rotation();
    Vec2 ws = lossyScale();
    bool wasActive = activeInHierarchy();
    auto* e = Engine::get();

    // A live object without a parent is in the engine's list of roots, so it leaves that list on
    // gaining a parent and joins it on losing one.
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (e && live_) {
        e->removeRoot(this);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        if (parent_->sceneId_ != sceneId_) sceneId_ = parent_->sceneId_;
    } else if (e && live_) {
        e->addRoot(this);
    }
    // Without this step the local values are kept and the object moves to wherever the new parent
    // puts them.
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        Vec2 ps = parent_ ? parent_->lossyScale() : Vec2{1, 1};
        // A world scale of 6 under a parent scale of 2 gives a local 3. Under a zero parent scale
        // the world value itself is stored, avoiding the division.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y};
    }
    if (e && live_) {
        e->notifyParentChanged(this);
        bool nowActive = activeInHierarchy();
        if (wasActive != nowActive) {
            if (nowActive)
                e->onActivated(this);
            else
                e->onDeactivated(this);
        }
    }
}

GameObject* GameObject::childNamed(std::string_view n) const {
    for (auto* ch : children_)
        if (ch->name == n) return ch;
    return nullptr;
}

// Follows names downward from this object, taking the first child of each name. Empty parts and
// "." stay in place, so "a//b" equals "a/b" and an empty path returns this object; a missing name
// gives null.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") cur = cur->childNamed(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

// True at any depth below the ancestor, but false for the object itself.
bool GameObject::isChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name : name;
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
    // The component must not be null. The pointer stays valid after the move because the list owns
    // the component through a unique_ptr, and object_ is set before the engine hears of it.
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    ++componentsVersion_;
    if (live_)
        if (auto* e = Engine::get()) e->onComponentAdded(this, raw);
    return raw;
}

}  // namespace brunthe
