#pragma once
// A body part: its role (a target part that can be hurt, or an attacking part
// that hurts the other side), its set-up, the collision rules that turn a
// contact into damage and pushes, the guard windows, the part's own
// knock-backs, the hit flash and the lunges of attacking parts.
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"
#include "WeaponContact.h"

namespace brunthe {

class MovementScript;
class HealthScript;
class SetupScript;
class Rigidbody2D;
class FixedJoint2D;
class SpriteRenderer;

class SwapColorOnHit : public Component {
    BRUNTHE_COMPONENT(SwapColorOnHit)
public:
    Ref<Rigidbody2D> rg2d;
    Ref<MovementScript> movement;
    std::vector<Ref<SpriteRenderer>> spr;
    Color colorHit, colorHitA, colorNormal;
    Ref<SetupScript> setup;
    float timedelay = 0;
    std::string nameTag;        // template: tag of a target part; then its display word
    std::string nameTagAttack;  // template: tag suffix of an attacking part
    std::string tagHit;         // the other side's attack tag
    bool isHit = false;         // target part
    float power = 0;
    bool isPlayer = false;
    bool shield = false;        // hurt in this frame
    bool isHead = false;
    Ref<HealthScript> healthScript;
    bool blockdame = false;     // damage-block window: every collision is ignored
    Ref<GameObject> goTrigger;  // template: switched off at death
    std::string tagName;        // side name
    bool isBody = false;
    bool isLeg = false;         // template
    bool isHand = false;
    Ref<SwapColorOnHit> LegLess;  // template: the lower piece of a leg
    Vec2 directionLate;           // template: death-push direction of a leg
    float ratioAddForceHit = 0;
    float ratioAddForceDame = 0;
    Ref<HeldWeapon> stickWeapon;
    Ref<WeaponHolder> pickUp;
    bool death = false;
    std::string tagTriggerCheckAttack;
    Ref<GameObject> trans_pointAT;  // "PointForce" of an attacking part
    bool autoAttack = false;
    float ratioAttack = 100.0f;
    bool isColorLocal = false;  // template
    Color ColorLocal;           // template
    int orderLayerNormal = 1;
    bool modeBoxer_Fix = false;  // template: no part in the attack, head and body rules
    bool modeBoxer = false;
    bool isVibration = false;
    bool callStart = false;
    bool bolbox = false;
    Ref<FixedJoint2D> fixedJoint2D;
    Ref<GameObject> boxBoxCollider;  // the fix collider made for the part
    bool fixWeapon = false;
    Vec2 limit;                      // (min, max) degrees of a lower leg's hinge
    std::string nameboxBoxColl;
    bool delayAddForce = false;      // knock-back cool-down
    Ref<SwapColorOnHit> tempSwap;
    bool blockdame_death = false;
    bool attacked = false;           // lunge cool-down
    float ratioPowerAttack = 0;
    bool blockAddforceFixLeg = false;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;
    void onCollisionEnter(const Collision2D& c) override;
    void onTriggerEnter(Collider2D* other) override;
    void onTriggerStay(Collider2D* other) override;

    // Hit rules and damage.
    void offCalls() { callStart = false; }
    void changeHealth(int value);
    void changeHealthNotSlow(int value);
    void BlockDame_();
    void BlockDame_Death();
    void revivePlayer();
    void waitEndFrame(Vec2 pos, std::string nameHit, std::string useSkill);
    void delayShield();

    // Pushes, flash, lunge.
    void add_force(Vec2 direction, float ratio);
    void add_forceFix_Leg(Vec2 direction, float ratio);
    void add_froce_fixStay(Vec2 direction, float ratio);
    void add_froceOnDeath();
    void addForce_Attack(Vec2 direction);
    void changeColorOnHit();
    void Destroythisgo(float time);

private:
    void runRules(const Collision2D& c);
    // One function per collision rule, tried in this order; true when the rule
    // took the contact and no later one is tried.
    struct Contact;
    void ruleDamageBlock(const Contact& k);
    bool ruleHazard(const Contact& k);
    bool ruleHeldWeapon(const Contact& k);
    bool ruleAttackClash(const Contact& k);
    bool ruleBlowReceived(const Contact& k);
    bool ruleHeadClash(const Contact& k);
    bool ruleBodyContact(const Contact& k);
    void ruleSameSide(const Contact& k);
    void lungeTrigger(Collider2D* other);
    void hurt(int d, const std::string& kind);
    void emitHit(int rule, GameObject* other, const std::string& kind);
    void emitDamage(int amount);
    void addFixCollider(const std::string& resource);
    void ignoreSiblingBox(const std::string& sibling);
    void addLegContact();
    void hingeToUpperLeg(const std::string& upperName, Vec2 limits);
    void collectSprites();
    // Colour (and drawing order) of every sprite of the part except those tagged "BLOCKCOLOR".
    void paint(Color c, int order);
    void paintColor(Color c);
    // "player" or "enemy", fixed at creation: a part let go at death no longer
    // shows its fighter in its path.
    const char* side_ = "enemy";

    std::string blowKind_;  // the kind of the blow being judged, for the damage event
    float impactSpeed_ = 0;  // how fast the parts of the contact being judged met
    // The feel of a landed blow: a camera shake for every one, and a rumble for
    // a hard blow the player deals (a blow taken rumbles already).
    void feelBlow(int amount);

    Seq shieldSeq();
    Seq blockDameSeq();
    Seq textSeq(Vec2 pos, std::string text, std::string shown);
    Seq delayAddForceSeq();
    Seq attackedSeq();
    Seq fixLegSeq();
    Seq flashSeq();
};

}  // namespace brunthe
