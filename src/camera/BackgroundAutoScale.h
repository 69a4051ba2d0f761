#pragma once
// Stretches a background sprite to fill the main camera's view; with _update
// it refits at the end of every frame, so it follows the zoom.
#include "Object.h"
#include "Seq.h"

namespace brunthe {

class BackgroundAutoScale : public Component {
    BRUNTHE_COMPONENT(BackgroundAutoScale)
public:
    bool noneX = false;   // do not stretch horizontally
    bool noneY = false;   // do not stretch vertically
    bool _update = false;  // refit every frame
    Vec2 xWidth, yHeight;  // the scale vectors last applied

    void fields(FieldVisitor& f) override;
    void start() override;
    void onEnable() override;
    void autoScale();

private:
    Seq delayed();
    Seq everyFrame();
};

}  // namespace brunthe
