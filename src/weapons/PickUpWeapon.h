#pragma once
// The weapon holder on a fighter's gripping part (a hand). A free weapon that
// touches the empty hand is taken up at once; the hand notices when the weapon
// is gone (joint broken, thrown away) and stays unable to take another for 2 s
// of real time. A dead fighter's hands take nothing and let their weapons go.
#include <string>

#include "Object.h"
#include "Ref.h"
#include "Seq.h"
#include "WeaponContact.h"

namespace brunthe {

class HealthScript;
class MovementScript;
class Rigidbody2D;
class StickWeaponScript;
class SwapColorOnHit;

class PickUpWeapon : public WeaponHolder {
    BRUNTHE_COMPONENT(PickUpWeapon)
public:
    Ref<PickUpWeapon> Instance;  // this component, handed to the weapon as its holder
    // picked (in WeaponHolder): holds a weapon, or lost one less than 2 s ago
    Ref<StickWeaponScript> stickWeapon;
    Ref<Rigidbody2D> rg2d;
    Ref<GameObject> pointWeapon;  // the grip point; set in the template
    std::string layerName;        // collision layer of the fighter's parts
    bool ofPlayer = false;
    Ref<MovementScript> movement;
    Ref<HealthScript> health;
    Ref<SwapColorOnHit> swapColor;
    bool isLeft = false;  // set in the template
    Ref<GameObject> triggerFixWeapon;
    bool delayOff = false;  // the loss check has started the release

    void fields(FieldVisitor& f) override;
    void start() override;
    void lateUpdate() override;
    void onCollisionEnter(const Collision2D& c) override;
    void onCollisionStay(const Collision2D& c) override;

    void _freeWeapon() override;
    void resetPickUp();

private:
    void takeUp(GameObject* other);
    Seq triggerSeq();
    Seq releaseSeq();
};

}  // namespace brunthe
