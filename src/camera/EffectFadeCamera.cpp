/*
 * Flies a camera to a chosen point and returns it to From. PlayEffect only stores the target and
 * raises playEffect; update does the moving until arrival clears the flag.
 */
#include "EffectFadeCamera.h"

#include "Camera.h"
#include "Registry.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(EffectFadeCamera);
BRUNTHE_UI_ACTION_INT(EffectFadeCamera, PlayEffect);

void EffectFadeCamera::fields(FieldVisitor& f) {
    f("camMain", camMain);
    f("From", From);
    f.list("To", To);
    f("duration", duration);
}

void EffectFadeCamera::start() {
    if (!camMain) camMain = Camera::main();
}

void EffectFadeCamera::PlayEffect(int index) {
    if (index < 0 || index >= static_cast<int>(To.size())) return;  // outside input never crashes
    playEffect = true;
    // A request during a flight redirects it from wherever the camera is now.
    target = To[static_cast<size_t>(index)].position;
}

void EffectFadeCamera::update() {
    if (!playEffect || !camMain) return;
    GameObject* cam = camMain->gameObject();
    Vec2 p = cam->position();
    Vec2 d = target - p;
    float len = d.length();
    // A per-frame step, not scaled by frame time.
    cam->setPosition(len <= duration ? target : p + d * (duration / len));
    // Tested after the step, so the jump back happens in the same update as the arrival.
    if ((cam->position() - target).length() <= 0.1f) {
        playEffect = false;
        cam->setPosition(From);
    }
}

}  // namespace brunthe
