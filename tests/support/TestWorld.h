#pragma once
// A fresh engine with reset clocks and input, stepped by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AutoPlay.h"
#include "BadLogic.h"
#include "CoinManager.h"
#include "Engine.h"
#include "Events.h"
#include "Input.h"
#include "InputTape.h"
#include "Joystick.h"
#include "Physics.h"
#include "RAMMode.h"
#include "Records.h"
#include "RunConfig.h"
#include "Sta.h"
#include "Time.h"
#include "Ui.h"

namespace brunthe::test {

// Everything a test can leave behind in the process: clocks, input, every
// registered record (Records.h), physics settings, flags. A test that changes
// one of these gets it back to defaults with its TestWorld, before and after.
inline void resetProcessState() {
    Time::reset();
    Input::reset();
    InputDevices::reset();
    Ui::reset();
    Random::seed(1);
    LocalDate::clearOverride();
    RunConfig::clear();
    Records::resetAll();
    Physics2D::resetSettings();
    AutoPlay::forgetToggle();
    Events::setListener({});
    Events::clearSummaries();
    InputTape::setActive(nullptr);
}

class TestWorld {
public:
    TestWorld() {
        resetProcessState();
        engine = std::make_unique<Engine>();
    }
    ~TestWorld() {
        engine.reset();
        resetProcessState();
    }
    // Runs n frames of dt seconds of real time each.
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine->frame(dt);
    }
    // Runs frames until `seconds` of real time have passed.
    void seconds(double s, double dt = 1.0 / 60.0) { frames(static_cast<int>(s / dt + 0.5), dt); }

    std::unique_ptr<Engine> engine;
};

// Records the events of a test.
class EventRecorder {
public:
    EventRecorder() {
        Events::setListener([this](const nlohmann::json& e) { events.push_back(e); });
    }
    ~EventRecorder() { Events::setListener({}); }
    std::vector<nlohmann::json> of(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (auto& e : events)
            if (e["ev"] == kind) out.push_back(e);
        return out;
    }
    std::vector<nlohmann::json> events;
};

}  // namespace brunthe::test
