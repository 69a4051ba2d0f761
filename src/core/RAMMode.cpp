/*
 * Keeps the mode catalogue and the current choice, and registers both as a record. Looking up and
 * selecting are separate steps: _MODEINFO() sets only CURMODEINFO, while selectMode() copies an
 * entry into the names, level count and next key.
 */
#include "RAMMode.h"

#include "Records.h"

namespace brunthe {

void RAMMode::CreateClould(ModeList infos) { MODEINFOS = std::move(infos); }

std::optional<MODEINFO> RAMMode::_MODEINFO(const std::string& key) {
    if (MODEINFOS) {
        for (const auto& m : *MODEINFOS) {
            if (m.keyMode == key) {
                CURMODEINFO = m;
                break;
            }
        }
    }
    // An unknown key returns the entry of an earlier lookup, so a filled result does not prove a
    // match; its keyMode tells.
    return CURMODEINFO;
}

// nameLevel and replayLevel keep their values here, so the level is chosen apart from the mode.
void RAMMode::selectMode(const MODEINFO& info) {
    nameMode = info.keyMode;
    nameUI = info.nameUI;
    maxlevel = info.maxLevel;
    keyModeNext = info.keyNext;
}

namespace {
nlohmann::json modeInfoJson(const MODEINFO& m) {
    return {{"keyMode", m.keyMode}, {"nameUI", m.nameUI},       {"maxLevel", m.maxLevel}, {"price", m.price},
            {"imageMode", m.imageMode}, {"indexMode", m.indexMode}, {"keyNext", m.keyNext}};
}
}  // namespace

BRUNTHE_REGISTER_RECORD(RAMMode, Records::InSummary) {
    field("nameMode", RAMMode::nameMode);
    field("nameLevel", RAMMode::nameLevel);
    field("nameUI", RAMMode::nameUI);
    field("keyModeNext", RAMMode::keyModeNext);
    field("maxlevel", RAMMode::maxlevel);
    field("replayLevel", RAMMode::replayLevel);
    // The list itself is kept and put back (it is shared with the mode list).
    field("MODEINFOS", RAMMode::MODEINFOS).summary([](const ModeList& infos) {
        // No catalogue gives null, an empty one an empty array.
        if (!infos) return nlohmann::json(nullptr);
        nlohmann::json out = nlohmann::json::array();
        for (const auto& m : *infos) out.push_back(modeInfoJson(m));
        return out;
    });
    field("CURMODEINFO", RAMMode::CURMODEINFO).summary([](const std::optional<MODEINFO>& m) {
        return m ? modeInfoJson(*m) : nlohmann::json(nullptr);
    });
}

}  // namespace brunthe
