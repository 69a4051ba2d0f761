/*
 * Feeds a human player's two axes to the fighter's locomotion every frame and passes health
 * requests on to its HealthScript. A driver without a health script ignores those requests and
 * reports 0 health left.
 */
#include "PlayerMovement.h"

#include "HealthScript.h"
#include "Input.h"
#include "MovementScript.h"
#include "Registry.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(PlayerMovement);

void PlayerDriver::fields(FieldVisitor& f) { f("movement", movement); }

void PlayerDriver::startDriver() {
    healthPlayer = getComponent<HealthScript>();
    // A movement that came with the template wins; the lookup only fills an empty reference.
    if (!movement) movement = getComponent<MovementScript>();
}

void PlayerDriver::update() {
    float h = Input::getAxis(axisH());
    float v = Input::getAxis(axisV());
    if (movement) movement->setHV(h, v);
}

int PlayerDriver::perHealthLeft() { return healthPlayer ? healthPlayer->perHealthLeft() : 0; }

void PlayerDriver::resetDameHealth() {
    if (healthPlayer) healthPlayer->resetDame();
}

void PlayerDriver::revivePlayer() {
    if (healthPlayer) healthPlayer->RevivePlayer();
}

void PlayerMovement::start() {
    Instance = this;
    startDriver();
}

}  // namespace brunthe
