/*
 * Keeps the selected mode and the shared catalogue in static fields.
 */
#include "RAMMode.h"

namespace brunthe {

void RAMMode::CreateClould(ModeList infos) { MODEINFOS = std::move(infos); }

std::optional<MODEINFO> RAMMode::_MODEINFO(const std::string& key) {
    if (MODEINFOS) {
        for (const auto& m : *MODEINFOS) {
            if (m.keyMode == key) {
                // Copies the entry. An unknown key leaves the previous one in place, so a caller
                // must compare keyMode to know whether its key was found.
                CURMODEINFO = m;
                break;
            }
        }
    }
    return CURMODEINFO;
}

// Leaves nameLevel alone; the caller sets the level itself.
void RAMMode::selectMode(const MODEINFO& info) {
    nameMode = info.keyMode;
    nameUI = info.nameUI;
    maxlevel = info.maxLevel;
    keyModeNext = info.keyNext;
}

void RAMMode::resetDefaults() {
    nameMode = "Classic";
    nameLevel = "1";
    nameUI = "Classic";
    keyModeNext.clear();
    maxlevel = 0;
    replayLevel = false;
    MODEINFOS.reset();
    CURMODEINFO.reset();
}

}  // namespace brunthe
