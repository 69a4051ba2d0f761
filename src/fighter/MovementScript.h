#pragma once
// Locomotion of one fighter. A driver (joystick or enemy AI) hands it a steering
// direction every frame; it turns the main body by the direction's angle, adds
// velocity along it with a ramp that restarts after every knock-back, and keeps
// the fighter's gravity pointing away from the arena's horizontal midline (y = 0).
// Knock-backs push the main body and lock steering until the fighter has been
// left alone for `timeLockControl` seconds of game time, or for at most
// `maxLockControl` seconds when it is set.
#include <cstdint>
#include <functional>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class Rigidbody2D;
class EnemyMovement;

class MovementScript : public Component {
    BRUNTHE_COMPONENT(MovementScript)
public:
    Ref<Rigidbody2D> rigi2d;      // the main body
    float moveSpeed = 7.0f;       // per-axis speed below which steering adds velocity
    float h = 0, v = 0;           // steering, as last given by setHV
    float angleTemp = 0;          // degrees
    float speedTemp = 0;          // the steering ramp
    std::vector<Ref<Rigidbody2D>> rigi2dAll;
    float gravity = 1.0f;
    bool isUp = false;
    float power = 600.0f;         // knock-back force of this fighter's body
    bool isAdded = false;         // knocked back: steering, turning and side check suspended
    bool blocked = false;         // request for the float sequence
    float timeLockControl = 0.6f; // quiet window (game seconds) that ends a lock
    // Longest lock (game seconds, counted in whole quiet windows) even while
    // pushes keep coming; 0: no limit.
    float maxLockControl = 0;
    float speedRo = 1.0f;
    Ref<EnemyMovement> enemyMovemet;
    bool inranger = false;
    float speedVelocity = 0;
    Ref<GameObject> arrow;        // the marker above the fighter before the fight
    bool addForceFixAI = false;
    int countAdd = 0;
    int countAddLate = 0;
    bool delayAddForce = false;
    bool delayBlock = false;

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

    void setHV(float hTemp, float vTemp);
    void add_force(Vec2 direction);
    void add_force_FixAI(Vec2 direction);
    void SetGravity(float value);
    void checkGravity();
    void revivePlayer();

    // Name of the marker sprite for a fighter tag in a scene; empty: no marker.
    static const char* markerSprite(const std::string& tag, const std::string& sceneName);
    // Registers the procedural marker sprites (idempotent).
    static void registerMarkerSprites();

private:
    Seq pushCooldown();
    Seq quietWindow();
    Seq fixAICooldown();
    Seq floatSequence();
    void createMarker();
    void turn(float degrees);

    // A rotation move takes effect at the next physics step; frames without a
    // step must not lose the turn they asked for.
    float pendingRotation_ = 0;
    std::uint64_t pendingStep_ = 0;
    bool hasPendingRotation_ = false;
};

}  // namespace brunthe
