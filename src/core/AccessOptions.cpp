/*
 * Derives drawing colours from the stored option flags, which are read again on each call;
 * hitColor() builds on sideColor().
 */
#include "AccessOptions.h"

#include "StoredKeys.h"

namespace brunthe {

bool AccessOptions::colorSafe() { return flagOn(keys::OPT_COLORSAFE); }
bool AccessOptions::reducedFlashing() { return flagOn(keys::OPT_LESSFLASH); }
bool AccessOptions::cameraShake() { return !reducedFlashing() && !flagOn(keys::OPT_NOSHAKE); }

Color AccessOptions::sideColor(bool playerSide, Color normal) {
    if (!colorSafe()) return normal;
    Color c = playerSide ? kPlayerSide : kEnemySide;
    c.a = normal.a;
    return c;
}

Color AccessOptions::hitColor(bool playerSide, Color normal, Color hit) {
    Color base = sideColor(playerSide, normal);
    Color h = hit;
    if (colorSafe()) h = {base.r * 0.45f, base.g * 0.45f, base.b * 0.45f, hit.a};
    if (!reducedFlashing()) return h;
    const float k = 0.35f;
    // Goes 35% of the way to the flash colour: a channel heading from 1 to 0 stops at 0.65. Alpha
    // is the hit's, unscaled.
    return {base.r + (h.r - base.r) * k, base.g + (h.g - base.g) * k, base.b + (h.b - base.b) * k, h.a};
}

}  // namespace brunthe
