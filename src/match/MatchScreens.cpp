#include "MatchScreens.h"

#include <algorithm>

#include "ADManager.h"
#include "Engine.h"
#include "Events.h"
#include "Joystick.h"
#include "Registry.h"
#include "Sta.h"
#include "Tags.h"
#include "Time.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(ScreenWatch);
BRUNTHE_REGISTER_COMPONENT(ScreenEventsWatcher);
BRUNTHE_REGISTER_COMPONENT(JoystickIdleFade);
BRUNTHE_REGISTER_COMPONENT(AdReadyFlag);
BRUNTHE_REGISTER_COMPONENT(CentreRow);

void ScreenWatch::fields(FieldVisitor& f) { f("screenName", screenName); }

// The search goes through the scene's hidden parts too (a screen may be hidden
// from the start), so it costs as much as the scene is big. Fighters carry no
// screens and are most of a scene (an endless pool holds dozens, inactive), so
// their trees are passed over; and screens come and go with objects, so the
// search runs when the number of objects changed, and once a second of real
// time besides.
void ScreenEventsWatcher::findWatches() {
    Engine& engine = Engine::current();
    objectsAtSearch_ = engine.objectCount();
    nextSearch_ = Time::unscaledTime() + 1.0;
    std::vector<ScreenWatch*> watches;
    for (GameObject* root : engine.roots())
        if (root->tag != tags::kPlayer && root->tag != tags::kEnemy)
            for (ScreenWatch* w : root->getComponentsInChildren<ScreenWatch>(true)) watches.push_back(w);
    std::vector<Seen> found;
    for (ScreenWatch* w : watches) {
        auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.watch.get() == w; });
        found.push_back(it == seen_.end() ? Seen{Ref<ScreenWatch>(w), w->screenName, false} : *it);
    }
    // Screens gone since the last frame stay until the frame has dealt with them.
    for (const Seen& s : seen_)
        if (!s.watch) found.push_back(s);
    seen_ = std::move(found);
}

void ScreenEventsWatcher::lateUpdate() {
    if (Engine::current().objectCount() != objectsAtSearch_ || Time::unscaledTime() >= nextSearch_) findWatches();
    for (Seen& s : seen_) {
        ScreenWatch* w = s.watch.get();
        if (!w) continue;
        bool visible = w->gameObject()->activeInHierarchy();
        if (visible != s.visible) {
            s.visible = visible;
            Events::emit("screen", {{"name", w->screenName}, {"visible", visible}});
        }
    }
    // A screen removed while showing (the tutorial closes so) is hidden now.
    std::erase_if(seen_, [](const Seen& s) {
        if (s.watch) return false;
        if (s.visible) Events::emit("screen", {{"name", s.name}, {"visible", false}});
        return true;
    });
}

void JoystickIdleFade::fields(FieldVisitor& f) {
    f("joystick", joystick);
    f("idleAlpha", idleAlpha);
}

void JoystickIdleFade::start() {
    if (!joystick) joystick = getComponent<Joystick>();
    if (!joystick) return;
    base_ = joystick->baseColor;
    knob_ = joystick->knobColor;
    known_ = true;
}

void JoystickIdleFade::update() {
    if (!known_ || !joystick) return;
    float k = joystick->held() ? 1.0f : idleAlpha;
    joystick->baseColor = {base_.r, base_.g, base_.b, base_.a * k};
    joystick->knobColor = {knob_.r, knob_.g, knob_.b, knob_.a * k};
}

void CentreRow::fields(FieldVisitor& f) { f("gap", gap); }

void CentreRow::lateUpdate() { layout(); }

void CentreRow::layout() {
    std::vector<RectTransform*> row;
    float width = 0;
    for (GameObject* c : gameObject()->children()) {
        if (!c->activeSelf()) continue;
        if (auto* rt = c->getComponent<RectTransform>()) {
            row.push_back(rt);
            width += rt->sizeDelta.x;
        }
    }
    if (row.empty()) return;
    width += gap * static_cast<float>(row.size() - 1);
    float x = -width / 2;
    for (RectTransform* rt : row) {
        // Centred anchors and pivot: the position is the child's centre.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        rt->anchoredPosition = {x + rt->sizeDelta.x / 2, rt->anchoredPosition.y};
        x += rt->sizeDelta.x + gap;
    }
}

void AdReadyFlag::fields(FieldVisitor& f) { f("position", position); }

void AdReadyFlag::start() {
    auto* ad = Zk::ADManager::Instance();
    bool ready = ad && ad->IsAdReady(position);
    if (position == "level_fail_mfzs") Sta::isResur = ready;
    else if (position == "double_mfzs") Sta::isReadyDouble = ready;
    else if (position == "dj_mfzs") Sta::isReady2 = ready;
    else if (position == "home_mfzs") Sta::isReady = ready;
}

}  // namespace brunthe
