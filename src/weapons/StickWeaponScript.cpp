/*
 * Carries a weapon through lying free, being held and being dropped, and turns contacts into
 * pushes. SetupStick hangs it under the hand, enables the fixed joint and moves it to its side's
 * weapon layer; dropFor takes it off again, whether the hand asked or update found the joint gone.
 * Strikes and contacts are limited by flags that timed sequences clear. In a two-piece weapon the
 * handle owns the joint and the parenting, and the second piece copies its used state.
 */
#include "StickWeaponScript.h"

#include <algorithm>

#include "BadLogic.h"
#include "Content.h"
#include "Engine.h"
#include "Events.h"
#include "MovementScript.h"
#include "Physics.h"
#include "PickUpWeapon.h"
#include "Registry.h"
#include "Sprites.h"
#include "SwapColorOnHit.h"
#include "Tags.h"
#include "TypeAttack.h"
#include "WeaponAssets.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(StickWeaponScript);

namespace {
constexpr float kFrequency = 16.0f;
constexpr float kBreakForce = 3000.0f;
constexpr float kCooldown = 1.0f;      // strike, ground contact and clash, seconds of real time
constexpr float kBlockWindow = 0.25f;  // seconds of real time without a further hit
}  // namespace

void StickWeaponScript::fields(FieldVisitor& f) {
    f("colorNormal", colorNormal);
    f("colorBlock", colorBlock);
    f("isDagger", isDagger);
    f("isBaton", isBaton);
    f("isNunchake", isNunchake);
    f("stickParent", stickParent);
    f("isNunchakeChil", isNunchakeChil);
    f("stickChil", stickChil);
}

std::string StickWeaponScript::kindName() const {
    auto* t = getComponent<TypeAttack>();
    return t ? t->name() : std::string();
}

// ---------------------------------------------------------------- creation

// Weapons are drawn at least kReadableLength long (their longest side), at most
// 1.8 times as made, grown about the grip: the picture only, the colliders keep
// their size. A nunchaku's second piece grows about its own end.
void StickWeaponScript::drawReadable() {
    GameObject* go = gameObject();
    std::vector<SpriteRenderer*> mine;
    // The box starts as a point at the object's own position, so the measured length reaches to
    // the grip even if no picture covers it.
    Bounds box{go->position(), go->position()};
    for (auto* s : go->getComponentsInChildren<SpriteRenderer>(true)) {
        GameObject* owner = s->gameObject();
        while (owner && owner != go && !owner->getComponent<StickWeaponScript>()) owner = owner->parent();
        // The walk upwards stops at the nearest weapon script, so pictures of a nested second
        // piece are left to that piece's own call.
        if (owner != go) continue;
        mine.push_back(s);
        // Already added to the list above, so a flash is scaled with the weapon though it is not
        // measured.
        if (s->gameObject()->tag == tags::kBlockColor) continue;  // a muzzle flash is not the weapon
        Bounds b = s->bounds();
        box.min = {std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y)};
        box.max = {std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y)};
    }
    const float longest = std::max(box.size().x, box.size().y);
    // A weapon half as long as kReadableLength would need 2 and gets 1.8; one that is longer gives
    // less than 1 and stays as made. A zero length skips the division.
    const float k = longest > 0 ? std::clamp(kReadableLength / longest, 1.0f, 1.8f) : 1.0f;
    for (auto* s : mine) {
        s->drawScale = k;
        s->drawAnchor = go;
    }
}

void StickWeaponScript::awake() {
    WeaponAssets::registerAll();
    GameObject* go = gameObject();
    frequencyFj = kFrequency;
    breakForce = kBreakForce;
    power = BadLogic::powerOfStick;

    rg2d = getComponent<Rigidbody2D>();
    fixedJoint2D = getComponent<FixedJoint2D>();
    if (!isNunchakeChil && fixedJoint2D) {
        fixedJoint2D->setFrequency(frequencyFj);
        fixedJoint2D->setBreakForce(breakForce);
        // Off until a hand is there to connect to.
        fixedJoint2D->setEnabled(false);
    }
    used = false;

    sprs.clear();
    for (auto* s : go->getComponentsInChildren<SpriteRenderer>(true)) {
        bool block = s->gameObject()->tag == tags::kBlockColor;
        s->color = block ? colorBlock : colorNormal;
        // Block-tagged pictures get a different order from the rest, so the two do not compete for
        // the same place.
        s->sortingOrder = block ? -1 : -2;
        sprs.emplace_back(s);
    }
    drawReadable();
    ofPlayer = false;
    blockdame = false;

    // A negative number means the layer does not exist; the code that uses these tests for it
    // first.
    wp_maskOfEnemy = Content::layerByName("WeaponEnemy");
    wp_maskOfPlayer = Content::layerByName("WeaponPlayer");
    MaskLimit = Content::layerByName("LIMIT");

    if (rg2d) {
        rg2d->setInertia(0.1f);
        rg2d->setContinuousCollision(true);
    }
    transAxe = go->childNamed("AxeCollider");
    // The hazard tag is worn only while the weapon is held: SetupStick puts it on and dropFor
    // takes it off.
    if (transAxe) transAxe->tag = tags::kUntagged;
}

