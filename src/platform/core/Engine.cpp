/*
 * Drives one running scene: a tree of game objects, their components and their timed sequences,
 * all advanced by one call per frame. A frame moves the clocks, starts new components, runs the
 * fixed, normal and late updates, lets the systems draw, and leaves removals and a requested scene
 * change for its end. Component callbacks may create, remove or switch objects at nearly any
 * point, so loops work on copies, weak references or indexes, and removals asked for during an
 * update walk are queued. The update lists are caches over the tree; code that changes the tree or
 * its activation marks them dirty and bumps an epoch. New objects go through adopt(), which
 * registers their ports before any of them wakes.
 */
#include "Engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Content.h"
#include "Events.h"
#include "Input.h"
#include "Log.h"
#include "Messages.h"
#include "Time.h"

namespace brunthe {

namespace {
// Set by the constructor and cleared by the destructor, so current() is valid just for the
// lifetime of one engine.
Engine* gCurrent = nullptr;
constexpr double kClockEpsilon = 1e-7;  // real-time waits must not miss a frame to float error

// A component seen by one phase of the frame; skipped if it died meanwhile.
struct Live {
    // Raw pointer: check life before reading through it, since an earlier callback of the same
    // batch may have freed the component.
    Component* c;
    std::weak_ptr<const void> life;
};
}  // namespace

// ---------------------------------------------------------------- awaits

std::suspend_always Seq::promise_type::await_transform(WaitRealtime w) {
    // The wait is only recorded here; the coroutine always suspends, and resumeSequences()
    // compares the stored values later. The deadline is absolute: waiting 0.5 s at unscaled time
    // 10 stores 10.5. This clock ignores the time scale, so the wait also ends while the game is
    // paused.
    wait = WaitKind::RealTime;
    until = Time::unscaledTime() + w.seconds;
    frame = Time::frameCount();
    return {};
}
std::suspend_always Seq::promise_type::await_transform(WaitGameTime w) {
    // Measured on the scaled clock, so the wait stretches at a low time scale and does not
    // progress at scale 0.
    wait = WaitKind::GameTime;
    until = Time::time() + w.seconds;
    frame = Time::frameCount();
    return {};
}
std::suspend_always Seq::promise_type::await_transform(NextFrame) {
    wait = WaitKind::NextFrame;
    // The frame number is what holds the sequence back: one that waits during update() in frame 7
    // is looked at again later in frame 7, and resumes only once the count exceeds 7.
    frame = Time::frameCount();
    return {};
}
std::suspend_always Seq::promise_type::await_transform(EndOfFrame) {
    wait = WaitKind::EndOfFrame;
    frame = Time::frameCount();
    return {};
}

// ---------------------------------------------------------------- engine

Engine::Engine() {
    assert(!gCurrent && "one engine at a time");
    gCurrent = this;
}

Engine::~Engine() {
    // The sweep leaves null holes in roots_ while callbacks run, and the loop uses a copy because
    // destroyNow() edits the list. Objects go before the coroutine handles, since their teardown
    // still marks entries in seqs_.
    beginRootSweep();
    auto roots = roots_;
    for (auto* r : roots) destroyNow(r);
    endRootSweep();
    for (auto& e : seqs_)
        if (e.handle) e.handle.destroy();
    seqs_.clear();
    EngineMessages::clear();  // no message outlives the run it was meant for
    if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::current() {
    assert(gCurrent);
    return *gCurrent;
}
// Unlike current(), this may be null, for callers that can run without an engine.
Engine* Engine::get() { return gCurrent; }

// Systems are called in the order they were added and are not owned: the destructor never deletes
// them. Do not add or remove one from inside a system callback, because the loops over systems_
// would lose their iterators.
void Engine::addSystem(EngineSystem* s) { systems_.push_back(s); }
void Engine::removeSystem(EngineSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

// Depth-first over the active part of the scene, in tree order, until `visit` says stop.
template <class F>
void Engine::visitActive(F visit) const {
    // Both pushes run in reverse so that the first sibling is popped first: a root A with children
    // B and C is visited A, B, C. The stack holds raw pointers, so visit must not delete objects.
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        if (!o) continue;  // a root removed while a scene unloads
        if (!o->activeSelf_) continue;
        if (!visit(o)) return;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
}

// Gathers started components of active objects into one list per hook, in tree order. Enabled
// state is left out on purpose: walk() tests it for each call, so toggling a component needs no
// rebuild.
void Engine::rebuildWalks() {
    walksDirty_ = false;
    walkEpoch_ = activationEpoch_;
    updates_.clear();
    lates_.clear();
    fixeds_.clear();
    visitActive([this](GameObject* o) {
        for (auto& c : o->components_) {
            // A component whose start() has not run yet gets no updates; runStarts() marks the
            // lists dirty when it starts one.
            if (!c->started_) continue;
            Component* raw = c.get();
            unsigned h = raw->hooks();
            if (h & Component::kUpdate) updates_.push_back(raw);
            if (h & Component::kLateUpdate) lates_.push_back(raw);
            if (h & Component::kFixedUpdate) fixeds_.push_back(raw);
        }
        return true;
    });
}

template <class F>
void Engine::walk(std::vector<Component*> Engine::*list, F call) {
    if (walksDirty_) rebuildWalks();
    // The list stays as it is during the walk: changes mark it for the next one,
    // and removals wait until no walk runs (see destroyNow).
    const std::vector<Component*>& v = this->*list;
    ++walking_;
    for (size_t i = 0; i < v.size(); ++i) {
        Component* c = v[i];
        if (!c->enabled_) continue;
        // The climb through the parents is paid for only when activation or parentage changed
        // since the lists were built, which here means during this walk. It keeps an object
        // switched off by an earlier callback from being updated in the same pass.
        if (activationEpoch_ != walkEpoch_ && !c->object_->activeInHierarchy()) continue;
        call(c);
    }
    --walking_;
}

void Engine::frame(double realDt) {
    // The clocks move first, so everything of this frame, input included, sees
    // this frame's number and time.
    double dt = std::min(realDt, static_cast<double>(Time::maximumDeltaTime));
    if (dt < 0) dt = 0;
    Time::frameCount_ += 1;
    Time::unscaledDeltaTime_ = static_cast<float>(realDt);
    Time::advance(Time::unscaledTime_, Time::unscaledCarry_, realDt);
    double gameDt = dt * std::max(0.0f, Time::timeScale);
    Time::deltaTime_ = static_cast<float>(gameDt);
    Time::advance(Time::time_, Time::timeCarry_, gameDt);

    // 1. input
    Input::beginFrame();
    for (auto* s : systems_) s->beginFrame();
    EngineMessages::deliver();

    // 2. starts
    runStarts();

    // 3. fixed steps; none at time scale 0
    if (Time::timeScale > 0 && Time::fixedDeltaTime > 0) {
        // Unused time carries over to later frames: with 0.02 s steps, a 0.05 s frame takes two
        // steps and leaves 0.01. At time scale 0 the remainder is kept untouched.
        Time::fixedAccumulator_ += gameDt;
        // A step is taken when the accumulator holds one within float tolerance, so
        // 0.02 s steps at 1/50 s frames do not drift by one.
        const double step = Time::fixedDeltaTime;
        int taken = 0;
        while (Time::fixedAccumulator_ + step * 1e-6 >= step) {
            if (taken == kMaxStepsPerFrame) {
                // Steps this frame cannot run are dropped, not owed: a backlog would
                // come due all at once when the step grows again.
                double dropped = std::floor((Time::fixedAccumulator_ + step * 1e-6) / step);
                // Whole steps are removed and the fraction stays: 0.05 left with 0.02 s steps
                // drops 2 steps and keeps 0.01, so the phase of the fixed clock is preserved.
                Time::fixedAccumulator_ -= dropped * step;
                Events::emit("stepsDropped", {{"seconds", dropped * step}, {"steps", static_cast<long long>(dropped)}});
                break;
            }
            ++taken;
            Time::fixedAccumulator_ -= step;
            Time::inFixedStep_ = true;
            walk(&Engine::fixeds_, [](Component* c) { c->fixedUpdate(); });
            for (auto* s : systems_) s->physicsStep(static_cast<float>(step));
            Time::inFixedStep_ = false;
            // Objects made by this step start before the next one, so they take part in the
            // remaining steps of the same frame.
            runStarts();
        }
        // A step taken within the tolerance can leave the accumulator a hair below zero.
        if (Time::fixedAccumulator_ < 0) Time::fixedAccumulator_ = 0;
    }

    // 4. updates
    runStarts();
    walk(&Engine::updates_, [](Component* c) { c->update(); });

    // 5. sequences
    resumeSequences(false);

    // 6. late updates
    walk(&Engine::lates_, [](Component* c) { c->lateUpdate(); });

    // 7. drawing
    for (auto* s : systems_) s->draw();

    // 8. end of frame
    resumeSequences(true);

    // 9. deferred work
    runDeferred();
    for (auto* s : systems_) s->endFrame();
}

// ---------------------------------------------------------------- lifecycle

void Engine::queueStart(Component* c) {
    // The flag keeps a component from standing in the queue twice when it is enabled, disabled and
    // enabled again before the next runStarts().
    if (c->started_ || c->startQueued_) return;
    c->startQueued_ = true;
    pendingStart_.push_back({c, c->life_});
}

void Engine::runStarts() {
    if (pendingStart_.empty()) return;
    // Starts may create objects whose starts join the queue: run until it is empty.
    std::vector<Live> batch;
    while (!pendingStart_.empty()) {
        // start() may append to pendingStart_, which would break iteration over it, so the queue
        // is moved into a batch first.
        batch.clear();
        for (auto& q : pendingStart_) batch.push_back({q.c, q.life});
        pendingStart_.clear();
        for (auto& l : batch) {
            if (l.life.expired()) continue;
            Component* c = l.c;
            // Cleared before the activity test: a component that is inactive now is dropped from
            // the queue, and bringUp() must be able to queue it again on reactivation.
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            // Set before the call, so a start() that toggles its own component does not get queued
            // a second time.
            c->started_ = true;
            walksDirty_ = true;
            c->start();
        }
    }
}

// Makes a new tree live, parents before children. It recurses per child, so an inactive branch
// takes the short path and merely gets its live_ flags.
void Engine::awakeTree(GameObject* obj) {
    obj->live_ = true;
    if (!obj->activeInHierarchy()) {
        // Inactive parts become live without lifecycle calls; they get them on activation.
        std::vector<GameObject*> stack{obj};
        while (!stack.empty()) {
            auto* o = stack.back();
            stack.pop_back();
            o->live_ = true;
            for (auto* ch : o->children_) stack.push_back(ch);
        }
        return;
    }
    // Indexed because awake() may add components and grow the vector. A component that was already
    // brought up is protected by its flags. When bringUp() returns false the object may be gone
    // too, so it is not touched again.
    for (size_t i = 0; i < obj->components_.size(); ++i)
        if (!bringUp(obj->components_[i].get())) return;
    auto children = obj->children_;
    for (auto* ch : children) {
        Ref<GameObject> rch(ch);
        if (rch) awakeTree(ch);
    }
}

// Providers of the active part of a tree register their ports before anything
// in it wakes.
void Engine::providePortsOf(GameObject* obj) {
    if (!obj->activeInHierarchy()) return;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        // portsProvided_ limits this to once per component. Inactive branches are skipped here and
        // register when onActivated() reaches them.
        for (auto& c : o->components_)
            if (!c->portsProvided_) {
                c->portsProvided_ = true;
                c->providePorts(ports_);
            }
        for (auto* ch : o->children_)
            if (ch->activeSelf_) stack.push_back(ch);
    }
}

// The entry point for a finished tree. Parent, position and rotation should be set before this
// call, because awake() and onEnable() run inside it.
void Engine::adopt(GameObject* root, bool asRoot) {
    if (asRoot && !root->parent_) addRoot(root);
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        // A tree hung under an object inherits that object's scene, so a child of a persistent
        // parent (id -1) is persistent as well.
        o->sceneId_ = root->parent_ ? root->parent_->sceneId_ : sceneId_;
        for (auto* ch : o->children_) stack.push_back(ch);
    }
    providePortsOf(root);
    awakeTree(root);
}

void Engine::onActivated(GameObject* obj) {
    // Switching on an object below an inactive parent has no effect yet; activating the parent
    // reaches it later through activateTree().
    if (!obj->activeInHierarchy()) return;
    providePortsOf(obj);
    activateTree(obj);
}

void Engine::activateTree(GameObject* obj) {
    walksDirty_ = true;
    ++activationEpoch_;
    for (size_t i = 0; i < obj->components_.size(); ++i)
        if (!bringUp(obj->components_[i].get())) return;
    auto children = obj->children_;
    // Checked per child at the time of its turn, since a callback may have switched it off or
    // moved it to another parent, where it is handled separately.
    for (auto* ch : children)
        if (ch->activeSelf_ && ch->parent_ == obj) activateTree(ch);
}

void Engine::onDeactivated(GameObject* obj) {
    // Runs for the subtree that was active: its sequences die, enabled parts get onDisable.
    walksDirty_ = true;
    ++activationEpoch_;
    // onDisable() may delete this very object; the reference is tested before each further access
    // to it.
    Ref<GameObject> self(obj);
    for (size_t i = 0; i < obj->components_.size() && self; ++i) {
        Component* c = obj->components_[i].get();
        stopSequencesOf(c);
        bringDown(c);
    }
    if (!self) return;
    auto children = obj->children_;
    for (auto* ch : children)
        if (ch->activeSelf_ && ch->parent_ == obj) onDeactivated(ch);
}

// What a component of an active object is owed: awake() once, then, while it is
// enabled, onEnable() and a queued start(). False when the calls removed it.
bool Engine::bringUp(Component* c) {
    // Each flag below is set before its callback, so a callback that leads back here does not run
    // twice. Calling this again for a component that is already up is harmless.
    Ref<Component> rc(c);
    if (!c->portsProvided_) {
        c->portsProvided_ = true;
        c->providePorts(ports_);
    }
    if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
    }
    if (!rc || !c->enabled_) return static_cast<bool>(rc);
    // Asked again because awake() may have switched its own object off; onEnable() then waits for
    // the next activation.
    if (!c->enabledCalled_ && c->object_->activeInHierarchy()) {
        c->enabledCalled_ = true;
        c->onEnable();
    }
    if (!rc) return false;
    if (c->enabled_) queueStart(c);
    return true;
}

