/*
 * Fades a full-screen image by its alpha. loadIn or loadOut sets the starting alpha, the direction
 * and the duration, and update then moves the alpha along. Starting one direction cancels the
 * other.
 */
#include "FadeScript.h"

#include <algorithm>

#include "Registry.h"
#include "Time.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(FadeScript);

void FadeScript::fields(FieldVisitor& f) {
    f("img", img);
    f("blockClick", blockClick);
    f("colorNormal", colorNormal);
}

void FadeScript::awake() {
    colorTemp = colorNormal;
    if (blockClick) blockClick->setActive(true);
}

void FadeScript::setAlpha(int value) {
    // Levels outside 0 to 255 are clamped before being scaled to 0 to 1, so 300 gives full
    // opacity.
    colorTemp.a = static_cast<float>(std::clamp(value, 0, 255)) / 255.0f;
    if (img) img->color = colorTemp;
}

void FadeScript::loadIn(float duration) {
    isLoadIn = true;
    isLoadOut = false;
    setAlpha(255);
    timeMax = duration;
    if (blockClick) blockClick->setActive(true);
    timer = 0;
}

void FadeScript::loadOut(float duration) {
    isLoadOut = true;
    isLoadIn = false;
    setAlpha(0);
    timeMax = duration;
    if (blockClick) blockClick->setActive(true);
    timerII = 0;
}

void FadeScript::offblock() {
    if (blockClick) blockClick->setActive(false);
}

void FadeScript::update() {
    // Unscaled time keeps the fade moving while the match is frozen at time scale 0.
    const float dt = Time::unscaledDeltaTime();
    if (isLoadIn) {
        timer += dt;
        if (timer < timeMax) {
            // Halfway through a 0.5 s fade this gives 127. A duration of 0 fails the test above,
            // so the division is never reached with it.
            setAlpha(static_cast<int>((timeMax - timer) / timeMax * 255.0f));
        } else {
            isLoadIn = false;
            timer = 0;
            offblock();
        }
    } else if (isLoadOut) {
        timerII += dt;
        if (timerII < timeMax) {
            setAlpha(static_cast<int>(timerII / timeMax * 255.0f));
        } else {
            // Unlike the fade in, this end leaves blockClick on, so clicks stay blocked until the
            // scene changes.
            isLoadOut = false;
            timerII = 0;
        }
    }
}

}  // namespace brunthe
