#pragma once
// Rules on the level and mode keys that every Part applies the same way.
// A level key holds 0 (locked), 4 (open, never won) or 1..3 (best stars).
// None of these saves the store; the caller saves when its action is done.
#include <optional>
#include <string>

namespace brunthe {

inline constexpr int kLevelLocked = 0;
inline constexpr int kLevelOpen = 4;

int levelState(const std::string& modeKey, int level);
bool isModeUnlocked(const std::string& modeKey);

// Writes 4 only when the key is still 0 (a won level is never lowered). True when written.
bool openLevel(const std::string& modeKey, int level);
// Writes n (1..3) when the stored value is 4 or smaller than n. True when written.
bool recordStars(const std::string& modeKey, int level, int stars);
// Bought from the mode list: unlocked = 1 and level 1 = 4, whatever level 1 held
// (a mode is only for sale while locked).
void unlockModeBought(const std::string& modeKey);
// Reached by finishing the previous mode: level 1 opened if still 0, unlocked = 1.
void unlockModeReached(const std::string& modeKey);
// Sum of the level values 1..maxLevel that are not 4.
int modeStarTotal(const std::string& modeKey, int maxLevel);

// Scene names of campaign levels: mode key + "_" + level.
std::string levelSceneName(const std::string& modeKey, int level);
struct LevelScene {
    std::string modeKey;
    int level = 0;
};
// Splits "Classic_3" at its last '_'; nullopt when the tail is not a level number.
std::optional<LevelScene> parseLevelSceneName(const std::string& sceneName);

}  // namespace brunthe
