/*
 * Switches between the two tutorial pages and lets the player choose the joystick side. On opening
 * as on a press, the side goes through setJoyLeft or setJoyRight, which save it to Store and pass
 * it on to the live GUIManager. Both ways out end in close, which removes the overlay and brings
 * up the mission panel.
 */
#include "Tutorial.h"

#include "Engine.h"
#include "Events.h"
#include "GUIManager.h"
#include "Registry.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(TutorialManager);
BRUNTHE_UI_ACTION(TutorialManager, TipJoystick);
BRUNTHE_UI_ACTION(TutorialManager, TipControl);
BRUNTHE_UI_ACTION(TutorialManager, dragging);
BRUNTHE_UI_ACTION(TutorialManager, setJoyLeft);
BRUNTHE_UI_ACTION(TutorialManager, setJoyRight);
BRUNTHE_UI_ACTION(TutorialManager, clickDone);
BRUNTHE_UI_ACTION(TutorialManager, NeverShowAgain);

namespace {
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
}  // namespace

void TutorialManager::fields(FieldVisitor& f) {
    f("joystickTip", joystickTip);
    f("ControlTip", ControlTip);
    f("btnNext", btnNext);
    f("panelBlockLeft", panelBlockLeft);
    f("panelBlockRight", panelBlockRight);
    f("statusA", statusA);
    f("statusB", statusB);
    f("spr", spr);
}

void TutorialManager::start() {
    // A stored 0 means left and 1 means right; saveDateJoyLeft writes by the same rule, so the two
    // must change together.
    isJoyLeft = Store::getInt(keys::JOY_LEFT) == 0;
    TipJoystick();
    if (isJoyLeft) setJoyLeft();
    else setJoyRight();
}

void TutorialManager::dots(int a, int b) {
    // An index past the end of spr gives an empty sprite name, so a scene that fills in one sprite
    // causes no out-of-range read.
    auto pick = [this](int i) { return i < static_cast<int>(spr.size()) ? spr[i] : std::string(); };
    if (statusA) statusA->sprite = pick(a);
    if (statusB) statusB->sprite = pick(b);
}

void TutorialManager::TipJoystick() {
    inTipJoy = true;
    show(joystickTip, true);
    show(ControlTip, false);
    dots(0, 1);
    show(btnNext, true);
}

void TutorialManager::TipControl() {
    inTipJoy = false;
    show(joystickTip, false);
    show(ControlTip, true);
    dots(1, 0);
    show(btnNext, false);
}

void TutorialManager::dragging() {
    // Flips the joystick tip alone: the control tip, the dots and the next button stay as they
    // were.
    inTipJoy = !inTipJoy;
    show(joystickTip, inTipJoy);
}

void TutorialManager::setJoyLeft() {
    isJoyLeft = true;
    saveDateJoyLeft(true);
    show(panelBlockLeft, false);
    show(panelBlockRight, true);
}

void TutorialManager::setJoyRight() {
    isJoyLeft = false;
    saveDateJoyLeft(false);
    show(panelBlockLeft, true);
    show(panelBlockRight, false);
}

void TutorialManager::saveDateJoyLeft(bool state) {
    Store::setInt(keys::JOY_LEFT, state ? 0 : 1);
    Store::save();
    SendInfoToGUI();
}

void TutorialManager::SendInfoToGUI() {
    GUIManager* gm = GUIManager::Instance.get();
    // The choice is already saved by now, so without a GUIManager just the live update is skipped.
    if (!gm) return;
    gm->joystickIsLeft = !isJoyLeft;
    gm->setInfoJoy();
}

void TutorialManager::close() {
    GameObject* root = gameObject()->root();
    Engine::current().destroy(root);
    if (GUIManager* gm = GUIManager::Instance.get()) show(gm->MissionPanel, true);
}

void TutorialManager::clickDone() { close(); }

void TutorialManager::NeverShowAgain() {
    Store::setInt(keys::NEVERSHOWAGAIN, 1);
    Store::save();
    close();
}

}  // namespace brunthe
