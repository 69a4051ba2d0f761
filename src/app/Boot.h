#pragma once
// How the runner boots a scene as the game would, until a title scene does it:
// the first-run set-up as the title scene runs it, with the channel asked of the
// service bridge (CoreManager.GetChannel), then, for a campaign level (mode key
// + "_" + level), the selection a level button makes.
#include <string>

#include "FirstRun.h"

namespace brunthe {

// Needs a running engine for the bridge; without one the channel is empty.
FirstRunResult bootScene(const std::string& sceneName);

// The runner's --sucai switch: the title manager's isSucai while booting, and
// the ad service's showcase switch.
void setBootSucai(bool on);
bool bootSucai();

}  // namespace brunthe
