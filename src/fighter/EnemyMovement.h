#pragma once
// The computer fighter's driver: chases the "Player"-tagged fighter while out
// of range, backs away in range (in boxing matches: starts a direction switch),
// and after any knock-back runs a short retreat and sidestep followed by a
// lock-out. It only steers the locomotion through setHV; blows come out of the
// ragdoll's motion.
#include <string>

#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class MovementScript;
class HealthScript;
class Rigidbody2D;

class EnemyMovement : public Component {
    BRUNTHE_COMPONENT(EnemyMovement)
public:
    Ref<MovementScript> movement;      // set in the content, never by code
    Ref<GameObject> transPlayer;       // the chased point
    Ref<Rigidbody2D> rigi2d;
    Ref<HealthScript> targetMovement;  // the player's health; only `deathed` is read
    float rangeAttack = 2.5f;
    float distance = 0;
    Vec2 direction;
    Ref<GameObject> pointCenter;       // own "CenterPoint"
    bool inRanger = true;              // true at first: the first frame acts as in range
    bool switchDirec = false;
    bool moveBackward = false;
    bool move90 = false;
    bool modeBoxer = false;
    bool callStart = false;
    bool blockSwitch = false;

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

    // Initialisation; spawners call it right after creating an enemy. Runs once.
    void init();
    void switchDirection();

    // The state shown in events and the summary: "chase", "back off", "retreat",
    // "sidestep", "locked out" (or "idle" before the first frame).
    const std::string& aiState() const { return state_; }

private:
    Seq delay_swithDirection();
    void setState(const char* s);
    std::string state_ = "idle";
};

}  // namespace brunthe
