#include "MatchLinks.h"

#include "ADManager.h"
#include "GUIScreenSpace.h"
#include "Log.h"

namespace brunthe::matchlink {

// Until the fight camera and the audio players are in this tree, the opening
// zoom is only its countdown, the normal time scale is 1 and the music calls
// do nothing.
float normalTimeScale() { return 1.0f; }

void startCamZoom() {
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) hud->startCountReady();
}

void setCamNormal() {}
void clearCamStart() {}
void musicPlayClipBG() {}
void musicPlayClip() {}
void musicStop() {}
void musicPauseBG() {}
void musicPlayBG() {}

void coinText(Vec2, const std::string&) {}

void openAd(const std::string& position) {
    if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd(position);
}

}  // namespace brunthe::matchlink
