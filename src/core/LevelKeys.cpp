/*
 * Applies the rules for level and mode progress on top of the integer store. One number per level
 * carries both state and stars, so 4 must be tested apart from 1 to 3 wherever values are compared
 * or added.
 */
#include "LevelKeys.h"

#include "Store.h"
#include "StoredKeys.h"

namespace brunthe {

int levelState(const std::string& modeKey, int level) { return Store::getInt(levelKey(modeKey, level)); }

bool isModeUnlocked(const std::string& modeKey) { return flagOn(modeUnlockedKey(modeKey)); }

bool openLevel(const std::string& modeKey, int level) {
    std::string k = levelKey(modeKey, level);
    if (Store::getInt(k) != kLevelLocked) return false;
    Store::setInt(k, kLevelOpen);
    return true;
}

bool recordStars(const std::string& modeKey, int level, int stars) {
    if (stars < 1 || stars > 3) return false;
    std::string k = levelKey(modeKey, level);
    int now = Store::getInt(k);
    // 4 is the largest value but means no stars yet, so it is excluded before comparing: 4 or 2
    // becomes 3, while a stored 3 refuses 2.
    if (now != kLevelOpen && now >= stars) return false;
    Store::setInt(k, stars);
    return true;
}

void unlockModeBought(const std::string& modeKey) {
    Store::setInt(modeUnlockedKey(modeKey), 1);
    Store::setInt(levelKey(modeKey, 1), kLevelOpen);
}

void unlockModeReached(const std::string& modeKey) {
    openLevel(modeKey, 1);
    Store::setInt(modeUnlockedKey(modeKey), 1);
}

int modeStarTotal(const std::string& modeKey, int maxLevel) {
    int sum = 0;
    for (int i = 1; i <= maxLevel; ++i) {
        int v = levelState(modeKey, i);
        // Locked levels add 0 by themselves: values 3, 2, 4, 0 total 5.
        if (v != kLevelOpen) sum += v;
    }
    return sum;
}

std::string levelSceneName(const std::string& modeKey, int level) {
    return modeKey + "_" + std::to_string(level);
}

std::optional<LevelScene> parseLevelSceneName(const std::string& sceneName) {
    // Searching from the end lets a mode key contain '_' itself.
    size_t cut = sceneName.rfind('_');
    if (cut == std::string::npos || cut == 0 || cut + 1 >= sceneName.size()) return std::nullopt;
    std::string tail = sceneName.substr(cut + 1);
    // Six digits always fit an int, so stoi cannot overflow; refusing a leading zero rejects level
    // 0 and forms such as "03".
    if (tail.size() > 6 || tail[0] == '0') return std::nullopt;
    for (char c : tail)
        if (c < '0' || c > '9') return std::nullopt;
    return LevelScene{sceneName.substr(0, cut), std::stoi(tail)};
}

}  // namespace brunthe
