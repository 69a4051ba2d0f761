#pragma once
// The common base of the service components: one instance per run, created on
// first access on a scene object named after the class, kept across scene loads.
#include <memory>
#include <string>

#include "Engine.h"
#include "Log.h"
#include "Object.h"

namespace brunthe::Zk {

template <class T, class TBase>
class ServiceSingleton : public Component {
public:
    std::string mTag;                   // the class name without "Manager"
    std::unique_ptr<TBase> mInterface;  // the platform implementation
    static inline Ref<T> mInstance;
    static inline bool applicationIsQuitting = false;

    // The instance, created when none is registered; none once the application
    // quits or when no engine runs.
    static T* Instance();

    void onDestroy() override {
        Log::info("OnDestroy~~~~~~~");
        applicationIsQuitting = true;
        if (mInstance.get() == this) mInstance.reset();
    }

    // Forgets the instance and the quitting flag (a new run in the same process).
    static void resetForNewRun() {
        mInstance.reset();
        applicationIsQuitting = false;
    }

protected:
    // The component's own set-up, after the platform implementation exists.
    virtual void init() {}
    // The platform implementation, never none (the base when nothing else is set).
    TBase& platform() {
        if (!mInterface) mInterface = std::make_unique<TBase>();
        return *mInterface;
    }

private:
    void setUp(Engine& engine);
};

template <class T, class TBase>
T* ServiceSingleton<T, TBase>::Instance() {
    if (applicationIsQuitting) return nullptr;
    if (T* t = mInstance.get()) return t;
    Engine* engine = Engine::get();
    if (!engine) return nullptr;

    auto found = engine->findObjectsOfType<T>();
    if (!found.empty()) {
        mInstance = found.front();
        if (found.size() > 1) {
            Log::error("More than 1!");
            return mInstance.get();
        }
        // A component placed in a scene is set up here too, so no service runs
        // without its platform implementation.
        if (!found.front()->mInterface) found.front()->setUp(*engine);
        return mInstance.get();
    }

    Log::info(std::string("Instance Name: ") + T::kTypeName);
    GameObject* host = engine->find(T::kTypeName);
    if (!host) host = engine->createObject(T::kTypeName);
    T* t = host->addComponent<T>();
    mInstance = t;
    t->setUp(*engine);
    return t;
}

template <class T, class TBase>
void ServiceSingleton<T, TBase>::setUp(Engine& engine) {
    mTag = T::kTypeName;
    for (size_t at; (at = mTag.find("Manager")) != std::string::npos;) mTag.erase(at, 7);
    Log::info("AssemblyCreate platform=ANDROID");
    mInterface = T::CreatePlatform("Zk." + mTag + "Android");
    if (mInterface) mInterface->init();
    init();
    engine.dontDestroyOnLoad(gameObject());
}

}  // namespace brunthe::Zk
