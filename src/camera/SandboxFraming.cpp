/*
 * Opens a sandbox fight and later releases its frozen time. start requests the zoom through
 * SlowMotionControl, which calls back startCountReady to begin the wait.
 */
#include "SandboxFraming.h"

#include "Engine.h"
#include "Registry.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SandboxFraming);

void SandboxFraming::fields(FieldVisitor& f) { f("readyTime", readyTime); }

void SandboxFraming::providePorts(Ports& p) {
    p.provide<FightRosterView>(this, lifeToken());
    p.provide<ReadyCountdownPort>(this, lifeToken());
}

std::vector<GameObject*> SandboxFraming::framedEnemies() { return Engine::current().findAllWithTag("Enemy"); }

void SandboxFraming::start() {
    // Options are applied first, so the clip below obeys the current music setting.
    if (auto* a = port<AudioSwitchPort>()) a->changeInfo();
    if (auto* m = port<MusicPort>()) m->PlayClip();
    if (auto* s = port<SlowMotionControl>()) s->startCamZoom();
}

void SandboxFraming::startCountReady() { startSequence(ready()); }

Seq SandboxFraming::ready() {
    // Real time is needed: the time scale is 0 during the opening, so game time stands still.
    co_await WaitRealtime{readyTime};
    if (auto* s = port<SlowMotionControl>()) {
        Time::setTimeScale(s->normalTimeScale());
        s->setCamstart(false);
    }
    if (auto* m = port<MusicPort>()) m->playClipBG();
}

}  // namespace brunthe
