#pragma once
// Keeps a fighter's two legs from tangling: when the force points of the left
// and right upper legs come too close, the four leg pieces are pushed back
// towards where they stood relative to each other at set-up.
#include <string>

#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class SwapColorOnHit;

class FixLegContact : public Component {
    BRUNTHE_COMPONENT(FixLegContact)
public:
    Ref<SwapColorOnHit> swapMain;    // left upper leg
    Ref<SwapColorOnHit> swapMain_2;  // left lower leg
    Ref<SwapColorOnHit> swapDual;    // right upper leg
    Ref<SwapColorOnHit> swapDual_2;  // right lower leg
    Ref<GameObject> pointMain;       // the left upper leg's "PointForce"
    Ref<GameObject> pointDual;       // the right upper leg's "PointForce"
    float minRange = 0.9f;
    float distance = 0;
    bool checking = false;
    Ref<GameObject> transMainDirec;  // marker "PosFixLeg" under pointMain
    Ref<GameObject> transDualDirec;  // marker "PosFixLegDual" under pointDual
    std::string pref;                // the marker template
    bool ignore = false;             // push cool-down

    void fields(FieldVisitor& f) override;
    void awake() override;
    void update() override;

    void SetOnStart();
    void pushApart();

private:
    Seq ignoreSeq();
};

}  // namespace brunthe