// The onDisable() owed for an earlier onEnable().
void Engine::bringDown(Component* c) {
    // Pairs the calls: a component that never got onEnable(), or already got onDisable(), gets
    // nothing here.
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    c->onDisable();
}

void Engine::onComponentEnabled(Component* c, bool on) {
    // On an inactive object only the enabled_ flag matters; bringUp() reads it when the object is
    // activated.
    if (!c->object_->activeInHierarchy()) return;
    if (on)
        bringUp(c);
    else
        bringDown(c);
}

void Engine::onComponentAdded(GameObject* obj, Component* c) {
    if (obj->activeInHierarchy()) bringUp(c);
}

void Engine::notifyLayerChanged(GameObject* obj) {
    for (auto* s : systems_) s->objectLayerChanged(obj);
}
void Engine::notifyParentChanged(GameObject* obj) {
    // A new parent can change both the tree order of the updates and whether the object is active
    // at all.
    walksDirty_ = true;
    ++activationEpoch_;
    for (auto* s : systems_) s->objectParentChanged(obj);
}

// Each object knows whether it is a root, so adding one costs no search.
void Engine::addRoot(GameObject* obj) {
    walksDirty_ = true;
    if (obj->inRoots_) return;
    obj->inRoots_ = true;
    roots_.push_back(obj);
}
void Engine::removeRoot(GameObject* obj) {
    walksDirty_ = true;
    if (!obj->inRoots_) return;
    obj->inRoots_ = false;
    if (sweeping_) {
        // Unloading removes roots in order: look from the last hole on and leave
        // a hole, so removing every root stays linear. endRootSweep closes them.
        size_t n = roots_.size();
        for (size_t k = 0; k < n; ++k) {
            size_t i = (sweepHint_ + k) % n;
            if (roots_[i] == obj) {
                roots_[i] = nullptr;
                sweepHint_ = i;
                return;
            }
        }
        return;
    }
    roots_.erase(std::find(roots_.begin(), roots_.end(), obj));
}
// Between this call and endRootSweep() roots_ may contain null entries, so code that reads the
// list must skip them.
void Engine::beginRootSweep() {
    sweeping_ = true;
    sweepHint_ = 0;
}
void Engine::endRootSweep() {
    sweeping_ = false;
    roots_.erase(std::remove(roots_.begin(), roots_.end(), nullptr), roots_.end());
}

