#pragma once
// The Sandbox's own little match flow: when its fight is over (every enemy
// dead, or the player dead) it waits 3 s of real time and loads the Sandbox
// again, so a person can play on. Later match scenes have a real controller;
// this belongs to the Sandbox only.
#include <vector>

#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class HealthScript;

class SandboxDirector : public Component {
    BRUNTHE_COMPONENT(SandboxDirector)
public:
    float restartDelay = 3.0f;  // seconds of real time
    // The fighters' markers show who is who for this long, as a match's
    // countdown would, then the fight counts as running (real seconds).
    float markerTime = 2.0f;

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

    bool ended() const { return ended_; }
    // "win", "lose" or empty while the fight goes on.
    const char* result() const { return result_; }

private:
    Seq restart();
    Seq opening();
    void collect();
    bool collected_ = false;
    Ref<HealthScript> player_;
    std::vector<Ref<HealthScript>> enemies_;
    bool ended_ = false;
    const char* result_ = "";
};

}  // namespace brunthe
