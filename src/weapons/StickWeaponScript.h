#pragma once
// A hand weapon: a free rigid body in the arena that a hand takes up by
// touching it. While held it is welded to the hand by a breakable joint, lives
// on its side's weapon layer (so it never meets its own holder), springs away
// from another held weapon it clashes with, pushes its holder off the ground
// when it digs in, and keeps a short block window after every hit it lands.
// A hard blow breaks the joint; the weapon is then thrown out of the hand.
// Damage is decided by the body parts' hit rules, which call back in here.
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"
#include "WeaponContact.h"

namespace brunthe {

class FixedJoint2D;
class MovementScript;
class PickUpWeapon;
class Rigidbody2D;
class SpriteRenderer;
class SwapColorOnHit;

class StickWeaponScript : public HeldWeapon {
    BRUNTHE_COMPONENT(StickWeaponScript)
public:
    Color colorNormal;
    Color colorBlock;
    std::vector<Ref<SpriteRenderer>> sprs;
    static constexpr float kReadableLength = 1.5f;  // world units: a weapon reads at 720p
    void drawReadable();
    Ref<FixedJoint2D> fixedJoint2D;
    Ref<Rigidbody2D> rg2d;
    float power = 0;
    Ref<MovementScript> movement;
    int wp_maskOfPlayer = -1;
    int wp_maskOfEnemy = -1;
    int MaskLimit = -1;
    float frequencyFj = 16;
    float breakForce = 3000;
    std::string layerOfBoss;  // the holder's body layer; empty while free
    Ref<PickUpWeapon> pickUp;
    Ref<SwapColorOnHit> swapColorOnHit;
    bool attacked = false;  // strike cool-down
    bool isDagger = false;
    bool isBaton = false;
    bool isNunchake = false;
    Ref<StickWeaponScript> stickParent;  // second piece of a nunchaku: its handle
    bool isNunchakeChil = false;
    Ref<StickWeaponScript> stickChil;  // nunchaku handle: its second piece
    Ref<GameObject> transAxe;          // the "AxeCollider" hazard child of axes and saws
    int countBlockDame = 0;
    int countBlockDameLate = 0;
    bool contactPlatform = false;  // ground-contact cool-down
    bool contactWeapon = false;    // weapon-clash cool-down

    void fields(FieldVisitor& f) override;
    void awake() override;
    void update() override;
    void onCollisionEnter(const Collision2D& c) override;
    void onCollisionStay(const Collision2D& c) override;

    void SetupStick(Rigidbody2D* rg2dHand, Vec2 pos, const std::string& layerName, bool stateOfP,
                    MovementScript* movementTemp, PickUpWeapon* pickUpTemp, SwapColorOnHit* swapTemp, bool isLeft);
    void resetStick();
    // The drop with its reason for the event log: "joint", "death" or "release".
    void dropFor(const char* cause);
    void attack_Stick(Vec2 direction, Vec2 pos);
    void addFoce_(Vec2 direction) override;
    void addFoce_Pistol(Vec2 direction);
    void addFoce_Pistol_01(Vec2 direction);
    void resetBlockDame() override;
    void fixNunchakeChil() { used = false; }
    void resetContactPlatform();
    void resetContactWeapon();

    // The kind text of the weapon's TypeAttack ("STICK", "AXE", ...).
    std::string kindName() const;

private:
    void push(Vec2 direction, float k, float handRatio, bool holder);
    void clash(const Collision2D& c);
    Seq attackedSeq();
    Seq contactPlatformSeq();
    Seq contactWeaponSeq();
    Seq blockSeq();
};

}  // namespace brunthe