// ---------------------------------------------------------------- objects

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
    auto* o = new GameObject(name);
    if (parent) o->setParent(parent, false);
    adopt(o, parent == nullptr);
    return o;
}

GameObject* Engine::instantiate(const std::string& templateName, Vec2 position, float rotation, GameObject* parent) {
    std::string error;
    GameObject* o = Content::buildTemplate(*this, templateName, error);
    if (!o) {
        Log::error(error);
        return nullptr;
    }
    if (parent) o->setParent(parent, false);
    // Placed after parenting and before adopt(), so awake() already sees the final position.
    o->setPosition(position);
    o->setRotation(rotation);
    adopt(o, parent == nullptr);
    return o;
}

// Copies by dumping the original to JSON and building that again, so the copy carries what
// dumpObject() writes. References are resolved from the cloned object as root, which makes inner
// ones point into the copy.
GameObject* Engine::clone(const GameObject* original, GameObject* parent) {
    if (!original) return nullptr;
    std::string error;
    std::vector<GameObject*> roots;
    nlohmann::json doc = nlohmann::json::array({Content::dumpObject(*original)});
    if (!Content::buildObjects(*this, "clone of " + original->path(), doc, roots, error, true) || roots.empty()) {
        Log::error(error);
        return nullptr;
    }
    GameObject* o = roots.front();
    if (parent) o->setParent(parent, false);
    o->setPosition(original->position());
    o->setRotation(original->rotation());
    adopt(o, parent == nullptr);
    return o;
}

