#include "ScreenShake.h"

#include <algorithm>
#include <cmath>

#include "AccessOptions.h"

namespace brunthe {

bool ScreenShake::kick(float force) {
    if (!(force > 0) || !AccessOptions::cameraShake()) return false;
    const float size = std::min(kMax, force * kPerForce);
    if (size < amplitude()) return false;
    start_ = size;
    age_ = 0;
    return true;
}

void ScreenShake::advance(float realSeconds) {
    if (realSeconds > 0) age_ = std::min(kDuration, age_ + realSeconds);
}

float ScreenShake::amplitude() const {
    if (age_ >= kDuration) return 0;
    const float left = 1 - age_ / kDuration;
    return start_ * left * left;
}

Vec2 ScreenShake::offset(float viewHeight) const {
    const float a = amplitude() * viewHeight;
    if (a <= 0) return {0, 0};
    // Two unrelated frequencies: the picture wobbles rather than slides. Derived
    // from the age alone, so the shake draws nothing from the game's random numbers.
    return {a * std::sin(age_ * 97.0f + 0.6f), a * std::cos(age_ * 71.0f)};
}

}  // namespace brunthe
