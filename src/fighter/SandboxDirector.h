#pragma once
// The Sandbox's own little match flow: when its fight is over (every enemy
// dead, or the player dead, or nobody hurt for `drawAfter` seconds: a draw) it
// waits 3 s of real time and loads the Sandbox again, so a person can play on.
// Later match scenes have a real controller; this belongs to the Sandbox only.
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
    // A fight in which nobody is hurt for this long (real seconds) ends as a draw:
    // two ragdolls locked together can trade clashes and blocks for ever.
    float drawAfter = 30.0f;

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

    bool ended() const { return ended_; }
    // "win", "lose", "draw" or empty while the fight goes on.
    const char* result() const { return result_; }

private:
    Seq restart();
    Seq opening();
    void collect();
    // Any damage or death since the last frame.
    bool progressed();
    bool collected_ = false;
    std::vector<int> seenDame_;  // the player's, then each enemy's
    double lastProgress_ = 0;
    Ref<HealthScript> player_;
    std::vector<Ref<HealthScript>> enemies_;
    bool ended_ = false;
    const char* result_ = "";
};

}  // namespace brunthe
