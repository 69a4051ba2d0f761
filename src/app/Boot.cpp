#include "Boot.h"

#include "BadLogic.h"
#include "ChannelStandIn.h"
#include "FirstRun.h"
#include "LevelKeys.h"
#include "Log.h"
#include "RAMMode.h"
#include "SelectModeManager.h"
#include "Store.h"
#include "StoredKeys.h"

namespace brunthe {

namespace {
bool& sucai() {
    static bool on = false;
    return on;
}
}  // namespace

void setBootSucai(bool on) { sucai() = on; }
bool bootSucai() { return sucai(); }
void setBootChannel(const std::string& channel) { ChannelStandIn::setChannel(channel); }

void bootScene(const std::string& sceneName) {
    FirstRunSetup(sucai());

    auto level = parseLevelSceneName(sceneName);
    if (!level) return;

    // Without a title scene the catalogue comes from its file, chained in list order.
    if (!RAMMode::MODEINFOS) {
        std::string error;
        ModeList list = loadCatalogue("catalogue.json", error);
        if (!list) {
            Log::error(error);
            return;
        }
        chainKeyNext(*list, list->size());
        RAMMode::CreateClould(list);
    }
    const MODEINFO* info = nullptr;
    for (const auto& m : *RAMMode::MODEINFOS)
        if (m.keyMode == level->modeKey) {
            info = &m;
            break;
        }
    if (!info) {
        Log::warning("boot: " + sceneName + " names no mode of the catalogue; the selection stays " +
                     RAMMode::nameMode + " " + RAMMode::nameLevel);
        return;
    }
    // As a level button does before loading its scene.
    RAMMode::nameMode = info->keyMode;
    RAMMode::nameLevel = std::to_string(level->level);
    RAMMode::keyModeNext = info->keyNext;
    RAMMode::nameUI = info->nameUI;
    RAMMode::maxlevel = info->maxLevel;
    BadLogic::speedVelocity = Store::getFloat(keys::GAMESPEED);
}

}  // namespace brunthe
