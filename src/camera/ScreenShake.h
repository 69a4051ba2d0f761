#pragma once
// The camera's shake on a landed blow: a short wobble of the drawing whose size
// follows the blow's force and dies away over a quarter of a second of real
// time (hit slow motion does not stretch it). It only ever moves the picture:
// the owner hands offset() to the camera's drawShift, never to its position.
#include "Math.h"

namespace brunthe {

class ScreenShake {
public:
    static constexpr float kDuration = 0.25f;  // real seconds from a kick to stillness
    static constexpr float kPerForce = 0.005f;  // of the view's height per unit of force
    static constexpr float kMax = 0.02f;        // of the view's height, however hard the blow

    // A blow of `force` landed: the shake restarts at the larger of what is
    // left and this blow's size; true when it did. Nothing while the options
    // keep the camera still.
    bool kick(float force);
    void advance(float realSeconds);
    // The size now, as a part of the view's height (0 when still).
    float amplitude() const;
    // The shift of the drawing now, in world units, for a view `viewHeight` high.
    Vec2 offset(float viewHeight) const;
    bool still() const { return amplitude() <= 0; }

private:
    float start_ = 0;  // the size at the latest kick
    float age_ = kDuration;  // real seconds since it
};

}  // namespace brunthe
