#pragma once
// The game's clocks. Game time advances by the real frame time (clamped, so a
// stall does not explode the simulation) times the time scale; real time is
// never scaled. At time scale 0 game time stands still and no physics step runs.
#include <cstdint>
#include <string>

namespace brunthe {

class Time {
public:
    // Length of one physics step at time scale 1 (50 steps per real second).
    static constexpr float baseFixedDeltaTime = 0.02f;

    // The one way game code changes the match's time: sets the time scale and the
    // physics step together (step = scale x baseFixedDeltaTime), so slow motion
    // keeps 50 steps per real second; what the physics still owes stays the same
    // share of a step, so a changed step brings no burst. A scale of 0 (or
    // below, or not a number) freezes game time: no step runs and the step keeps
    // its last usable length.
    static void setTimeScale(float scale);

    static float timeScale;       // the global time scale (read it; write it through setTimeScale)
    static float fixedDeltaTime;  // length of one physics step in game seconds
    static float maximumDeltaTime;  // clamp of one frame's real time

    static float deltaTime() { return deltaTime_; }                  // game seconds of this frame
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }  // real seconds of this frame
    static double time() { return time_; }                           // game seconds since start
    static double unscaledTime() { return unscaledTime_; }           // real seconds since start
    static std::int64_t frameCount() { return frameCount_; }
    static bool inFixedStep() { return inFixedStep_; }

    static void reset();

    // Every clock at once, to go back to a moment of the run (a replay of a
    // match starts where the match started).
    struct State {
        float timeScale, fixedDeltaTime, maximumDeltaTime, deltaTime, unscaledDeltaTime;
        double time, unscaledTime, fixedAccumulator, timeCarry, unscaledCarry;
        std::int64_t frameCount;
        bool operator==(const State&) const = default;
    };
    static State save();
    static void restore(const State& s);

private:
    friend class Engine;
    static float deltaTime_, unscaledDeltaTime_;
    static double time_, unscaledTime_, fixedAccumulator_;
    // Compensated sums, so 120 frames of 1/60 s read 2 s, not 1.9999999999999978.
    static double timeCarry_, unscaledCarry_;
    static void advance(double& clock, double& carry, double dt) {
        double y = dt - carry;
        double t = clock + y;
        carry = (t - clock) - y;
        clock = t;
    }
    static std::int64_t frameCount_;
    static bool inFixedStep_;
};

// One seedable source for the whole game.
class Random {
public:
    static void seed(std::uint64_t s);
    static float range(float minInclusive, float maxInclusive);
    static int range(int minInclusive, int maxExclusive);
    static float value();  // 0..1 inclusive
    // The generator's whole state as text, and back.
    static std::string state();
    static void setState(const std::string& state);
};

// The local calendar date; tests and the runner's --date override it.
struct LocalDate {
    int year = 2026, month = 1, day = 1;
    static LocalDate today();
    static void setOverride(LocalDate d);
    static void clearOverride();
};

} // namespace brunthe
