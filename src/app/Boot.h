#pragma once
// How the runner boots a scene as the game would: the first-run set-up as the
// title scene runs it, then, for a campaign level (mode key + "_" + level), the
// selection a level button makes.
#include <string>

namespace brunthe {

void bootScene(const std::string& sceneName);

// The runner's --sucai switch (the title manager's isSucai while booting).
void setBootSucai(bool on);
bool bootSucai();
// The runner's --channel NAME.
void setBootChannel(const std::string& channel);

}  // namespace brunthe
