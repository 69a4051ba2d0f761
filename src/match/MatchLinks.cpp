/*
 * Forwards the match flow's requests to whichever component provides the needed port, looked up
 * anew on each call. Pausing and resuming the background track instead reach the MusicManager's
 * audio source directly.
 */
#include "MatchLinks.h"

#include "ADManager.h"
#include "AudioPlayers.h"
#include "Audio.h"
#include "CameraPorts.h"
#include "Engine.h"
#include "GUIScreenSpace.h"

namespace brunthe::matchlink {

float normalTimeScale() {
    auto* s = port<SlowMotionControl>();
    // With no slow motion in the scene the fight runs at 1.0, so callers always get a usable
    // scale.
    return s ? s->normalTimeScale() : 1.0f;
}

void startCamZoom() {
    if (auto* s = port<SlowMotionControl>()) {
        s->startCamZoom();  // starts the HUD's countdown beside the zoom
        // Returning here keeps the countdown from being started a second time below.
        return;
    }
    // No slow motion in the scene: the opening is the countdown alone.
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) hud->startCountReady();
}

void setCamNormal() {
    if (auto* s = port<SlowMotionControl>()) s->SetCamNormal();
}

void clearCamStart() {
    if (auto* s = port<SlowMotionControl>()) s->setCamstart(false);
}

void musicPlayClipBG() {
    if (auto* m = port<MusicPort>()) m->playClipBG();
}
void musicPlayClip() {
    if (auto* m = port<MusicPort>()) m->PlayClip();
}
void musicStop() {
    if (auto* m = port<MusicPort>()) m->stopMusic();
}

namespace {
// Yields null when the engine, the manager or its source is absent, which both callers check. It
// searches the scene on each call, so it suits occasional use rather than every frame.
AudioSource* musicSource() {
    Engine* e = Engine::get();
    MusicManager* m = e ? e->findObjectOfType<MusicManager>() : nullptr;
    return m ? m->admusicBG.get() : nullptr;
}
}  // namespace

void musicPauseBG() {
    if (AudioSource* a = musicSource()) a->pause();
}
void musicPlayBG() {
    if (AudioSource* a = musicSource()) a->play();
}

void coinText(Vec2 at, const std::string& text) {
    if (auto* c = port<CoinTextPort>()) c->playEffect(at, text);
}

void openAd(const std::string& position) {
    if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd(position);
}

}  // namespace brunthe::matchlink
