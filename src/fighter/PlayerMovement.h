#pragma once
// The human drivers: every frame they read their joystick axes and hand them to
// the fighter's locomotion. Each is also the scene-wide handle through which the
// match flow reaches that fighter's health. Player one reads "Horizontal" and
// "Vertical"; player two (PlayerNumberTwoMovement.h) "Horizontal2" and "Vertical2".
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class MovementScript;
class HealthScript;

// What both drivers share; each derived driver names its own axes and Instance.
class PlayerDriver : public Component {
public:
    Ref<MovementScript> movement;    // comes with the fighter template
    Ref<HealthScript> healthPlayer;  // found on the same object at start

    void fields(FieldVisitor& f) override;
    void update() override;

    int perHealthLeft();
    void resetDameHealth();
    void revivePlayer();

protected:
    void startDriver();
    virtual const char* axisH() const = 0;
    virtual const char* axisV() const = 0;
};

class PlayerMovement : public PlayerDriver {
    BRUNTHE_COMPONENT(PlayerMovement)
public:
    static inline Ref<PlayerMovement> Instance;
    void start() override;

protected:
    const char* axisH() const override { return "Horizontal"; }
    const char* axisV() const override { return "Vertical"; }
};

}  // namespace brunthe
