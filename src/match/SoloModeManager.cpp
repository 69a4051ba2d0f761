/*
 * Switches the panels of a versus match and passes its buttons on to the GUIManager. Pause and end
 * each show their own panel, hide the other and take the second player's canvas away; only
 * click_Resume brings that canvas back. WinP works apart from this class and learns the winner
 * only by reading the title's text.
 */
#include "SoloModeManager.h"

#include "Engine.h"
#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "Registry.h"
#include "Ui.h"
#include "Texts.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SoloModeManager);
BRUNTHE_REGISTER_COMPONENT(WinP);
BRUNTHE_UI_ACTION(SoloModeManager, click_Resume);
BRUNTHE_UI_ACTION(SoloModeManager, click_Retry);
BRUNTHE_UI_ACTION(SoloModeManager, click_Reset);
BRUNTHE_UI_ACTION(SoloModeManager, click_Menu);

namespace {
void show(const Ref<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

// ---- SoloModeManager

void SoloModeManager::fields(FieldVisitor& f) {
    f("guiMan", guiMan);
    f("SoloModeEndgame", SoloModeEndgame);
    f("SoloModePauseGame", SoloModePauseGame);
    f("CanvasPlayer2", CanvasPlayer2);
    f("txtTitle", txtTitle);
}

void SoloModeManager::start() {
    if (!Instance) Instance = this;
    show(SoloModeEndgame, false);
    show(SoloModePauseGame, false);
}

GUIManager* SoloModeManager::controller() {
    // Falls back to the shared instance when the scene links none, looked up on use, so it need
    // not exist yet when start runs.
    if (!guiMan) guiMan = GUIManager::Instance;
    return guiMan.get();
}

void SoloModeManager::clickPause() {
    show(SoloModePauseGame, true);
    show(SoloModeEndgame, false);
    show(CanvasPlayer2, false);
}

void SoloModeManager::click_Resume() {
    show(SoloModePauseGame, false);
    if (GUIManager* gm = controller()) gm->click_UnPause();
    show(CanvasPlayer2, true);
}

void SoloModeManager::click_Retry() {
    show(SoloModeEndgame, false);
    if (GUIManager* gm = controller()) gm->click_Restart();
}

void SoloModeManager::click_Reset() { click_Retry(); }

void SoloModeManager::click_Menu() {
    show(SoloModeEndgame, false);
    if (GUIManager* gm = controller()) gm->ToMainMenu();
}

void SoloModeManager::_OnEndGame(const std::string& numberPlayer) {
    // WinP compares the title with this same key formatted for "1" and "2", so a change of key or
    // argument here must be made there too.
    if (txtTitle) txtTitle->text = Texts::format("hud.versus_wins", {numberPlayer});
    show(SoloModeEndgame, true);
    show(SoloModePauseGame, false);
    show(CanvasPlayer2, false);
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) {
        show(hud->GUIPlay, false);
        // The end card names the winner; the banner would show through it.
        if (CountdownReadyEffect* banner = hud->panelWin_Lose.get()) banner->hide();
    }
}

// ---- WinP

void WinP::fields(FieldVisitor& f) {
    f("ima1", ima1);
    f("ima2", ima2);
}

void WinP::awake() { t = getComponent<Text>(); }

void WinP::update() {
    if (!t) return;
    // With "1" passed to _OnEndGame, the title equals this text and ima1 is shown. Any other
    // title, such as the scene's own, changes nothing.
    if (t->text == Texts::format("hud.versus_wins", {"1"}))
        show(ima1, true);
    else if (t->text == Texts::format("hud.versus_wins", {"2"}))
        show(ima2, true);
}

}  // namespace brunthe
