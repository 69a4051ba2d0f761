#pragma once
// The Sandbox's stand-in for the match controller and the HUD, as far as the
// camera and slow motion need them: it names the enemy fighters to frame,
// opens the fight (options applied, the match-start clip, the opening zoom)
// and ends the frozen opening after `readyTime` seconds of real time, as the
// ready countdown would. Belongs to the Sandbox only.
#include <vector>

#include "CameraPorts.h"
#include "Object.h"
#include "Seq.h"

namespace brunthe {

class SandboxFraming : public Component, public FightRosterView, public ReadyCountdownPort {
    BRUNTHE_COMPONENT(SandboxFraming)
public:
    float readyTime = 3.0f;  // real seconds of the frozen opening: it ends on the countdown clip's "go"

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& p) override;
    void start() override;

    std::vector<GameObject*> framedEnemies() override;
    void startCountReady() override;

private:
    Seq ready();
};

}  // namespace brunthe
