#pragma once
// What the runner reads of the screen: the buttons by the methods their clicks
// call (the `press` action) and the texts and buttons a player sees (the
// summary's "ui" section), and the match section of the summary.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brunthe {

class Button;

// "Type.method" of every call a button's click makes.
std::vector<std::string> buttonMethods(const Button& b);
// The active, interactable button whose click calls `method` ("SkipMission"
// or "GUIManager.SkipMission"); when none does, one whose method has that name
// but for case and underscores ("click_Pause" finds "clickPause"). Of several,
// those on the topmost canvas come first, in scene order; `nth` counts from 0.
Button* findPressable(const std::string& method, int nth = 0);

nlohmann::json uiSummary();
nlohmann::json matchSummary();
void registerGameSummaries();

}  // namespace brunthe
