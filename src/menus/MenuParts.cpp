/*
 * Gives the menus a way to wire buttons and test for scenes, and two components that read their
 * source again each frame instead of waiting to be told of a change.
 */
#include "MenuParts.h"

#include "CoinManager.h"
#include "Engine.h"
#include "Input.h"
#include "Log.h"
#include "Registry.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(CoinLabel);
BRUNTHE_REGISTER_COMPONENT(CanvasExpand);

void bindCall(Button* btn, GameObject* target, const char* method) {
    if (!btn || !target) return;
    // A repeat is known by method name and target object together, so components may bind on each
    // start and a click still runs the action once.
    for (const UiCall& c : btn->onClickCalls)
        if (c.method == method && c.target.get() == target) return;
    UiCall call;
    call.target = Ref<GameObject>(target);
    call.method = method;
    btn->onClickCalls.push_back(call);
}

bool sceneAvailable(const std::string& name, const char* who) {
    if (Engine::current().buildIndexOf(name) >= 0) return true;
    Log::warning(std::string(who) + ": no scene '" + name + "' in this build");
    return false;
}

void CoinLabel::fields(FieldVisitor& f) {
    f("txt", txt);
    f("what", what);
    f("prefix", prefix);
}

void CoinLabel::lateUpdate() {
    if (!txt) txt = Ref<Text>(getComponent<Text>());
    if (!txt) return;
    int v = what == "star" ? CoinManager::totalStar : CoinManager::coin;
    txt->text = prefix + std::to_string(v);
}

void CanvasExpand::update() {
    Canvas* c = getComponent<Canvas>();
    Vec2 screen = Input::screenSize();
    if (!c || screen.x <= 0 || screen.y <= 0 || c->referenceResolution.y <= 0) return;
    float ref = c->referenceResolution.x / c->referenceResolution.y;
    // With a 1280 by 720 reference (1.78), a 2400 by 1080 screen (2.22) gives 1 and matches the
    // height; 1024 by 768 (1.33) gives 0 and matches the width.
    c->matchWidthOrHeight = screen.x / screen.y >= ref ? 1.0f : 0.0f;
}

}  // namespace brunthe
