#pragma once
// Offers on a small scene built in the test: a store of its own, the simulated
// phone side (results 2 s of real time after a video opens) and the four audio
// sources a video silences.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ADManager.h"
#include "Audio.h"
#include "Offers.h"
#include "Phone.h"
#include "SimulatedPhone.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TempFolder.h"
#include "TestWorld.h"
#include "Ui.h"
#include "ZkManager.h"

namespace brunthe::test {

using Setting = Zk::SimulatedPhone::AdSetting;

class OfferWorld : public ::testing::Test {
protected:
    OfferWorld() : phone(false) {
        Zk::resetServicesForNewRun();
        AudioListener::setPaused(false);
        Phone::setTransport(&phone);
        world.engine->addSystem(&phone);
        for (const char* n : OfferAudio::kNames) {
            auto* s = world.engine->createObject(n)->addComponent<AudioSource>();
            s->volume = 0.5f;
        }
    }
    ~OfferWorld() override {
        world.engine->removeSystem(&phone);
        world.engine.reset();
        Phone::setTransport(nullptr);
        Zk::resetServicesForNewRun();
        AudioListener::setPaused(false);
        Store::close();
    }
    GameObject* make(const std::string& name, GameObject* parent = nullptr) {
        return world.engine->createObject(name, parent);
    }
    float volume(int i) { return world.engine->find(OfferAudio::kNames[i])->getComponent<AudioSource>()->volume; }
    // A video's result comes 2 s of real time after it opened.
    void untilResult() { world.seconds(2.2); }

    TestWorld world;
    TempStore store{perTest("offers")};
    EventRecorder events;
    Zk::SimulatedPhone phone;
};

}  // namespace brunthe::test
