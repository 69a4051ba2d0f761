/*
 * Finds the button a method name should press, and describes the screen and the match as JSON.
 * findPressable gathers the matching buttons, orders them by canvas and picks one by number. The
 * two summaries read the live objects afresh at each call and keep nothing between calls;
 * registerGameSummaries hands them to Events under the names "ui" and "match".
 */
#include "UiInspect.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "BoosterManager.h"
#include "EndlessModeManager.h"
#include "EnemiesManager.h"
#include "Engine.h"
#include "Events.h"
#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "GfxSystem.h"
#include "Store.h"
#include "Ui.h"

namespace brunthe {

namespace {

// A wanted name without a dot is compared with the part after the last dot: "SkipMission" matches
// "GUIManager.SkipMission". With a dot it must equal the whole, so "Manager.SkipMission" does not
// match.
bool methodMatches(const std::string& bound, const std::string& wanted) {
    if (bound == wanted) return true;
    size_t dot = bound.rfind('.');
    return wanted.find('.') == std::string::npos && dot != std::string::npos && bound.compare(dot + 1, std::string::npos, wanted) == 0;
}

// The name without case and underscores: "click_Pause" finds "clickPause".
std::string loose(const std::string& s) {
    // The cast to unsigned char below is needed because tolower is undefined for negative values,
    // which a plain char can hold.
    std::string out;
    for (char c : s)
        if (c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Here too the type name counts only if the wanted name has a dot: "guimanager.skip_mission" finds
// "GUIManager.SkipMission".
bool looseMatches(const std::string& bound, const std::string& wanted) {
    size_t dot = bound.rfind('.');
    std::string method = dot == std::string::npos ? bound : bound.substr(dot + 1);
    return loose(wanted.find('.') == std::string::npos ? method : bound) == loose(wanted);
}

// Walks up to the root and overwrites the order at each canvas: a canvas of order 5 inside one of
// order 1 gives 1. Without a canvas the result is 0.
int canvasOrder(const GameObject* o) {
    int order = 0;
    for (const GameObject* p = o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) order = c->sortingOrder;  // the root's order wins
    return order;
}

// The alpha includes what the parents pass down, so a text in a faded-out panel does not count as
// visible.
bool visibleText(const Text& t) { return !t.text.empty() && t.inheritedAlpha() > 0.01f; }

// A button a player sees though it cannot be pressed now: active, and its picture not faded out.
bool shownButton(const Button& b) {
    if (!b.gameObject()->activeInHierarchy()) return false;
    auto* img = b.getComponent<Image>();
    // A button without an Image has no picture to fade and counts as shown.
    return !img || img->inheritedAlpha() > 0.01f;
}

// [x, y, w, h] in window pixels, to two decimals.
nlohmann::json rectJson(const Rect& r) {
    return {Store::decimal(r.x), Store::decimal(r.y), Store::decimal(r.width), Store::decimal(r.height)};
}

}  // namespace

// A button without calls gives an empty list, so findPressable cannot match it by any name.
std::vector<std::string> buttonMethods(const Button& b) {
    std::vector<std::string> out;
    for (const auto& c : b.onClickCalls) out.push_back(c.method);
    return out;
}

// The loose pass runs only if the exact one finds nothing, and the two are not mixed. With one
// exact match, nth 1 gives null even if other buttons match loosely.
Button* findPressable(const std::string& method, int nth) {
    auto pressable = [&](bool (*matches)(const std::string&, const std::string&)) {
        std::vector<std::pair<int, Button*>> found;  // canvas order, button in scene order
        for (Button* b : Engine::current().findObjectsOfType<Button>()) {
            if (!b->isInteractable() || !b->gameObject()->activeInHierarchy()) continue;
            bool match = false;
            // Folded into one flag so that a button with several matching calls is listed once and
            // takes one nth.
            for (const auto& m : buttonMethods(*b)) match = match || matches(m, method);
            if (match) found.emplace_back(canvasOrder(b->gameObject()), b);
        }
        // Highest order first; the stable sort keeps scene order among equals. Orders 0, 10, 10
        // become 10, 10, 0, so nth 2 takes the first button of the scene.
        std::stable_sort(found.begin(), found.end(), [](auto& x, auto& y) { return x.first > y.first; });
        return found;
    };
    auto found = pressable(methodMatches);
    if (found.empty()) found = pressable(looseMatches);
    if (nth < 0 || static_cast<size_t>(nth) >= found.size()) return nullptr;
    return found[static_cast<size_t>(nth)].second;
}

// Without an engine the result still has its three lists, all empty.
nlohmann::json uiSummary() {
    nlohmann::json texts = nlohmann::json::array(), buttons = nlohmann::json::array(), disabled = nlohmann::json::array();
    Engine* e = Engine::get();
    if (e) {
        for (Text* t : e->findObjectsOfType<Text>()) {
            // Comes before the text is tested and copied, so both see what the refresh leaves.
            t->refresh();
            if (!visibleText(*t)) continue;
            nlohmann::json j = {{"path", t->gameObject()->path()}, {"text", t->text}};
            if (auto* rt = t->getComponent<RectTransform>()) {
                j["rect"] = rectJson(rt->screenRect());
                // "clipped" is written only when true; a reader must take its absence as false.
                // "rect" is likewise absent for an object without a RectTransform.
                if (!rt->insideClip()) j["clipped"] = true;
            }
            float w = 0, h = 0;
            if (GfxSystem::drawnTextSize(*t, w, h)) j["drawn"] = {Store::decimal(w), Store::decimal(h)};
            texts.push_back(j);
        }
        for (Button* b : e->findObjectsOfType<Button>()) {
            nlohmann::json j = {{"path", b->gameObject()->path()}, {"methods", buttonMethods(*b)}};
            if (auto* rt = b->getComponent<RectTransform>()) {
                Rect r = rt->screenRect();
                j["rect"] = rectJson(r);
                // Whether a touch at its centre reaches it (not a panel over it).
                GameObject* hit = Ui::raycast({r.x + r.width / 2, r.y + r.height / 2});
                // A hit on a child counts, since a label or picture inside the button may be what
                // lies under the point. For a rect of 100, 200, 80, 40 that point is 140, 220.
                j["reachable"] = hit && (hit == b->gameObject() || hit->isChildOf(b->gameObject()));
                if (!rt->insideClip()) j["clipped"] = true;
            }
            // An interactable button is listed even if faded out; one that cannot be pressed is
            // listed only while shown.
            if (b->isInteractable()) buttons.push_back(j);
            else if (shownButton(*b)) disabled.push_back(j);
        }
    }
    return {{"texts", texts}, {"buttons", buttons}, {"disabled", disabled}};
}

// Each key is present even when its manager does not exist; the value is then null, which keeps
// "no roster" apart from a count of 0.
nlohmann::json matchSummary() {
    nlohmann::json m = nlohmann::json::object();
    GUIManager* gm = GUIManager::Instance.get();
    GUIScreenSpace* hud = GUIScreenSpace::Instance.get();
    EnemiesManager* roster = EnemiesManager::Instance.get();
    m["endMode"] = gm ? nlohmann::json(gm->endMode) : nlohmann::json(nullptr);
    m["timer"] = hud ? nlohmann::json(Store::decimal(hud->timer)) : nlohmann::json(nullptr);
    m["numTotalEnemy"] = roster ? nlohmann::json(roster->numTotalEnemy) : nlohmann::json(nullptr);
    m["coinTemp"] = roster ? nlohmann::json(roster->coinTemp) : nlohmann::json(nullptr);
    // Read from the class, not from an instance, so it has a value without a manager.
    m["UsedSkill"] = BoosterManager::UsedSkill;
    EndlessModeManager* endless = EndlessModeManager::Instance_.get();
    m["kills"] = endless ? nlohmann::json(endless->count) : nlohmann::json(nullptr);
    return m;
}

// Passes the functions themselves, so the values are those of the moment Events calls them, not of
// registration.
void registerGameSummaries() {
    Events::addSummary("ui", uiSummary);
    Events::addSummary("match", matchSummary);
}

}  // namespace brunthe