void Engine::destroy(GameObject* obj, float delay) {
    if (!obj) return;
    // A due time of -1 means the next runDeferred(). A positive delay counts in game time: 2 s
    // asked for at time 10 is due at 12, and a paused game holds it back.
    pendingDestroy_.push_back({Ref<GameObject>(obj), delay > 0 ? Time::time() + delay : -1.0});
}

void Engine::destroy(Component* c) {
    if (c) pendingComponentDestroy_.push_back(Ref<Component>(c));
}

void Engine::destroyComponentNow(Component* c) {
    if (!c) return;
    // The running walk holds raw pointers to components, so the removal is queued until the
    // frame's deferred work.
    if (walking_) {
        destroy(c);
        return;
    }
    walksDirty_ = true;
    GameObject* o = c->object_;
    stopSequencesOf(c);
    bringDown(c);
    if (c->awoken_) c->onDestroy();
    auto& v = o->components_;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == c) {
            // Taken out of the vector before it is freed: its destructor then runs while the
            // object's list no longer holds it.
            std::unique_ptr<Component> keep = std::move(*it);
            v.erase(it);
            ++GameObject::componentsVersion_;
            break;
        }
}

void Engine::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    // Applied from the root down, because unloadScene() decides per root and a root takes its
    // children with it.
    GameObject* r = obj->root();
    r->sceneId_ = -1;
    std::vector<GameObject*> stack{r};
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        o->sceneId_ = -1;
        for (auto* ch : o->children_) stack.push_back(ch);
    }
}

