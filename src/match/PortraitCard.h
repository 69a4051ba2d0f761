#pragma once
// The game is laid out sideways. While the window stands taller than wide a
// card over everything asks to turn the phone; a fight running under it is
// paused (the pause screen waits when the card goes), and the card goes as
// soon as the window is wider than tall again.
#include "Math.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class PortraitCard : public Component {
    BRUNTHE_COMPONENT(PortraitCard)
public:
    Ref<GameObject> card;  // the overlay, a child: this object stays active to watch the window

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

    static bool upright(Vec2 window) { return window.y > window.x; }
};

}  // namespace brunthe
