#pragma once
// Two small companions of a hand weapon: the lunge trigger that makes the
// weapon strike at a nearby opponent, and the saw blade's contact sound.
#include <string>

#include "Object.h"
#include "Ref.h"

namespace brunthe {

class AudioSource;
class StickWeaponScript;

// A trigger area on the weapon: an opponent's lunge area entering it makes the
// weapon strike towards it, held or not (a free weapon keeps its last side).
class AutoStickAttack : public Component {
    BRUNTHE_COMPONENT(AutoStickAttack)
public:
    Ref<StickWeaponScript> stick;
    std::string tagg;  // the tag looked for, recomputed at every entry

    void start() override;
    void onTriggerEnter(Collider2D* other) override;
};

class SawBladeScript : public Component {
    BRUNTHE_COMPONENT(SawBladeScript)
public:
    Ref<AudioSource> ads;

    void fields(FieldVisitor& f) override;
    void start() override;
    void onCollisionEnter(const Collision2D& c) override;
};

}  // namespace brunthe
