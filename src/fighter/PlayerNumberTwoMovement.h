#pragma once
// The second human player's driver in the two-player scenes: the same as
// PlayerMovement, on the axes "Horizontal2" and "Vertical2".
#include "PlayerMovement.h"

namespace brunthe {

class PlayerNumberTwoMovement : public PlayerDriver {
    BRUNTHE_COMPONENT(PlayerNumberTwoMovement)
public:
    static inline Ref<PlayerNumberTwoMovement> Instance;
    void start() override;

protected:
    const char* axisH() const override { return "Horizontal2"; }
    const char* axisV() const override { return "Vertical2"; }
};

}  // namespace brunthe
