#pragma once
// One per fighter, on an ancestor of all its body parts: the side, the colours
// of its parts and their hit flash, its collision layer and the lunge settings.
// Everything comes with the fighter template.
#include <string>

#include "Object.h"

namespace brunthe {

class SetupScript : public Component {
    BRUNTHE_COMPONENT(SetupScript)
public:
    Color colorNormal;
    Color colorHit;
    Color coloHitA;
    std::string nameLayer_body;   // side name; "Player" marks the human side
    float timedelay = 0;          // timing of the hit flash, seconds of real time
    std::string fix_nameOfLayer;  // collision layer of every part and fix collider
    bool autoAttack = false;      // attacking parts lunge on their own
    float ratioAttack = 100.0f;   // lunge chance in percent; 100 means always

    void fields(FieldVisitor& f) override;
};

}  // namespace brunthe
