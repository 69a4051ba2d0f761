#pragma once
// The fighter's centre point (the point the camera follows): it moves onto the
// head when the fighter dies and falls apart, and back under the main body at
// revival.
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class AutoCheckOut : public Component {
    BRUNTHE_COMPONENT(AutoCheckOut)
public:
    Ref<GameObject> headPlayer;  // the sibling "HeadPlayer"
    Ref<GameObject> _parent;     // the main body

    void start() override;
    void _findParentHead();
    void findParentPlayer();
};

}  // namespace brunthe
