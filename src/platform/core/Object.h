#pragma once
// Scene objects and components.
//
// Lifecycle of a component (the hooks the engine calls, see Engine.h for the frame):
//   providePorts() once, on the first activation of its object, before awake()
//                  of any component of the same scene load or adopted tree
//                  (see Ports.h); its ports go when it is destroyed
//   awake()        when created: the first call, on the first activation of its object;
//                  for a loaded scene every awake() runs before any start()
//   onEnable()     when enabled (right after awake(), and on every later enable)
//   start()        when it starts: once, before its first update()
//   update()       every frame (skipped while the component is disabled)
//   lateUpdate()   after all per-frame updates
//   fixedUpdate()  every physics step, before the step
//   onDisable()    when disabled or its object is deactivated or destroyed
//   onDestroy()    when destroyed
//   collision and trigger hooks: called by the physics after each step.
// `enabled` stops update/lateUpdate/fixedUpdate only; timed sequences go on
// until the component is destroyed or its object is deactivated.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Fields.h"
#include "Math.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class Engine;
class Ports;
class GameObject;
class Collider2D;
class Rigidbody2D;

struct ContactPoint {
    Vec2 point;
    Vec2 normal;
};

// What a collision hook is told about the other side.
struct Collision2D {
    GameObject* gameObject = nullptr;  // the other object
    Collider2D* collider = nullptr;    // the other collider
    Collider2D* otherCollider = nullptr;  // this side's collider
    Rigidbody2D* rigidbody = nullptr;  // the other body, if any
    Vec2 relativeVelocity;
    std::vector<ContactPoint> contacts;
};

class Component {
public:
    virtual ~Component();
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual const char* typeName() const = 0;
    virtual void fields(FieldVisitor&) {}

    // A provider of ports registers them here (see Ports.h); runs once, before
    // awake() of any component loaded or adopted with it.
    virtual void providePorts(Ports&) {}
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onCollisionEnter(const Collision2D&) {}
    virtual void onCollisionStay(const Collision2D&) {}
    virtual void onCollisionExit(const Collision2D&) {}
    virtual void onTriggerEnter(Collider2D*) {}
    virtual void onTriggerStay(Collider2D*) {}
    virtual void onTriggerExit(Collider2D*) {}

    GameObject* gameObject() const { return object_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    // Runs the sequence at once up to its first wait; it then resumes from the
    // engine's frame. It dies with this component and when the object is deactivated.
    SeqId startSequence(Seq seq);
    void stopSequence(SeqId id);
    void stopAllSequences();

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInParent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;

    const LifeToken& lifeToken() const { return life_; }

    // Which of the frame and physics hooks this component's class overrides, so
    // the engine and the physics skip calls that would do nothing.
    enum HookBit : unsigned {
        kUpdate = 1u << 0, kLateUpdate = 1u << 1, kFixedUpdate = 1u << 2,
        kCollisionEnter = 1u << 3, kCollisionStay = 1u << 4, kCollisionExit = 1u << 5,
        kTriggerEnter = 1u << 6, kTriggerStay = 1u << 7, kTriggerExit = 1u << 8,
    };
    unsigned hooks() const {
        if (!hooksKnown_) computeHooks();
        return hooks_;
    }

private:
    friend class GameObject;
    friend class Engine;
    void computeHooks() const;
    mutable unsigned hooks_ = 0;
    mutable bool hooksKnown_ = false;
    GameObject* object_ = nullptr;
    LifeToken life_ = std::make_shared<char>();
    bool enabled_ = true;
    bool awoken_ = false;
    bool portsProvided_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // onEnable delivered, onDisable owed
};

// Declares the component's type name for the registry and content files.
#define BRUNTHE_COMPONENT(Type)                              \
public:                                                      \
    static constexpr const char* kTypeName = #Type;         \
    const char* typeName() const override { return kTypeName; }

class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    void setLayer(int layer);

    // Activity.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    // Transform: position, z rotation in degrees, scale; local values are relative
    // to the parent, world values are composed through the parent chain.
    Vec2 localPosition() const { return localPos_; }
    void setLocalPosition(Vec2 p) { localPos_ = p; }
    float localRotation() const { return localRot_; }
    void setLocalRotation(float deg) { localRot_ = deg; }
    Vec2 localScale() const { return localScale_; }
    void setLocalScale(Vec2 s) { localScale_ = s; }
    Vec2 position() const;
    void setPosition(Vec2 world);
    float rotation() const;
    void setRotation(float worldDeg);
    Vec2 lossyScale() const;
    Vec2 transformPoint(Vec2 local) const;
    Vec2 inverseTransformPoint(Vec2 world) const;

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* root();
    void setParent(GameObject* parent, bool worldPositionStays = true);
    // Child path "GUIPlay/txtTitle" below this object (inactive children included).
    GameObject* find(std::string_view path) const;
    GameObject* childNamed(std::string_view name) const;
    bool isChildOf(const GameObject* ancestor) const;
    // Slash path from the root, for logs and events.
    std::string path() const;

    // Components.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        addComponent(std::move(c));
        return raw;
    }
    Component* addComponent(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T> T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }

    // Moves on whenever any object gains or loses a component, so that a cache
    // of what an object's components listen to knows when to look again.
    static std::uint64_t componentsVersion() { return componentsVersion_; }

    bool destroyed() const { return destroyed_; }
    bool live() const { return live_; }
    const LifeToken& lifeToken() const { return life_; }
    int sceneId() const { return sceneId_; }

private:
    friend class Engine;
    friend class Component;
    template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->collectInChildren<T>(out, includeInactive);
    }

    std::vector<std::unique_ptr<Component>> components_;
    std::vector<GameObject*> children_;
    GameObject* parent_ = nullptr;
    Vec2 localPos_;
    float localRot_ = 0;
    Vec2 localScale_{1, 1};
    int layer_ = 0;
    int sceneId_ = 0;
    bool activeSelf_ = true;
    bool live_ = false;       // handed to the engine: lifecycle calls are delivered
    bool inRoots_ = false;    // in the engine's list of roots
    bool destroyed_ = false;  // removal requested
    LifeToken life_ = std::make_shared<char>();
    inline static std::uint64_t componentsVersion_ = 0;
};

template <class T> T* Component::getComponent() const { return object_->getComponent<T>(); }
template <class T> T* Component::getComponentInParent() const { return object_->getComponentInParent<T>(); }
template <class T> T* Component::getComponentInChildren(bool inc) const {
    return object_->getComponentInChildren<T>(inc);
}

} // namespace brunthe