// Tears a tree down in fixed stages: disable all of it, mark all of it destroyed, deliver
// onDestroy(), unlink, delete. Callbacks therefore still find parents and siblings in place.
void Engine::destroyNow(GameObject* obj) {
    Ref<GameObject> self(obj);
    if (!self) return;
    if (walking_) {
        destroy(obj);
        return;
    }
    walksDirty_ = true;
    obj->destroyed_ = true;
    // Disable the whole active subtree first, then deliver onDestroy, as a unit.
    if (obj->activeInHierarchy() && obj->live_) onDeactivated(obj);
    if (!self) return;
    // The whole tree is collected and marked before the first onDestroy(), so a tag search made
    // from that callback does not return parts of it.
    std::vector<GameObject*> all;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        all.push_back(o);
        o->destroyed_ = true;
        for (auto* ch : o->children_) stack.push_back(ch);
    }
    for (auto* o : all)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            stopSequencesOf(c);
            if (c->awoken_) {
                // Cleared first so that onDestroy() is delivered once, even if the callback causes
                // another removal of the same tree.
                c->awoken_ = false;
                c->onDestroy();
            }
        }
    if (!self) return;
    if (obj->parent_) {
        auto& sib = obj->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), obj), sib.end());
        obj->parent_ = nullptr;
    } else {
        removeRoot(obj);
    }
    delete obj;
}

