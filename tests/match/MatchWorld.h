#pragma once
// A match scene from the content, headless, with an in-memory store: loaded by
// name, stepped in real time, its fighters killed by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine.h"
#include "HealthScript.h"
#include "Input.h"
#include "Store.h"
#include "Systems.h"
#include "TestWorld.h"

namespace brunthe::test {

class MatchWorld {
public:
    MatchWorld() {
        Store::open("");
        Input::setScreenSize({1280, 720});
    }
    ~MatchWorld() { Store::close(); }

    Engine& engine() { return *w.engine; }
    bool load(const std::string& scene) { return engine().loadSceneNow(scene); }
    void frames(int n) { w.frames(n); }
    void seconds(double s) { w.seconds(s); }

    // The living fighters tagged `tag`, in scene order.
    std::vector<GameObject*> living(const std::string& tag) {
        std::vector<GameObject*> out;
        for (GameObject* o : engine().findAllWithTag(tag))
            if (auto* h = o->getComponent<HealthScript>(); h && !h->deathed) out.push_back(o);
        return out;
    }
    // Kills the first living fighter tagged `tag`; false when there is none.
    bool kill(const std::string& tag) {
        auto all = living(tag);
        if (all.empty()) return false;
        all.front()->getComponent<HealthScript>()->death();
        frames(1);
        return true;
    }
    // The object at a scene path ("GUIManager/Canvas/GUIPlay"), shown or not.
    GameObject* object(const std::string& path) {
        size_t slash = path.find('/');
        for (GameObject* r : engine().roots())
            if (r->name == path.substr(0, slash)) {
                if (slash == std::string::npos) return r;
                if (GameObject* o = r->find(path.substr(slash + 1))) return o;
            }
        return nullptr;
    }
    bool visible(const std::string& path) {
        GameObject* o = object(path);
        return o && o->activeInHierarchy();
    }

    TestWorld w;
    Systems systems{*w.engine, true};
};

}  // namespace brunthe::test
