#pragma once
// The engine: owns the objects of the running scene, delivers the lifecycle,
// runs timed sequences, steps physics and loads scenes.
//
// The frame, in this order (frame(realDt)):
//   0. The clocks advance: frame count, real time, game time (see Time.h).
//   1. Input is sampled: Input::beginFrame() ends the last frame's edges, then
//      the systems' beginFrame() read devices and scripted input. Then engine
//      messages from outside the loop (the phone side's replies, Messages.h)
//      are delivered in arrival order.
//   2. Components that have not started yet get start().
//   3. Fixed steps while the accumulated game time allows one: fixedUpdate() on
//      every enabled component, one physics step of Time::fixedDeltaTime, then the
//      step's collision and trigger hooks. None at time scale 0. At most
//      kMaxStepsPerFrame steps a frame; the rest of the accumulated time is
//      dropped, not carried over, and a "stepsDropped" event says how much.
//   4. start() for components created since step 2, then update().
//   5. Sequences waiting for one frame, for game time or for real time resume,
//      in the order in which they were started.
//   6. lateUpdate().
//   7. Drawing (systems' draw).
//   8. Sequences waiting for the end of the frame resume.
//   9. Deferred work: removals that are due, then a requested scene load.
//
// Who owns the time: Time::setTimeScale(scale) is the one writer of the time
// scale and the physics step, and sets both together (step = scale x
// Time::baseFixedDeltaTime), so slow motion, pause and countdowns keep 50 steps
// per real second. It may be called anywhere in the frame: a frame's game time
// uses the scale as it stood at step 0, its fixed steps the step length as it
// stood when step 3 began. A changed step keeps the game time still owed to
// the physics as the same share of a step, so slow motion begins and ends
// without a burst of steps; a step much longer or shorter than the last starts
// the solver afresh (PhysicsSystem.cpp).
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Object.h"
#include "Ports.h"
#include "Seq.h"

namespace brunthe {

// A part of the platform that takes part in the frame (physics, drawing, input).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void beginFrame() {}
    virtual void physicsStep(float /*dt*/) {}
    virtual void draw() {}
    virtual void endFrame() {}
    // The scene file's sections this system reads, checked before anything is
    // built or unloaded; false with `error` set makes the scene a content error.
    virtual bool checkScene(const nlohmann::json& /*doc*/, std::string& /*error*/) { return true; }
    // The scene file's top-level document, before its objects are created.
    virtual void sceneLoading(const std::string& /*name*/, const nlohmann::json& /*doc*/) {}
    virtual void objectLayerChanged(GameObject*) {}
    virtual void objectParentChanged(GameObject*) {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine (one at a time).
    static Engine& current();
    static Engine* get();

    // ---- frame
    // Fixed steps one frame may run (step 3 of the frame).
    static constexpr int kMaxStepsPerFrame = 64;
    void frame(double realDt);
    void addSystem(EngineSystem* s);
    void removeSystem(EngineSystem* s);
    const std::vector<EngineSystem*>& systems() const { return systems_; }

    // ---- objects
    // A new empty object in the scene (or under parent), active and live at once.
    GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
    // Hands a built tree to the engine: awake()/onEnable() run at once on its
    // active part, start() before its first update.
    void adopt(GameObject* root, bool asRoot = true);
    // A copy of a template from content/templates (name without .json).
    GameObject* instantiate(const std::string& templateName, Vec2 position = {}, float rotation = 0,
                            GameObject* parent = nullptr);
    // A copy of a live object, through its components' field lists.
    GameObject* clone(const GameObject* original, GameObject* parent = nullptr);
    // Removal at the end of the frame, or after `delay` seconds of game time.
    void destroy(GameObject* obj, float delay = 0);
    void destroy(Component* c);
    // At once, outside any iteration of the frame (physics removes broken joints this way).
    void destroyComponentNow(Component* c);
    void dontDestroyOnLoad(GameObject* obj);

    // Lookups over live objects. find/findWithTag see active objects only.
    GameObject* find(const std::string& nameOrPath) const;
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    // findAllWithTag for each of several tags, in one walk of the scene.
    std::vector<std::vector<GameObject*>> findAllWithTags(const std::vector<std::string>& tags) const;
    template <class T> T* findObjectOfType(bool includeInactive = false) const {
        for (auto* r : roots_)
            if (auto* t = r ? r->getComponentInChildren<T>(includeInactive) : nullptr) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* r : roots_) {
            if (!r) continue;
            auto v = r->getComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), v.begin(), v.end());
        }
        return out;
    }
    // While a scene unloads, removed roots read nullptr until the unload ends.
    const std::vector<GameObject*>& roots() const { return roots_; }

    // ---- scenes
    // Deferred to the end of the frame. Unknown names are logged and ignored.
    void loadScene(const std::string& name);
    void loadScene(int buildIndex);
    // Loads at once (the runner's first scene, tests). False on a content error.
    // Asks every system whether it can read the sections of `doc` it uses
    // (loadSceneNow asks the same before it builds anything).
    bool checkSceneSections(const nlohmann::json& doc, std::string& error) const;
    bool loadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    int sceneIndex() const;
    int sceneId() const { return sceneId_; }
    // The build list: index -> name, from content/scenes.json.
    const std::vector<std::string>& buildList();
    int buildIndexOf(const std::string& name);
    // Fires after a scene's objects exist (before their start()).
    std::vector<std::function<void(const std::string&)>> sceneLoaded;

    // ---- ports and signals (see Ports.h). A fresh engine has none.
    Ports& ports() { return ports_; }

    // ---- sequences (Component::startSequence goes through here)
    SeqId startSequence(Component* owner, Seq seq);
    void stopSequence(SeqId id);
    void stopSequencesOf(const Component* owner);
    size_t runningSequences() const;

    // ---- used by GameObject and Component
    void onActivated(GameObject* obj);
    void onDeactivated(GameObject* obj);
    void onComponentEnabled(Component* c, bool on);
    void onComponentAdded(GameObject* obj, Component* c);
    void notifyLayerChanged(GameObject* obj);
    void notifyParentChanged(GameObject* obj);
    void addRoot(GameObject* obj);
    void removeRoot(GameObject* obj);


    // Number of objects alive (tests, soak checks).
    size_t objectCount() const { return objectCount_; }
    void countObject(int delta) { objectCount_ += delta; }