void Engine::runDeferred() {
    // onDestroy() may ask for more removals, which the next round picks up. The limit stops
    // callbacks that keep creating work from hanging the frame; what is left stays queued for the
    // next one.
    for (int round = 0; round < 8; ++round) {
        bool any = false;
        if (!pendingComponentDestroy_.empty()) {
            auto list = std::move(pendingComponentDestroy_);
            pendingComponentDestroy_.clear();
            for (auto& r : list)
                if (auto* c = r.get()) destroyComponentNow(c), any = true;
        }
        // Removals waiting for their time are looked through every frame; the
        // list is sorted out only on a frame when one is due.
        const double now = Time::time() + kClockEpsilon;
        if (std::any_of(pendingDestroy_.begin(), pendingDestroy_.end(),
                        [now](const Pending& p) { return p.obj && (p.due < 0 || p.due <= now); })) {
            std::vector<Pending> keep, due;
            for (auto& p : pendingDestroy_) {
                if (!p.obj) continue;
                if (p.due < 0 || p.due <= Time::time() + kClockEpsilon)
                    due.push_back(p);
                else
                    keep.push_back(p);
            }
            pendingDestroy_ = std::move(keep);
            for (auto& p : due)
                if (auto* o = p.obj.get()) destroyNow(o), any = true;
        }
        if (!any) break;
    }
    if (hasPendingScene_) {
        // The flag is cleared and the name copied before loading, so a scene requested by a
        // callback of the new scene is kept for the next frame.
        hasPendingScene_ = false;
        std::string name = pendingScene_;
        loadSceneNow(name);
    }
}

GameObject* Engine::find(const std::string& nameOrPath) const {
    size_t slash = nameOrPath.find('/');
    // "Canvas/GUIPlay/btnPause" looks for active roots named "Canvas" and asks each for
    // "GUIPlay/btnPause". Roots may share a name, so a miss in one moves on to the next.
    if (slash != std::string::npos) {
        std::string first = nameOrPath.substr(0, slash);
        for (auto* r : roots_)
            if (r && r->name == first && r->activeInHierarchy())
                if (auto* o = r->find(nameOrPath.substr(slash + 1)); o && o->activeInHierarchy()) return o;
        return nullptr;
    }
    GameObject* found = nullptr;
    visitActive([&](GameObject* o) {
        if (o->name == nameOrPath) found = o;
        return !found;
    });
    return found;
}

