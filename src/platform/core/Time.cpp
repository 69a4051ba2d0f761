/*
 * Keeps the clock values, one random generator and an optional date override as process-wide
 * state. A change of time scale resizes the physics step and the time still owed to it together.
 * Clocks and generator can each be captured and put back, so a run can resume from a known moment
 * with the same draws to come. Every random draw advances the same generator, so the order of
 * calls decides what each caller gets.
 */
#include "Time.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <random>
#include <sstream>

namespace brunthe {

float Time::timeScale = 1.0f;
float Time::fixedDeltaTime = Time::baseFixedDeltaTime;
float Time::maximumDeltaTime = 0.1f;
float Time::deltaTime_ = 0, Time::unscaledDeltaTime_ = 0;
double Time::time_ = 0, Time::unscaledTime_ = 0, Time::fixedAccumulator_ = 0;
double Time::timeCarry_ = 0, Time::unscaledCarry_ = 0;
std::int64_t Time::frameCount_ = 0;
bool Time::inFixedStep_ = false;

void Time::setTimeScale(float scale) {
    // Written as a negated test so that NaN, which fails every comparison, also lands in the
    // freeze branch.
    if (!(scale > 0) || !std::isfinite(scale)) {
        timeScale = 0;
        if (!(fixedDeltaTime > 0) || !std::isfinite(fixedDeltaTime)) fixedDeltaTime = baseFixedDeltaTime;
        return;
    }
    timeScale = scale;
    // At scale 0.05 the step goes from 0.02 to 0.001, and 0.01 s owed, half a step, becomes
    // 0.0005.
    const float step = scale * baseFixedDeltaTime;
    // The game time the physics still owes is kept as a share of a step: when
    // the step shrinks twentyfold as slow motion begins, what was left of a long
    // step does not come due at once as twenty short ones.
    if (fixedDeltaTime > 0 && std::isfinite(fixedDeltaTime)) fixedAccumulator_ *= step / fixedDeltaTime;
    fixedDeltaTime = step;
}

void Time::reset() {
    timeScale = 1.0f;
    fixedDeltaTime = baseFixedDeltaTime;
    maximumDeltaTime = 0.1f;
    deltaTime_ = unscaledDeltaTime_ = 0;
    time_ = unscaledTime_ = fixedAccumulator_ = 0;
    timeCarry_ = unscaledCarry_ = 0;
    frameCount_ = 0;
    inFixedStep_ = false;
}

Time::State Time::save() {
    // Filled by position, so the order must match the fields of State.
    return {timeScale,  fixedDeltaTime,    maximumDeltaTime, deltaTime_, unscaledDeltaTime_, time_, unscaledTime_,
            fixedAccumulator_, timeCarry_, unscaledCarry_, frameCount_};
}

void Time::restore(const State& s) {
    timeScale = s.timeScale;
    fixedDeltaTime = s.fixedDeltaTime;
    maximumDeltaTime = s.maximumDeltaTime;
    deltaTime_ = s.deltaTime;
    unscaledDeltaTime_ = s.unscaledDeltaTime;
    time_ = s.time;
    unscaledTime_ = s.unscaledTime;
    fixedAccumulator_ = s.fixedAccumulator;
    timeCarry_ = s.timeCarry;
    unscaledCarry_ = s.unscaledCarry;
    frameCount_ = s.frameCount;
}

namespace {
std::mt19937_64& rng() {
    static std::mt19937_64 r(12345);
    return r;
}
std::optional<LocalDate>& dateOverride() {
    static std::optional<LocalDate> d;
    return d;
}
}  // namespace

void Random::seed(std::uint64_t s) { rng().seed(s); }

// Own mapping from raw bits, so a seed gives the same numbers with any standard library.
std::string Random::state() {
    std::ostringstream out;
    out << rng();
    return out.str();
}

void Random::setState(const std::string& state) {
    std::istringstream in(state);
    // Parsed into a temporary, so text that fails to parse leaves the current generator untouched.
    std::mt19937_64 r;
    if (in >> r) rng() = r;
}

// The top 24 bits fit a float exactly; dividing by 2^24 - 1 makes 1.0 reachable.
float Random::value() { return static_cast<float>(rng()() >> 40) / static_cast<float>((1u << 24) - 1); }

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

int Random::range(int lo, int hi) {
    // An empty range returns lo without consuming a draw.
    if (hi <= lo) return lo;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // For range(3, 7) the span is 4, so a raw 10 gives 3 + 2 = 5.
    return lo + static_cast<int>(rng()() % span);
}

LocalDate LocalDate::today() {
    if (dateOverride()) return *dateOverride();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}
void LocalDate::setOverride(LocalDate d) { dateOverride() = d; }
void LocalDate::clearOverride() { dateOverride().reset(); }

}  // namespace brunthe
