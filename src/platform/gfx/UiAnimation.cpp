// Panel animations and alpha tweens: UI that changes over time by itself.

#include <algorithm>
#include <cmath>

#include "Ui.h"
#include "Registry.h"
#include "Sprites.h"
#include "Time.h"

namespace brunthe {

// Drives two components whose look depends on elapsed time. PanelAnimator counts t_ from play() up
// to duration, and alpha, scale and offset work out the current pose from it on demand, for the UI
// layout to combine into its nodes. AlphaTween instead moves factor_ between 0 and 1, blends it
// into value_ and writes that to a SpriteRenderer on the same object, while the layout reads
// value(). Both choose scaled or unscaled time by a flag.
BRUNTHE_REGISTER_COMPONENT(PanelAnimator);
BRUNTHE_REGISTER_COMPONENT(AlphaTween);

namespace {

constexpr const char* kEffects[] = {"PopIn", "Fade", "PopFade", "SlideUp", "Punch", "None"};
constexpr const char* kStyles[] = {"Once", "Loop", "PingPong"};

// Runs from 0 to 1 but passes the end on the way: it peaks near 1.1 at t = 0.58, so PopIn swells
// to about 1.07 before settling at 1.
float easeOutBack(float t) {
    const float c1 = 1.70158f, c3 = c1 + 1;
    float u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}

}  // namespace

// ---------------------------------------------------------------- PanelAnimator

void PanelAnimator::fields(FieldVisitor& f) {
    f.field("effect", effect, kEffects);
    f.field("duration", duration);
    f.field("playOnEnable", playOnEnable);
    f.field("useRealTime", useRealTime);
}

void PanelAnimator::onEnable() {
    if (playOnEnable) play();
}

void PanelAnimator::setTrigger(const std::string&) { play(); }

void PanelAnimator::play() {
    t_ = 0;
    playing_ = effect != Effect::None;
}

void PanelAnimator::update() {
    if (!playing_) return;
    t_ += useRealTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (t_ >= duration) {
        t_ = duration;
        playing_ = false;
    }
}

// A duration of zero or less counts as finished, which avoids the division and gives the end pose.
float PanelAnimator::normalizedTime() const { return duration > 0 ? std::clamp(t_ / duration, 0.0f, 1.0f) : 1; }

float PanelAnimator::alpha() const {
    float k = normalizedTime();
    switch (effect) {
        case Effect::Fade:
        case Effect::PopFade:
        case Effect::SlideUp: return k;
        case Effect::PopIn: return std::min(1.0f, k * 3);
        default: return 1;
    }
}

Vec2 PanelAnimator::scale() const {
    float k = normalizedTime();
    float s = 1;
    switch (effect) {
        case Effect::PopIn: s = 0.3f + 0.7f * easeOutBack(k); break;
        case Effect::PopFade: s = 0.8f + 0.2f * easeOutBack(k); break;
        // The sine vanishes at both ends, so the panel starts and ends at normal size; at k = 0.5
        // the scale is 1 + 0.35 * 1 * 0.5 = 1.175.
        case Effect::Punch: s = 1 + 0.35f * std::sin(k * 3.14159265f) * (1 - k); break;
        default: break;
    }
    return {s, s};
}

Vec2 PanelAnimator::offset() const {
    if (effect != Effect::SlideUp) return {};
    float k = normalizedTime();
    // Quick at first, then slowing: k = 0.5 gives e = 0.75, so 20 of the 80 units are left.
    float e = 1 - (1 - k) * (1 - k);
    return {0, -80 * (1 - e)};
}

// ---------------------------------------------------------------- AlphaTween

void AlphaTween::fields(FieldVisitor& f) {
    f.field("from", from);
    f.field("to", to);
    f.field("duration", duration);
    f.field("delay", delay);
    f.field("style", style, kStyles);
    f.field("ignoreTimeScale", ignoreTimeScale);
    f.list("onFinished", onFinishedCalls);
}

void AlphaTween::onEnable() {
    // playForward and playReverse set began_ before enabling, so this block does not throw away
    // the factor they continue from.
    if (!began_) {
        began_ = true;
        delayLeft_ = delay;
        factor_ = forward_ ? 0 : 1;
        value_ = from + (to - from) * factor_;
        apply();
    }
}

void AlphaTween::resetToBeginning() {
    factor_ = forward_ ? 0 : 1;
    delayLeft_ = delay;
    began_ = true;
    value_ = from + (to - from) * factor_;
    apply();
}

void AlphaTween::playForward() {
    forward_ = true;
    began_ = true;
    setEnabled(true);
}

void AlphaTween::playReverse() {
    forward_ = false;
    began_ = true;
    setEnabled(true);
}

void AlphaTween::sample(float k) {
    factor_ = std::clamp(k, 0.0f, 1.0f);
    value_ = from + (to - from) * factor_;
    apply();
}

void AlphaTween::apply() {
    // from and to may lie outside 0 to 1, so the colour gets a clamped copy and value_ keeps the
    // raw blend.
    if (auto* sr = getComponent<SpriteRenderer>()) sr->color.a = std::clamp(value_, 0.0f, 1.0f);
}

void AlphaTween::update() {
    float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // Time left over after the delay goes into the tween: 0.1 s of delay and a 0.25 s frame
        // leave a 0.15 s step.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    float step = duration > 0 ? dt / duration : 1;
    float k = factor_ + (forward_ ? step : -step);
    bool finished = false;
    switch (style) {
        case Style::Once:
            if (k >= 1 || k <= 0) {
                k = std::clamp(k, 0.0f, 1.0f);
                finished = true;
            }
            break;
        case Style::Loop:
            // Keeps the overshoot so the loop's pace stays even: 1.25 becomes 0.25 going forward,
            // and -0.25 becomes 0.75 in reverse.
            if (forward_ && k > 1) k -= std::floor(k);
            if (!forward_ && k < 0) k += 1 + std::floor(-k);
            break;
        case Style::PingPong:
            if (k > 1) {
                k = 2 - k;
                forward_ = false;
            } else if (k < 0) {
                k = -k;
                forward_ = true;
            }
            break;
    }
    sample(k);
    if (finished) {
        // Disable before the callbacks, so that one calling playReverse leaves the tween enabled.
        // The copied list lets a handler change onFinished during the loop.
        setEnabled(false);
        auto h = onFinished;
        for (auto& f : h)
            if (f) f();
        UiCall::invokeAll(onFinishedCalls);
    }
}

}  // namespace brunthe
