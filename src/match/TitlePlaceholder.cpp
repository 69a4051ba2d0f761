/*
 * Builds a grid of level buttons for one mode when the scene starts, and loads the chosen level on
 * a click. start puts shared state back to normal, loads the mode catalogue if RAMMode does not
 * hold one yet, then makes a button for each level that is not locked and has a scene in the
 * build. Each button carries its level number as text in its call, and playLevel looks the mode up
 * again before recording the choice and loading.
 */
#include "TitlePlaceholder.h"

#include "BadLogic.h"
#include "CoinManager.h"
#include "Engine.h"
#include "LevelKeys.h"
#include "Log.h"
#include "RAMMode.h"
#include "Registry.h"
#include "SelectModeManager.h"
#include "Sta.h"
#include "Store.h"
#include "Time.h"
#include "StoredKeys.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(LevelListPlaceholder);
BRUNTHE_UI_ACTION_INT(LevelListPlaceholder, playLevel);

namespace {

const MODEINFO* findMode(const std::string& key) {
    if (!RAMMode::MODEINFOS) return nullptr;
    // The returned pointer leads into the shared catalogue, so it is good only as long as that
    // list is left as it is.
    for (const auto& m : *RAMMode::MODEINFOS)
        if (m.keyMode == key) return &m;
    return nullptr;
}

std::string starsText(int state) {
    // The open state is tested first, because any other state is printed as the star count itself:
    // 1 gives "1 star", 3 gives "3 stars".
    if (state == kLevelOpen) return "new";
    return std::to_string(state) + (state == 1 ? " star" : " stars");
}

}  // namespace

void LevelListPlaceholder::fields(FieldVisitor& f) {
    f("modeKey", modeKey);
    f("grid", grid);
    f("txtCoin", txtCoin);
    f("buttonSize", buttonSize);
    f("gap", gap);
    f("perRow", perRow);
}

void LevelListPlaceholder::start() {
    Sta::isJS = false;
    Time::setTimeScale(1);
    if (Store::getInt(keys::ToLevel) == 1) {
        Store::setInt(keys::ToLevel, 0);
        Store::save();
    }
    CoinManager::GetCoin();
    if (txtCoin)
        if (auto* t = txtCoin->getComponent<Text>()) t->text = "Coins  " + std::to_string(CoinManager::coin);
    // The catalogue outlives the scene in RAMMode, so a later visit skips the loading. A failed
    // load is logged and leaves the grid empty.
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
    const MODEINFO* mode = findMode(modeKey);
    if (!mode || !grid) return;
    Engine& engine = Engine::current();
    GameObject* parent = grid->gameObject();
    int shown = 0;
    for (int n = 1; n <= mode->maxLevel; ++n) {
        int state = levelState(mode->keyMode, n);
        if (state == kLevelLocked) continue;
        if (engine.buildIndexOf(levelSceneName(mode->keyMode, n)) < 0) continue;
        // Placed by the number of buttons made so far, not by n, so skipped levels leave no holes.
        // With perRow 5 the seventh button has shown = 6 and lands in row 1, column 1. The max
        // keeps a perRow of 0 from dividing by zero.
        int row = shown / std::max(1, perRow), col = shown % std::max(1, perRow);
        ++shown;
        GameObject* b = engine.createObject("btnLevel" + std::to_string(n), parent);
        auto* rt = b->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        rt->sizeDelta = {buttonSize, buttonSize};
        // Measured from the grid's top left corner, with y negative going down: size 150 and gap
        // 28 put row 1, column 1 at (178, -178).
        rt->anchoredPosition = {col * (buttonSize + gap), -row * (buttonSize + gap)};
        auto* img = b->addComponent<Image>();
        img->sprite = "rounded";
        img->color = state == kLevelOpen ? Color{0.96f, 0.77f, 0.22f, 1} : Color{0.36f, 0.78f, 0.42f, 1};
        auto* btn = b->addComponent<Button>();
        UiCall call;
        call.target = gameObject();
        // Has to match the class and method registered at the top with BRUNTHE_UI_ACTION_INT,
        // since the call is found by name.
        call.method = "LevelListPlaceholder.playLevel";
        call.argument = std::to_string(n);
        btn->onClickCalls.push_back(call);

        GameObject* num = engine.createObject("txtLevel", b);
        auto* nrt = num->addComponent<RectTransform>();
        nrt->stretch(0, buttonSize * 0.3f, 0, 0);
        auto* nt = num->addComponent<Text>();
        nt->text = std::to_string(n);
        nt->fontSize = 64;
        nt->color = {0.1f, 0.1f, 0.14f, 1};

        GameObject* st = engine.createObject("txtStars", b);
        auto* srt = st->addComponent<RectTransform>();
        srt->stretch(0, 8, 0, buttonSize * 0.68f);
        auto* stt = st->addComponent<Text>();
        stt->text = starsText(state);
        stt->fontSize = 26;
        stt->color = {0.1f, 0.1f, 0.14f, 1};
    }
    made_ = shown;
}

void LevelListPlaceholder::playLevel(int level) {
    const MODEINFO* mode = findMode(modeKey);
    if (!mode) return;
    RAMMode::selectMode(*mode);
    RAMMode::nameLevel = std::to_string(level);
    BadLogic::speedVelocity = Store::getFloat(keys::GAMESPEED);
    Engine::current().loadScene(levelSceneName(mode->keyMode, level));
}

}  // namespace brunthe
