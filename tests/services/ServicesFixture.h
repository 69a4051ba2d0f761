/*
 * Gives each test a fresh engine whose phone side is simulated, and collects what the services do.
 * Phone calls and results show up as recorded events, callback runs as deliveries, and log
 * messages as lines with their level in front. Services, audio pause, transport and log sink are
 * shared by the whole process, so the constructor sets them up anew for each test.
 */
#pragma once
// A fresh engine with the simulated phone side installed, and the services reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ADManager.h"
#include "Audio.h"
#include "Log.h"
#include "Phone.h"
#include "SimulatedPhone.h"
#include "TestWorld.h"
#include "ZkManager.h"

namespace brunthe::test {

// Every callback run, in order.
struct Delivery {
    std::string who;
    Zk::ADResult result;
    bool hasParam;
    // Is -1 when no param came. A param may hold a negative ecpm too, so hasParam is the one to
    // ask.
    int ecpm;
};

class ServicesTest : public ::testing::Test {
protected:
    explicit ServicesTest(bool overlays = false) : phone(overlays) {
        Zk::resetServicesForNewRun();
        AudioListener::setPaused(false);
        Phone::setTransport(&phone);
        world.engine->addSystem(&phone);
        previousSink = Log::setSink([this](LogLevel level, const std::string& msg) {
            logs.push_back(std::string(Log::levelName(level)) + ": " + msg);
        });
    }
    ~ServicesTest() override {
        // The installed sink captures this fixture, so it must be replaced before the fixture is
        // gone.
        Log::setSink(previousSink);
        world.engine->removeSystem(&phone);
        AudioListener::setPaused(false);
    }

    Zk::ADManager& ad() {
        Zk::ADManager* a = Zk::ADManager::Instance();
        EXPECT_NE(a, nullptr);
        return *a;
    }
    Zk::ADCallback record(const std::string& who) {
        return [this, who](Zk::ADResult r, const Zk::ADParam* p) {
            deliveries.push_back({who, r, p != nullptr, p ? p->GetEcpm() : -1});
        };
    }
    // The method names sent to the phone side so far.
    std::vector<std::string> phoneCalls() const {
        std::vector<std::string> out;
        for (auto& e : events.of("phone")) out.push_back(e["method"]);
        return out;
    }
    bool logged(const std::string& part) const {
        for (auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    TestWorld world;
    Zk::SimulatedPhone phone;
    EventRecorder events;
    std::vector<Delivery> deliveries;
    std::vector<std::string> logs;
    Log::Sink previousSink;
};

}  // namespace brunthe::test
