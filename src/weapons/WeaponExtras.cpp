/*
 * Two contact-driven components: each does its setup in start and then acts only when physics
 * reports a touch.
 */
#include "WeaponExtras.h"

#include "Audio.h"
#include "Physics.h"
#include "Registry.h"
#include "StickWeaponScript.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Tags.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(AutoStickAttack);
BRUNTHE_REGISTER_COMPONENT(SawBladeScript);

void AutoStickAttack::start() { stick = getComponentInParent<StickWeaponScript>(); }

void AutoStickAttack::onTriggerEnter(Collider2D* other) {
    StickWeaponScript* s = stick.get();
    // An entry during the strike cool-down is dropped, not queued.
    if (!s || !other || s->attacked) return;
    tagg = s->ofPlayer ? tags::kSlowTrigger : tags::kSlowPlayer;
    GameObject* o = other->gameObject();
    if (o->tag != tagg) return;
    Vec2 at = gameObject()->position();
    // The direction is unnormalised; its length is the distance to the opponent.
    s->attack_Stick(o->position() - at, at);
}

void SawBladeScript::fields(FieldVisitor& f) { f("ads", ads); }

void SawBladeScript::start() {
    // Read once, so a later change of the setting doesn't reach this source.
    if (ads && Store::getInt(keys::SOUND) != 1) ads->mute = true;
}

void SawBladeScript::onCollisionEnter(const Collision2D&) {
    // Contacts during playback don't restart the clip.
    if (!ads || ads->isPlaying()) return;
    ads->volume = 1.0f;
    ads->play();
}

}  // namespace brunthe