GameObject* Engine::findWithTag(const std::string& tag) const {
    GameObject* found = nullptr;
    visitActive([&](GameObject* o) {
        // An object is marked destroyed while its last callbacks run, before it leaves the tree;
        // it must not be handed out then.
        if (o->tag == tag && !o->destroyed_) found = o;
        return !found;
    });
    return found;
}

std::vector<GameObject*> Engine::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    visitActive([&](GameObject* o) {
        if (o->tag == tag && !o->destroyed_) out.push_back(o);
        return true;
    });
    return out;
}

// Answers several tags in one pass over the tree. out[i] belongs to tags[i], is empty when nothing
// matches, and follows tree order.
std::vector<std::vector<GameObject*>> Engine::findAllWithTags(const std::vector<std::string>& tags) const {
    std::vector<std::vector<GameObject*>> out(tags.size());
    visitActive([&](GameObject* o) {
        if (!o->destroyed_)
            for (size_t i = 0; i < tags.size(); ++i)
                if (o->tag == tags[i]) out[i].push_back(o);
        return true;
    });
    return out;
}

// ---------------------------------------------------------------- scenes

const std::vector<std::string>& Engine::buildList() {
    if (!buildListLoaded_) {
        // Set before reading, so a missing or broken file is reported once and the list then stays
        // empty.
        buildListLoaded_ = true;
        std::string error;
        if (auto* doc = Content::loadJson("scenes.json", error)) {
            if (doc->contains("scenes") && (*doc)["scenes"].is_array())
                for (auto& s : (*doc)["scenes"])
                    if (s.is_string()) buildList_.push_back(s.get<std::string>());
        } else {
            Log::error(error);
        }
    }
    return buildList_;
}

int Engine::buildIndexOf(const std::string& name) {
    auto& list = buildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return -1;
}

// The cast is needed because the build list is read lazily on first use.
int Engine::sceneIndex() const { return const_cast<Engine*>(this)->buildIndexOf(sceneName_); }

void Engine::loadScene(const std::string& name) {
    // Only remembers the name: the switch happens in runDeferred(), and the last request of a
    // frame wins.
    pendingScene_ = name;
    hasPendingScene_ = true;
}

void Engine::loadScene(int buildIndex) {
    auto& list = buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        Log::error("no scene at build index " + std::to_string(buildIndex));
        return;
    }
    loadScene(list[buildIndex]);
}

void Engine::unloadScene() {
    beginRootSweep();
    auto roots = roots_;
    for (auto* r : roots)
        if (r->inRoots_ && r->sceneId_ != -1) destroyNow(r);
    endRootSweep();
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                       [&](const QueuedStart& q) {
                                           // Freed with the scene (added this very frame): gone.
                                           if (q.life.expired()) return true;
                                           // Survivors keep their queued starts.
                                           for (auto* r : roots_)
                                               if (q.c->object_ == r || q.c->object_->isChildOf(r)) return false;
                                           return true;
                                       }),
                        pendingStart_.end());
}

bool Engine::checkSceneSections(const nlohmann::json& doc, std::string& error) const {
    for (auto* s : systems_)
        if (!s->checkScene(doc, error)) return false;
    return true;
}

// Everything that can fail (name, file, system sections, building the objects) comes before
// unloadScene(), so on an error the current scene simply goes on. During a walk, true means
// queued, not loaded.
bool Engine::loadSceneNow(const std::string& name) {
    if (walking_) {
        // Not under the feet of a running walk: at the end of the frame instead.
        loadScene(name);
        return true;
    }
    std::string error;
    if (!Content::isSafeName(name)) {
        Log::error("scene name '" + name + "' must name a file inside content/scenes");
        return false;
    }
    const nlohmann::json* docp = Content::loadJson("scenes/" + name + ".json", error);
    if (!docp) {
        Log::error("scene '" + name + "' cannot be loaded: " + error);
        return false;
    }
    // The cache keeps the document while the scene loads (and for later loads).
    const nlohmann::json& doc = *docp;
    if (!checkSceneSections(doc, error)) {
        Log::error("content/scenes/" + name + ".json: " + error);
        return false;
    }
    std::vector<GameObject*> built;
    if (!Content::buildScene(*this, name, doc, built, error)) {
        Log::error(error);
        return false;
    }
    unloadScene();
    sceneName_ = name;
    // Raised before adopt(), which stamps the new objects with it.
    sceneId_ += 1;
    for (auto* s : systems_) s->sceneLoading(name, doc);
    Events::emit("scene", {{"name", name}});
    // Every provider of the new scene before any of its components wakes,
    // whatever the order of the file.
    for (auto* r : built) providePortsOf(r);
    for (auto* r : built) adopt(r, true);
    // Copied because a callback may add or remove handlers while the loop runs.
    auto callbacks = sceneLoaded;
    for (auto& cb : callbacks) cb(name);
    return true;
}

