/*
 * Turns the vector from the fighter's own centre to the chased point into a stick command each
 * frame, then measures the range on which the next frame's choice rests. A direction switch
 * overrides that choice through flags that a timed sequence sets and update reads. The points come
 * from init, which must run before update can steer.
 */
#include "EnemyMovement.h"

#include <cmath>

#include "Engine.h"
#include "Events.h"
#include "FighterPorts.h"
#include "HealthScript.h"
#include "MovementScript.h"
#include "Physics.h"
#include "Registry.h"
#include "Tags.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(EnemyMovement);

void EnemyMovement::fields(FieldVisitor& f) {
    f("movement", movement);
    f("rangeAttack", rangeAttack);
}

void EnemyMovement::start() { init(); }

void EnemyMovement::init() {
    if (!callStart) {
        GameObject* go = gameObject();
        Engine& engine = Engine::current();
        pointCenter = go->find("CenterPoint");
        GameObject* player = engine.findWithTag(tags::kPlayer);
        targetMovement = player ? player->getComponent<HealthScript>() : nullptr;
        rigi2d = go->getComponent<Rigidbody2D>();
        modeBoxer = modeBoxerNow();
        player = engine.findWithTag(tags::kPlayer);
        // In boxing the player object itself is chased, otherwise its "FollowPoint". If no player
        // is found, distance keeps its default 0, which counts as in range.
        if (player) transPlayer = modeBoxer ? player : player->find("FollowPoint");
    }
    callStart = true;
}

void EnemyMovement::update() {
    // The scene is expected to hold a player and an own centre point; without
    // them no command is given, as the frame cannot be measured.
    if (!pointCenter) return;
    bool playerDead = targetMovement && targetMovement->deathed;
    if (!playerDead && transPlayer) {
        direction = (transPlayer->position() - pointCenter->position()).normalized();
        if (switchDirec) {
            if (moveBackward) direction = direction * -1.0f;
            if (move90) {
                // Flips the smaller component and keeps the larger: (0.8, 0.6) becomes (0.8,
                // -0.6).
                if (std::fabs(direction.x) >= std::fabs(direction.y))
                    direction.y = -direction.y;
                else
                    direction.x = -direction.x;
            }
            if (movement) movement->setHV(direction.x, direction.y);
        } else if (!inRanger) {
            if (movement) movement->setHV(direction.x, direction.y);
        } else if (!modeBoxer) {
            if (movement) movement->setHV(-direction.x, -direction.y);
        } else {
            // Sends no stick command in this frame. During the lock-out the call returns at once,
            // so a boxer in range gets none until the lock-out ends.
            switchDirection();
        }
    }
    if (transPlayer) distance = Vec2::distance(pointCenter->position(), transPlayer->position());
    // Kept so that the reported state matches the command just given, which used the old value.
    bool wasInRange = inRanger;
    inRanger = distance <= rangeAttack;
    if (modeBoxer && movement) movement->inranger = inRanger;

    if (switchDirec)
        setState(moveBackward ? "retreat" : "sidestep");
    else if (blockSwitch)
        setState("locked out");
    else if (!playerDead)
        setState(wasInRange ? "back off" : "chase");
}

void EnemyMovement::switchDirection() {
    if (blockSwitch || switchDirec) return;
    switchDirec = true;
    startSequence(delay_swithDirection());
}

// Timeline from the start, in real time: retreat until 0.5 s, sidestep until 1.5 s, then normal
// steering with new switches refused until 5.5 s.
Seq EnemyMovement::delay_swithDirection() {
    blockSwitch = true;
    moveBackward = true;
    move90 = false;
    co_await WaitRealtime{0.5f};
    moveBackward = false;
    move90 = true;
    co_await WaitRealtime{1.0f};
    moveBackward = false;
    move90 = false;
    switchDirec = false;
    co_await WaitRealtime{4.0f};
    blockSwitch = false;
}

void EnemyMovement::setState(const char* s) {
    if (state_ == s) return;
    state_ = s;
    if (Events::enabled()) Events::emit("ai", {{"fighter", gameObject()->path()}, {"state", state_}});
}

}  // namespace brunthe
