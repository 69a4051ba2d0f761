#pragma once
// The colour-blind-safe side palette, reduced flashing and the camera's shake. All are read from
// the store where the drawing happens, so a change applies at the next paint.
#include "Math.h"

namespace brunthe {

class AccessOptions {
public:
    static bool colorSafe();        // stored "OPT_COLORSAFE" is 1
    static bool reducedFlashing();  // stored "OPT_LESSFLASH" is 1
    // The camera shakes on blows: neither reduced flashing nor "OPT_NOSHAKE" is on.
    static bool cameraShake();

    // Blue for the player's side, orange for the enemy's: a pair that stays
    // apart in protanopia, deuteranopia and tritanopia.
    static constexpr Color kPlayerSide{0.0f, 114 / 255.0f, 178 / 255.0f, 1};
    static constexpr Color kEnemySide{230 / 255.0f, 159 / 255.0f, 0.0f, 1};

    // A part's normal colour as drawn: its side's palette colour when the palette is on.
    static Color sideColor(bool playerSide, Color normal);
    // The first flash colour of a hit: darker side colour with the palette, and
    // only part of the way from the normal colour when flashing is reduced.
    static Color hitColor(bool playerSide, Color normal, Color hit);
};

}  // namespace brunthe