// ---------------------------------------------------------------- sequences

SeqId Engine::startSequence(Component* owner, Seq seq) {
    Seq::Handle h = seq.release();
    if (!h) return 0;
    SeqId id = nextSeq_++;
    seqs_.push_back({id, h, owner, owner->life_, false, false});
    resumeEntry(seqs_.size() - 1);
    if (!resuming_) sweepSequences();
    return id;
}

void Engine::resumeEntry(size_t i) {
    Seq::Handle h = seqs_[i].handle;
    seqs_[i].running = true;
    // A sequence may start another while it runs. Only the outermost call clears the flag, which
    // keeps sweepSequences() from shifting the entries whose indexes are still in use.
    bool outer = !resuming_;
    resuming_ = true;
    h.resume();
    if (outer) resuming_ = false;
    // The vector may have grown while the sequence ran: find the entry again by index.
    auto& e = seqs_[i];
    e.running = false;
    if (h.done()) {
        if (h.promise().failed) Log::error("a timed sequence failed and was stopped");
        e.dead = true;
    }
}

void Engine::resumeSequences(bool endOfFrame) {
    // The count is fixed up front: sequences started during this pass have already run to their
    // first wait and are not looked at until a later pass.
    size_t n = seqs_.size();
    for (size_t i = 0; i < n; ++i) {
        auto& e = seqs_[i];
        if (e.dead || e.running) continue;
        if (e.ownerLife.expired()) {
            e.dead = true;
            continue;
        }
        auto& p = e.handle.promise();
        bool ready = false;
        switch (p.wait) {
            case WaitKind::RealTime: ready = !endOfFrame && Time::unscaledTime() + kClockEpsilon >= p.until; break;
            case WaitKind::GameTime: ready = !endOfFrame && Time::time() + kClockEpsilon >= p.until; break;
            case WaitKind::NextFrame: ready = !endOfFrame && Time::frameCount() > p.frame; break;
            case WaitKind::EndOfFrame: ready = endOfFrame; break;
            case WaitKind::None: ready = !endOfFrame; break;
        }
        if (ready) resumeEntry(i);
    }
    sweepSequences();
}

void Engine::sweepSequences() {
    // Entries are erased only when no coroutine is on the call stack; until then stopped ones just
    // stay marked as dead.
    if (resuming_) return;
    auto it = std::remove_if(seqs_.begin(), seqs_.end(), [](SeqEntry& e) {
        if (!e.dead || e.running) return false;
        e.handle.destroy();
        return true;
    });
    seqs_.erase(it, seqs_.end());
}

void Engine::stopSequence(SeqId id) {
    // Marking is enough, and it lets a sequence stop itself: it runs on to its next wait, is not
    // resumed again, and its frame is freed by a later sweep.
    for (auto& e : seqs_)
        if (e.id == id) e.dead = true;
}

void Engine::stopSequencesOf(const Component* owner) {
    for (auto& e : seqs_)
        if (e.owner == owner) e.dead = true;
}

size_t Engine::runningSequences() const {
    size_t n = 0;
    for (auto& e : seqs_)
        if (!e.dead) ++n;
    return n;
}

}  // namespace brunthe