// ---------------------------------------------------------------- take-up

void StickWeaponScript::SetupStick(Rigidbody2D* rg2dHand, Vec2 pos, const std::string& layerName, bool stateOfP,
                                   MovementScript* movementTemp, PickUpWeapon* pickUpTemp, SwapColorOnHit* swapTemp,
                                   bool isLeft) {
    // The second piece gets the same holder and layers, but skips the parenting and the joint
    // below, which belong to the handle.
    if (isNunchake && stickChil)
        stickChil->SetupStick(rg2dHand, pos, layerName, stateOfP, movementTemp, pickUpTemp, swapTemp, isLeft);
    swapColorOnHit = swapTemp;
    ofPlayer = stateOfP;
    pickUp = pickUpTemp;
    movement = movementTemp;

    GameObject* go = gameObject();
    if (!isNunchakeChil && rg2dHand) {
        go->setPosition(pos);
        // Parenting comes before the rotation and scale, which are relative to the hand.
        go->setParent(rg2dHand->gameObject(), true);
        if (isDagger) {
            // The dagger and baton poses depend on the hand or kind; any other weapon gets the
            // same quarter turn in both hands.
            go->setLocalRotation(isLeft ? 0.0f : 180.0f);
        } else if (isBaton) {
            go->setLocalRotation(180.0f);
            go->setLocalScale(isLeft ? Vec2{-1, -1} : Vec2{-1, 1});
        } else {
            go->setLocalRotation(-90.0f);
        }
        if (fixedJoint2D) {
            // Enabled only after the weapon has its final pose in the hand.
            fixedJoint2D->setEnabled(true);
            fixedJoint2D->setConnectedBody(rg2dHand);
        }
    }
    used = true;
    // Kept so that dropFor can switch the same layer pair back on.
    layerOfBoss = layerName;

    // Layer-pair switches are world-wide: they hold for every weapon on that layer.
    int weaponLayer = ofPlayer ? wp_maskOfPlayer : wp_maskOfEnemy;
    if (weaponLayer >= 0) {
        go->setLayer(weaponLayer);
        int body = Content::layerByName(layerName);
        // Stops a held weapon from colliding with the body layer of the fighter who holds it.
        if (body >= 0) Physics2D::ignoreLayerCollision(body, weaponLayer, true);
        if (MaskLimit >= 0) Physics2D::ignoreLayerCollision(weaponLayer, MaskLimit, true);
    }
    if (transAxe) {
        transAxe->tag = tags::kSpikes;
        int hazard = Content::layerByName(stateOfP ? "SAWofPLAYER" : "AXEofE");
        if (hazard >= 0) transAxe->setLayer(hazard);
    }
}

// ---------------------------------------------------------------- every frame

void StickWeaponScript::update() {
    // The physics removes a weld whose pull passed its break force: the blow
    // knocked the weapon out of the hand. A fresh weld waits, disabled, for the next take-up.
    if (!isNunchakeChil && !fixedJoint2D) {
        // Must exist before dropFor runs, which disables it and gives it its frequency and break
        // force. The next update then finds a joint and does not drop again.
        fixedJoint2D = gameObject()->addComponent<FixedJoint2D>();
        dropFor("joint");
    }
    // Copied each frame, so the second piece cannot stay held after its handle is free.
    if (isNunchakeChil && stickParent) used = stickParent->used;
}

// ---------------------------------------------------------------- drop

void StickWeaponScript::resetStick() { dropFor("release"); }

void StickWeaponScript::dropFor(const char* cause) {
    GameObject* go = gameObject();
    // Read before the flag is cleared: dropping a weapon that nobody holds sends no event.
    const bool wasHeld = used;
    PickUpWeapon* hand = pickUp.get();
    if (hand) {
        Vec2 d = go->position() - hand->gameObject()->position();
        // Pushes the weapon away from the hand. It has to come before swapColorOnHit is cleared
        // below, or the hand would get no share of the push.
        addFoce_(d);
    }
    if (!isNunchakeChil) {
        used = false;
        if (fixedJoint2D) {
            fixedJoint2D->setEnabled(false);
            fixedJoint2D->setConnectedBody(nullptr);
            fixedJoint2D->setFrequency(frequencyFj);
            fixedJoint2D->setBreakForce(breakForce);
        }
        // Starts the hand's wait, so it cannot take the weapon straight back.
        if (hand) hand->resetPickUp();
    }
    // An empty name means there is no take-up to undo. It is cleared at the end, so a second drop
    // leaves the layer pairs alone.
    if (!layerOfBoss.empty()) {
        int weaponLayer = ofPlayer ? wp_maskOfPlayer : wp_maskOfEnemy;
        int body = Content::layerByName(layerOfBoss);
        if (weaponLayer >= 0) {
            if (body >= 0) Physics2D::ignoreLayerCollision(body, weaponLayer, false);
            if (MaskLimit >= 0) Physics2D::ignoreLayerCollision(weaponLayer, MaskLimit, false);
        }
    }
    if (!isNunchakeChil) {
        go->setLayer(0);
        go->setParent(nullptr, true);
        swapColorOnHit = nullptr;
    }
    // Frees the second piece at once instead of at its next update.
    if (isNunchake && stickChil) stickChil->used = false;
    pickUp = nullptr;
    if (transAxe) {
        int axe = Content::layerByName("Axe");
        if (axe >= 0) transAxe->setLayer(axe);
        transAxe->tag = tags::kUntagged;
    }
    layerOfBoss.clear();
    // Second pieces stay silent, so a two-piece weapon reports one drop.
    if (wasHeld && !isNunchakeChil)
        Events::emit("drop", {{"weapon", go->name}, {"kind", kindName()}, {"cause", cause}});
}

