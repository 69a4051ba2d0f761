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
// or "GUIManager.SkipMission"); the one on the topmost canvas when several do.
Button* findPressable(const std::string& method);

nlohmann::json uiSummary();
nlohmann::json matchSummary();
void registerGameSummaries();

}  // namespace brunthe
