#pragma once
// A match scene as MatchWorld boots it, with physics and drawing running
// headless, so fighters move and fall: fighters are found by tag and killed by
// the blow that takes the rest of their health, objects by scene path whether
// shown or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HealthScript.h"
#include "Input.h"
#include "MatchWorld.h"
#include "Systems.h"

namespace brunthe::test {

class LiveMatch : public MatchWorld {
public:
    LiveMatch() : systems(*w.engine, true) { Input::setScreenSize({1280, 720}); }

    Engine& engine() { return *w.engine; }
    // The scene booted and loaded; false when it did not load.
    bool load(const std::string& scene) {
        open(scene);
        return engine().sceneName() == scene;
    }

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
        finish(all.front()->getComponent<HealthScript>());
        frames(1);
        return true;
    }
    // The object at a scene path ("GUIManager/Canvas/GUIPlay"), shown or not.
    GameObject* objectAt(const std::string& path) {
        size_t slash = path.find('/');
        for (GameObject* r : engine().roots())
            if (r->name == path.substr(0, slash)) {
                if (slash == std::string::npos) return r;
                if (GameObject* o = r->find(path.substr(slash + 1))) return o;
            }
        return nullptr;
    }
    bool visible(const std::string& path) {
        GameObject* o = objectAt(path);
        return o && o->activeInHierarchy();
    }

    Systems systems;
};

}  // namespace brunthe::test
