#pragma once
// The old-TV overlay played when the fight camera starts to glide.
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class AlphaTween;

class OldTVScript : public Component {
    BRUNTHE_COMPONENT(OldTVScript)
public:
    Ref<AlphaTween> twAl;

    void fields(FieldVisitor& f) override;
    void PlayOldTV();
    void OffOldTV();  // bound by the scene, e.g. to the end of the tween
};

}  // namespace brunthe
