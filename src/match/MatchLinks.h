#pragma once
// What the match flow asks of the camera folder (slow motion, the opening zoom,
// music, the floating coin text) and of the ad service, in one place. Each call
// does nothing when the piece it needs is not in the scene.
#include <string>

#include "Math.h"

namespace brunthe::matchlink {

// The normal (not slowed) time scale of the fight.
float normalTimeScale();
// The opening camera zoom; the HUD countdown starts with it.
void startCamZoom();
// The camera back at its plain size (pause, end screens).
void setCamNormal();
// The opening zoom is over.
void clearCamStart();

void musicPlayClipBG();
void musicPlayClip();
void musicStop();
void musicPauseBG();
void musicPlayBG();

// A floating coin text at a world position.
void coinText(Vec2 at, const std::string& text);

// An advert position with nobody waiting for its result.
void openAd(const std::string& position);

}  // namespace brunthe::matchlink
