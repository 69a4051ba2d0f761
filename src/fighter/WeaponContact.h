#pragma once
// A weapon that hands take up and the body part that holds one, as the hit
// rules see them. The weapons folder's StickWeaponScript and PickUpWeapon
// derive from these, so a blow that meets a weapon reaches it on the object it
// touched, with no manager in between.
#include "Math.h"
#include "Object.h"

namespace brunthe {

class HeldWeapon : public Component {
public:
    bool used = false;       // held by a hand now
    bool ofPlayer = false;   // the holder is on the player's side
    bool blockdame = false;  // it has just hit and is ignored
    virtual void addFoce_(Vec2 direction) = 0;  // pushes the weapon (and so its holder)
    virtual void resetBlockDame() = 0;          // a hit on it reopens its block window
};

class WeaponHolder : public Component {
public:
    bool picked = false;  // holds a weapon
    virtual void _freeWeapon() = 0;  // lets the weapon go
};

} // namespace brunthe