// ---------------------------------------------------------------- pushes

void StickWeaponScript::attack_Stick(Vec2 direction, Vec2 pos) {
    attacked = true;
    // Normalized, so the distance between the points does not change the strength. Acting at the
    // contact point, the force can also spin the weapon.
    if (rg2d) rg2d->addForceAtPosition(direction.normalized() * power, pos);
    startSequence(attackedSeq());
}

Seq StickWeaponScript::attackedSeq() {
    co_await WaitRealtime{kCooldown};
    attacked = false;
}

// k scales the weapon's push, handRatio the hand's share, and holder decides whether the fighter
// is moved too. Only the weapon's direction is normalized here; the hand and the fighter receive
// the vector as given. The forward swing of a gun, for example, uses 0.7 of power on the weapon
// and 0.4 for the hand, and leaves the fighter out.
void StickWeaponScript::push(Vec2 direction, float k, float handRatio, bool holder) {
    if (rg2d) rg2d->addForce(direction.normalized() * power * k);
    if (swapColorOnHit) swapColorOnHit->add_force(direction, handRatio);
    if (holder && movement) movement->add_force(direction);
}

void StickWeaponScript::addFoce_(Vec2 direction) { push(direction, 1.0f, 1.0f, true); }
void StickWeaponScript::addFoce_Pistol(Vec2 direction) { push(direction, 0.7f, 0.4f, false); }
void StickWeaponScript::addFoce_Pistol_01(Vec2 direction) { push(direction, 0.7f, 0.2f, false); }

// ---------------------------------------------------------------- contacts

void StickWeaponScript::onCollisionEnter(const Collision2D& c) {
    if (!used || !c.gameObject) return;
    if (c.gameObject->tag == tags::kPlatform) {
        // One push per cooldown, and none shortly after a strike. The contact list is tested
        // because front() on an empty one is undefined.
        if (!contactPlatform && !attacked && !c.contacts.empty()) {
            Vec2 p = c.contacts.front().point;
            if (movement) movement->add_force_FixAI(gameObject()->position() - p);
            resetContactPlatform();
        }
        return;
    }
    clash(c);
}

void StickWeaponScript::onCollisionStay(const Collision2D& c) {
    // Lets weapons that stay pressed together clash again once the cooldown is over; ground
    // contact is not repeated this way.
    if (used) clash(c);
}

void StickWeaponScript::clash(const Collision2D& c) {
    // attacked is tested as well as contactWeapon, so a strike started elsewhere also holds off a
    // clash for its cooldown.
    if (!c.gameObject || c.gameObject->tag != tags::kWeaponStick || contactWeapon || attacked || c.contacts.empty()) return;
    Vec2 p = c.contacts.front().point;
    // Pushes only this weapon, away from the contact point.
    attack_Stick(gameObject()->position() - p, p);
    resetContactWeapon();
}

void StickWeaponScript::resetContactPlatform() {
    contactPlatform = true;
    startSequence(contactPlatformSeq());
}

Seq StickWeaponScript::contactPlatformSeq() {
    co_await WaitRealtime{kCooldown};
    contactPlatform = false;
}

void StickWeaponScript::resetContactWeapon() {
    contactWeapon = true;
    startSequence(contactWeaponSeq());
}

Seq StickWeaponScript::contactWeaponSeq() {
    co_await WaitRealtime{kCooldown};
    contactWeapon = false;
}

// ---------------------------------------------------------------- block window

void StickWeaponScript::resetBlockDame() {
    // Counted even while the window is open; the running sequence notices the change and stays on.
    ++countBlockDame;
    if (blockdame) return;
    // Starts level with the count, so a single hit closes after one window.
    countBlockDameLate = countBlockDame;
    blockdame = true;
    startSequence(blockSeq());
}

// Stays open until a whole window passes without a further hit report.
Seq StickWeaponScript::blockSeq() {
    for (;;) {
        co_await WaitRealtime{kBlockWindow};
        // Hits at 0 and 0.1 seconds: at 0.25 the counts are 1 and 2, so the loop goes on; at 0.5
        // both are 2 and the block ends. The end therefore comes between one and two windows after
        // the last hit, give or take a frame.
        if (countBlockDameLate == countBlockDame) {
            blockdame = false;
            countBlockDame = 0;
            countBlockDameLate = 0;
            co_return;
        }
        countBlockDameLate = countBlockDame;
    }
}

}  // namespace brunthe
