/*
 * Puts the match state and tuning values back to the same numbers the header's initialisers give.
 */
#include "BadLogic.h"

namespace brunthe {

void BadLogic::resetDefaults() {
    win = false;
    lose = false;
    pause = false;
    ranger = 0.8f;
    rangerMoveScript = 6.0f;
    boosterStengh = false;
    useHealth = false;
    powerOfStick = 2000.0f;
    isVibration = false;
    speedVelocity = 0.0f;
}

}  // namespace brunthe
