#pragma once
// A match scene from the content, loaded as the runner boots it: an in-memory
// store with the first-run values, the simulated phone side, the selection a
// level button makes. Tests press buttons by the methods they call, as a
// player would, and step real time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ADManager.h"
#include "Boot.h"
#include "EnemiesManager.h"
#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "HealthScript.h"
#include "Phone.h"
#include "PlayerMovement.h"
#include "SimulatedPhone.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TestWorld.h"
#include "Time.h"
#include "UiInspect.h"
#include "ZkManager.h"

namespace brunthe::test {

class MatchWorld {
public:
    MatchWorld() : phone(false) {
        Zk::resetServicesForNewRun();
        Store::open("");
        Phone::setTransport(&phone);
        w.engine->addSystem(&phone);
    }
    ~MatchWorld() {
        w.engine->removeSystem(&phone);
        Phone::setTransport(nullptr);
        Store::close();
    }

    // The first-run values are written by the boot; a test seeds the store after
    // `boot()` and before `load()` to stand for earlier play.
    // The player has seen the tutorial: the level opens on its mission panel.
    void boot(const std::string& scene) {
        scene_ = scene;
        bootScene(scene);
        Store::setInt(keys::NEVERSHOWAGAIN, 1);
    }
    void load() { ASSERT_TRUE(w.engine->loadSceneNow(scene_)); }
    void open(const std::string& scene) {
        boot(scene);
        load();
    }

    void frames(int n) { w.frames(n); }
    void seconds(double s) { w.seconds(s); }
    double now() const { return Time::unscaledTime(); }

    // The mission panel's start, then the countdown: the fight is running.
    void startFight() {
        frames(1);
        press("SkipMission");
        seconds(4.05);
    }

    // False (and a failure) when no active, interactable button calls it.
    bool press(const std::string& method, int nth = 0) {
        Button* b = findPressable(method, nth);
        EXPECT_NE(b, nullptr) << "no button calls " << method;
        if (!b) return false;
        b->click();
        return true;
    }
    bool canPress(const std::string& method) const { return findPressable(method) != nullptr; }

    HealthScript* player() const {
        PlayerMovement* p = PlayerMovement::Instance.get();
        return p ? p->gameObject()->getComponent<HealthScript>() : nullptr;
    }
    std::vector<HealthScript*> enemies() const {
        std::vector<HealthScript*> out;
        for (GameObject* e : w.engine->findAllWithTag("Enemy"))
            if (auto* h = e->getComponent<HealthScript>()) out.push_back(h);
        return out;
    }
    // The blow that takes the rest of a fighter's health, as the body parts report it.
    static void finish(HealthScript* h) { h->changeHealth(h->health - h->dame); }

    GUIManager& controller() const { return *GUIManager::Instance.get(); }
    GUIScreenSpace& hud() const { return *GUIScreenSpace::Instance.get(); }
    EnemiesManager& roster() const { return *EnemiesManager::Instance.get(); }
    GameObject* object(const std::string& path) const { return w.engine->find(path); }
    bool shown(const std::string& path) const { return w.engine->find(path) != nullptr; }

    std::vector<std::string> textsOf(const std::string& kind) const {
        std::vector<std::string> out;
        for (auto& e : events.of(kind)) out.push_back(e.value("text", ""));
        return out;
    }
    // The advert positions opened so far, in order.
    std::vector<std::string> adsOpened() const {
        std::vector<std::string> out;
        for (auto& e : events.of("phone"))
            if (e["method"] == "openAd") out.push_back(e["args"][0]);
        return out;
    }
    bool screenShown(const std::string& name) const {
        bool on = false;
        for (auto& e : events.of("screen"))
            if (e["name"] == name) on = e["visible"];
        return on;
    }

    TestWorld w;
    Zk::SimulatedPhone phone;
    EventRecorder events;

private:
    std::string scene_;
};

}  // namespace brunthe::test
