#include "Boot.h"

#include "ADManager.h"
#include "BadLogic.h"
#include "CoreManager.h"
#include "FirstRun.h"
#include "LevelKeys.h"
#include "Log.h"
#include "RAMMode.h"
#include "SceneNames.h"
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

void setBootSucai(bool on) {
    sucai() = on;
    Zk::ADManager::isSucai = on;
}
bool bootSucai() { return sucai(); }

FirstRunResult bootScene(const std::string& sceneName) {
    std::string channel;
    if (auto* core = Zk::CoreManager::Instance()) channel = core->GetChannel();
    // The title scene's manager runs the first-run set-up itself when it is created.
    if (sceneName == scenes::kTitle) {
        FirstRunResult r;
        r.channel = channel;
        r.titleText = titleForChannel(channel);
        return r;
    }
    FirstRunResult boot = FirstRunSetup(sucai(), channel);

    auto level = parseLevelSceneName(sceneName);
    if (!level) return boot;

    // Without a title scene the catalogue comes from its file, chained in list order.
    if (!RAMMode::MODEINFOS) {
        std::string error;
        ModeList list = loadCatalogue("catalogue.json", error);
        if (!list) {
            Log::error(error);
            return boot;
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
        return boot;
    }
    // As a level button does before loading its scene.
    RAMMode::nameMode = info->keyMode;
    RAMMode::nameLevel = std::to_string(level->level);
    RAMMode::keyModeNext = info->keyNext;
    RAMMode::nameUI = info->nameUI;
    RAMMode::maxlevel = info->maxLevel;
    BadLogic::speedVelocity = Store::getFloat(keys::GAMESPEED);
    return boot;
}

}  // namespace brunthe
