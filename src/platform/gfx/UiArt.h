#pragma once
// The interface pictures every scene shares, drawn in code with the built-in
// sprites: "button" and "panel" (sliced, white so a scene tints them),
// "button_round", "icon_pause", the gold "star" and its hollow "star_empty",
// the "coin", the joystick's "joy_base" and "joy_knob", and the boosters'
// "icon_heart" (full health), "icon_bolt" (double strength) and "icon_target"
// (every enemy down). The coloured ones are drawn in their own colours and
// want a white tint.
#include <string>
#include <vector>

namespace brunthe {

class UiArt {
public:
    static void paintAll();
    static std::vector<std::string> names();
};

}  // namespace brunthe