private:
    struct SeqEntry {
        SeqId id;
        Seq::Handle handle;
        Component* owner;
        std::weak_ptr<const void> ownerLife;
        bool dead = false;
        bool running = false;
    };
    void awakeTree(GameObject* obj);
    void providePortsOf(GameObject* obj);
    void activateTree(GameObject* obj);
    bool bringUp(Component* c);
    void bringDown(Component* c);
    void queueStart(Component* c);
    void runStarts();
    void rebuildWalks();
    template <class F> void visitActive(F visit) const;
    template <class F> void walk(std::vector<Component*> Engine::*list, F call);
    void resumeSequences(bool endOfFrame);
    void resumeEntry(size_t i);
    void sweepSequences();
    void destroyNow(GameObject* obj);
    void runDeferred();
    void unloadScene();
    void beginRootSweep();
    void endRootSweep();

    std::vector<EngineSystem*> systems_;
    // The per-frame walks: started components of active objects in tree order,
    // one list per hook they really have; rebuilt when the tree changes.
    std::vector<Component*> updates_, lates_, fixeds_;
    bool walksDirty_ = true;
    int walking_ = 0;
    unsigned activationEpoch_ = 0, walkEpoch_ = 0;
    std::vector<GameObject*> roots_;
    bool sweeping_ = false;
    size_t sweepHint_ = 0;
    // Components waiting for start(); one freed meanwhile reads as expired.
    struct QueuedStart {
        Component* c;
        std::weak_ptr<const void> life;
    };
    std::vector<QueuedStart> pendingStart_;
    std::vector<SeqEntry> seqs_;
    SeqId nextSeq_ = 1;
    bool resuming_ = false;
    struct Pending { Ref<GameObject> obj; double due; };
    std::vector<Pending> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    std::string pendingScene_;
    bool hasPendingScene_ = false;
    std::string sceneName_;
    int sceneId_ = 0;
    std::vector<std::string> buildList_;
    bool buildListLoaded_ = false;
    size_t objectCount_ = 0;
    Ports ports_;
};

// The running engine's provider of a port, or none.
template <class P> P* port() {
    Engine* e = Engine::get();
    return e ? e->ports().get<P>() : nullptr;
}
// Tells the running engine's listeners of a signal.
template <class Ev> void signal(const Ev& ev) {
    if (Engine* e = Engine::get()) e->ports().emit(ev);
}

} // namespace brunthe
