#pragma once
// The scene names that code compares, and what they mean. The build list
// (content/scenes.json) holds the scenes; these are the ones with a role.
#include <string>
#include <string_view>

#include "LevelKeys.h"

namespace brunthe::scenes {

inline constexpr int kTitleBuildIndex = 0;  // the title scene is first in the build list
inline constexpr std::string_view kTitle = "Title";  // its name; its manager runs the first-run set-up
inline constexpr std::string_view kTwoPlayer = "2 Player";
inline constexpr std::string_view kTwoPlayerBoxer = "2PlayerBoxer";
inline constexpr std::string_view kEndless = "EndlessMode";
inline constexpr std::string_view kSandbox = "Sandbox";

inline bool isTwoPlayer(std::string_view scene) { return scene == kTwoPlayer || scene == kTwoPlayerBoxer; }
inline bool isBoxing(std::string_view scene) { return scene == kTwoPlayerBoxer; }
inline bool isEndless(std::string_view scene) { return scene == kEndless; }
// A campaign level: a mode key, '_', a level number ("Classic_3").
inline bool isLevel(const std::string& scene) { return parseLevelSceneName(scene).has_value(); }

}  // namespace brunthe::scenes
