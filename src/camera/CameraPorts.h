#pragma once
// What the camera needs of the match folder, built after it: the enemy
// fighters to frame and the HUD's ready countdown. The match folder provides
// both (the Sandbox's SandboxFraming stands in for it). Later folders call this
// folder's managers directly, through their Instance.
#include <vector>

#include "Engine.h"

namespace brunthe {

class GameObject;

class FightRosterView {
public:
    virtual ~FightRosterView() = default;
    // The level's enemy fighters (their main bodies), in roster order, as the
    // camera starts; the camera frames each one's centre point.
    virtual std::vector<GameObject*> framedEnemies() = 0;
};

class ReadyCountdownPort {
public:
    virtual ~ReadyCountdownPort() = default;
    // "3", "2", "1", "GO!"; at its end the match runs (time scale restored,
    // SlowMotionScript::setCamstart(false)).
    virtual void startCountReady() = 0;
};

}  // namespace brunthe
