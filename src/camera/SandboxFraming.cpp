/*
 * Opens the Sandbox's fight through the sound, music and slow motion singletons, skipping
 * whichever is absent. startCamZoom() looks up the countdown port and can so come back to
 * startCountReady() here, whose sequence later sets normal time and ends the camera's opening
 * state.
 */
#include "SandboxFraming.h"

#include "AudioPlayers.h"
#include "Engine.h"
#include "Registry.h"
#include "SlowMotionScript.h"
#include "Tags.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SandboxFraming);

void SandboxFraming::fields(FieldVisitor& f) { f("readyTime", readyTime); }

void SandboxFraming::providePorts(Ports& p) {
    p.provide<FightRosterView>(this, lifeToken());
    p.provide<ReadyCountdownPort>(this, lifeToken());
}

std::vector<GameObject*> SandboxFraming::framedEnemies() { return Engine::current().findAllWithTag(tags::kEnemy); }

void SandboxFraming::start() {
    if (MusicAndSoundMan* a = MusicAndSoundMan::Instance.get()) a->changeInfo();
    if (MusicManager* m = MusicManager::Instance.get()) m->PlayClip();
    if (SlowMotionScript* s = SlowMotionScript::Instance.get()) s->startCamZoom();
}

void SandboxFraming::startCountReady() { startSequence(ready()); }

Seq SandboxFraming::ready() {
    // Real time, because SlowMotionScript::start() sets the time scale to 0 and a wait in game
    // time would not end.
    co_await WaitRealtime{readyTime};
    if (SlowMotionScript* s = SlowMotionScript::Instance.get()) {
        Time::setTimeScale(s->normalTimeScale());
        s->setCamstart(false);
    }
    if (MusicManager* m = MusicManager::Instance.get()) m->playClipBG();
}

}  // namespace brunthe
