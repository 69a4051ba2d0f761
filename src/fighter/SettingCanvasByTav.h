#pragma once
// Keeps the joystick under the player's finger: while the primary pointer is
// held, the joystick's root element follows it; released, it stays where it was
// last touched.
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class RectTransform;

class SettingCanvasByTav : public Component {
    BRUNTHE_COMPONENT(SettingCanvasByTav)
public:
    Ref<RectTransform> JoystickMain;

    void fields(FieldVisitor& f) override;
    void update() override;
};

}  // namespace brunthe
