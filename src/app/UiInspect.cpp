#include "UiInspect.h"

#include <algorithm>

#include "BoosterManager.h"
#include "EnemiesManager.h"
#include "Engine.h"
#include "Events.h"
#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "MatchPorts.h"
#include "Store.h"
#include "Ui.h"

namespace brunthe {

namespace {

bool methodMatches(const std::string& bound, const std::string& wanted) {
    if (bound == wanted) return true;
    size_t dot = bound.rfind('.');
    return wanted.find('.') == std::string::npos && dot != std::string::npos && bound.compare(dot + 1, std::string::npos, wanted) == 0;
}

int canvasOrder(const GameObject* o) {
    int order = 0;
    for (const GameObject* p = o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) order = c->sortingOrder;  // the root's order wins
    return order;
}

bool visibleText(const Text& t) { return !t.text.empty() && t.inheritedAlpha() > 0.01f; }

}  // namespace

std::vector<std::string> buttonMethods(const Button& b) {
    std::vector<std::string> out;
    for (const auto& c : b.onClickCalls) out.push_back(c.method);
    return out;
}

Button* findPressable(const std::string& method) {
    Button* best = nullptr;
    int bestOrder = 0;
    for (Button* b : Engine::current().findObjectsOfType<Button>()) {
        if (!b->isInteractable() || !b->gameObject()->activeInHierarchy()) continue;
        bool match = false;
        for (const auto& m : buttonMethods(*b)) match = match || methodMatches(m, method);
        if (!match) continue;
        int order = canvasOrder(b->gameObject());
        if (!best || order > bestOrder) {
            best = b;
            bestOrder = order;
        }
    }
    return best;
}

nlohmann::json uiSummary() {
    nlohmann::json texts = nlohmann::json::array(), buttons = nlohmann::json::array();
    Engine* e = Engine::get();
    if (e) {
        for (Text* t : e->findObjectsOfType<Text>())
            if (visibleText(*t)) texts.push_back({{"path", t->gameObject()->path()}, {"text", t->text}});
        for (Button* b : e->findObjectsOfType<Button>())
            if (b->isInteractable())
                buttons.push_back({{"path", b->gameObject()->path()}, {"methods", buttonMethods(*b)}});
    }
    return {{"texts", texts}, {"buttons", buttons}};
}

nlohmann::json matchSummary() {
    nlohmann::json m = nlohmann::json::object();
    GUIManager* gm = GUIManager::Instance.get();
    GUIScreenSpace* hud = GUIScreenSpace::Instance.get();
    EnemiesManager* roster = EnemiesManager::Instance.get();
    m["endMode"] = gm ? nlohmann::json(gm->endMode) : nlohmann::json(nullptr);
    m["timer"] = hud ? nlohmann::json(Store::decimal(hud->timer)) : nlohmann::json(nullptr);
    m["numTotalEnemy"] = roster ? nlohmann::json(roster->numTotalEnemy) : nlohmann::json(nullptr);
    m["coinTemp"] = roster ? nlohmann::json(roster->coinTemp) : nlohmann::json(nullptr);
    m["UsedSkill"] = BoosterManager::UsedSkill;
    auto* kills = port<EndlessCountPort>();
    m["kills"] = kills ? nlohmann::json(kills->count()) : nlohmann::json(nullptr);
    return m;
}

void registerGameSummaries() {
    Events::addSummary("ui", uiSummary);
    Events::addSummary("match", matchSummary);
}

}  // namespace brunthe
