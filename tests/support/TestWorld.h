#pragma once
// A fresh engine with reset clocks and input, stepped by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "Events.h"
#include "Input.h"
#include "RunConfig.h"
#include "Time.h"

namespace brunthe::test {

class TestWorld {
public:
    TestWorld() {
        Time::reset();
        Input::reset();
        Random::seed(1);
        engine = std::make_unique<Engine>();
    }
    ~TestWorld() {
        engine.reset();
        Events::setListener({});
        Events::clearSummaries();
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
