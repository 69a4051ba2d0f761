#pragma once
// The end screen's offer of the last knock-out again: its button shows while
// the match has one to show (KnockOutReplayPort) and asks for it when clicked.
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class ReplayOffer : public Component {
    BRUNTHE_COMPONENT(ReplayOffer)
public:
    Ref<GameObject> button;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void update() override;

    void replayKnockOut();

private:
    void refresh();
};

}  // namespace brunthe
