/*
 * Claims the second player's Instance and runs the shared driver start-up.
 */
#include "PlayerNumberTwoMovement.h"

#include "Registry.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(PlayerNumberTwoMovement);

void PlayerNumberTwoMovement::start() {
    Instance = this;
    startDriver();
}

}  // namespace brunthe
