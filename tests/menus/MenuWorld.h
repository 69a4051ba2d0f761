#pragma once
// The title scene (or a level) on a headless drawing system, a fresh store in a
// folder of its own, the simulated phone side and a fixed local date.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ADManager.h"
#include "Engine.h"
#include "GfxSystem.h"
#include "Phone.h"
#include "SimulatedPhone.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TempFolder.h"
#include "TestWorld.h"
#include "TitleFlow.h"
#include "Ui.h"
#include "ZkManager.h"

namespace brunthe::test {

struct KeyFeed : EngineSystem {
    Key pending = Key::Escape;
    bool has = false;
    void beginFrame() override {
        if (has) Input::setKey(pending, true);
        has = false;
    }
};

class MenuWorld : public ::testing::Test {
protected:
    MenuWorld() : phone(false) {
        Zk::resetServicesForNewRun();
        Phone::setTransport(&phone);
        world.engine->addSystem(&phone);
        gfx = std::make_unique<GfxSystem>(GfxOptions{.headless = true, .width = 1280, .height = 720});
        world.engine->addSystem(gfx.get());
        world.engine->addSystem(&keys);
        LocalDate::setOverride({2025, 3, 14});
    }
    ~MenuWorld() override {
        world.engine->removeSystem(&keys);
        world.engine->removeSystem(gfx.get());
        world.engine->removeSystem(&phone);
        world.engine.reset();  // the scene goes before the services and the store
        Phone::setTransport(nullptr);
        Zk::resetServicesForNewRun();
        Store::close();
    }

    // Loads a scene now and runs its first frame.
    void load(const std::string& scene) {
        ASSERT_TRUE(world.engine->loadSceneNow(scene)) << scene;
        world.frames(1);
    }
    // The title scene with the opening fade over and the daily panel answered.
    void loadTitleSettled() {
        load("Title");
        world.seconds(1.1);
        if (GameObject* d = at("Canvas/Daily/winDaily")) d->setActive(false);
    }
    GameObject* at(const std::string& path) const {
        GameObject* o = nullptr;
        for (GameObject* r : world.engine->roots()) {
            size_t slash = path.find('/');
            std::string first = path.substr(0, slash);
            if (r->name != first) continue;
            o = slash == std::string::npos ? r : r->find(path.substr(slash + 1));
            if (o) break;
        }
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    bool shown(const std::string& path) const {
        GameObject* o = at(path);
        return o && o->activeInHierarchy();
    }
    // A press and release through the pointer path, then one frame.
    bool click(const std::string& path) {
        GameObject* o = at(path);
        bool ok = o && Ui::click(o);
        world.frames(1);
        return ok;
    }
    // A key press as a device gives it: down at the start of one frame.
    void key(Key k) {
        keys.pending = k;
        keys.has = true;
        world.frames(1);
        Input::setKey(k, false);
    }
    StartManager& title() { return *StartManager::Instance.get(); }

    TestWorld world;
    TempStore store{perTest("menus")};  // made after the world, gone before it
    Zk::SimulatedPhone phone;
    std::unique_ptr<GfxSystem> gfx;
    KeyFeed keys;
    EventRecorder events;
};

}  // namespace brunthe::test
