/*
 * Moves a hand from empty to holding, then through a wait back to empty. Contacts lead to takeUp,
 * which gives the weapon this hand's body and its fighter's references and sets picked. The hand
 * learns of a loss from the weapon's drop or from its own check in lateUpdate, and both lead to
 * releaseSeq, which clears picked after the wait.
 */
#include "PickUpWeapon.h"

#include "Engine.h"
#include "Events.h"
#include "HealthScript.h"
#include "MovementScript.h"
#include "Physics.h"
#include "Registry.h"
#include "SetupScript.h"
#include "StickWeaponScript.h"
#include "SwapColorOnHit.h"
#include "Tags.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(PickUpWeapon);

namespace {
constexpr float kTriggerTime = 0.5f;  // seconds of real time the grip trigger stays on
constexpr float kReleaseTime = 2.0f;  // seconds of real time before the hand takes again
}  // namespace

void PickUpWeapon::fields(FieldVisitor& f) {
    f("pointWeapon", pointWeapon);
    f("isLeft", isLeft);
}

void PickUpWeapon::start() {
    Instance = this;
    rg2d = getComponent<Rigidbody2D>();
    picked = false;
    if (auto* setup = getComponentInParent<SetupScript>()) {
        layerName = setup->fix_nameOfLayer;
        ofPlayer = setup->nameLayer_body == "Player";
    }
    movement = getComponentInParent<MovementScript>();
    health = getComponentInParent<HealthScript>();
    swapColor = getComponent<SwapColorOnHit>();

    GameObject* hand = gameObject();
    Vec2 at = pointWeapon ? pointWeapon->position() : hand->position();
    if (Engine* e = Engine::get()) {
        // Made once as a child of the hand and kept inactive; each take-up only switches it on for
        // a short time.
        if (GameObject* t = e->instantiate("TriggerFixWeapon", at, hand->rotation(), hand)) {
            t->tag = hand->tag;
            t->setActive(false);
            triggerFixWeapon = t;
        }
    }
}

void PickUpWeapon::onCollisionEnter(const Collision2D& c) { takeUp(c.gameObject); }
// Needed besides the enter event: a weapon that was already touching when the hand became free
// again is taken here.
void PickUpWeapon::onCollisionStay(const Collision2D& c) { takeUp(c.gameObject); }

void PickUpWeapon::takeUp(GameObject* other) {
    if ((health && health->deathed) || picked) return;
    if (!other || other->tag != tags::kWeaponStick) return;
    StickWeaponScript* w = other->getComponent<StickWeaponScript>();
    if (!w || w->used) return;
    // A nunchaku is taken by its handle, whichever piece the hand touched.
    if (w->isNunchakeChil) {
        w = w->stickParent.get();
        // The handle has its own used flag, so it is tested again after the switch from the second
        // piece.
        if (!w || w->used) return;
    }
    stickWeapon = w;
    Vec2 grip = pointWeapon ? pointWeapon->position() : gameObject()->position();
    GameObject* fighter = movement ? movement->gameObject() : gameObject()->root();
    Events::emit("pickup", {{"fighter", fighter->path()},
                            {"side", ofPlayer ? "player" : "enemy"},
                            {"hand", isLeft ? "left" : "right"},
                            {"weapon", w->gameObject()->name},
                            {"kind", w->kindName()}});
    // The pickup event has gone out by now, so it precedes whatever the set-up causes.
    w->SetupStick(rg2d.get(), grip, layerName, ofPlayer, movement.get(), Instance.get(), swapColor.get(), isLeft);
    picked = true;
    if (triggerFixWeapon) {
        triggerFixWeapon->setActive(true);
        startSequence(triggerSeq());
    }
}

Seq PickUpWeapon::triggerSeq() {
    co_await WaitRealtime{kTriggerTime};
    if (triggerFixWeapon) triggerFixWeapon->setActive(false);
}

// After all updates, so a weapon dropped during this frame's updates is seen now.
void PickUpWeapon::lateUpdate() {
    // delayOff keeps this check from starting another release on each frame of the wait.
    if (!picked || delayOff) return;
    StickWeaponScript* w = stickWeapon.get();
    // Being a child of the hand is the test for holding; a weapon that no longer exists also
    // counts as lost.
    if (w && w->gameObject()->parent() == gameObject()) return;
    startSequence(releaseSeq());
    delayOff = true;
}

Seq PickUpWeapon::releaseSeq() {
    co_await WaitRealtime{kReleaseTime};
    picked = false;
    // The reference outlives the loss until here, which is why _freeWeapon also asks the weapon
    // who holds it.
    stickWeapon = nullptr;
    delayOff = false;
}

void PickUpWeapon::_freeWeapon() {
    // Only a weapon this hand still holds: one lost earlier may be in another hand by now.
    StickWeaponScript* w = stickWeapon.get();
    if (w && w->pickUp.get() == this) w->dropFor(health && health->deathed ? "death" : "release");
    resetPickUp();
}

void PickUpWeapon::resetPickUp() {
    // An empty hand has nothing to wait for, so no sequence is started.
    if (picked) startSequence(releaseSeq());
}

}  // namespace brunthe
