/*
 * Moves the joystick's root to the pointer in each frame the pointer is held; without JoystickMain
 * it does nothing.
 */
#include "SettingCanvasByTav.h"

#include "Input.h"
#include "Registry.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SettingCanvasByTav);

void SettingCanvasByTav::fields(FieldVisitor& f) { f("JoystickMain", JoystickMain); }

void SettingCanvasByTav::update() {
    if (Input::pointerHeld() && JoystickMain) JoystickMain->setScreenPosition(Input::pointerPosition());
}

}  // namespace brunthe
