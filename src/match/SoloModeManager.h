#pragma once
// The screens of a two-player versus match: its own pause and end panels, the
// second player's control canvas, and the picture of the winner on the end
// panel. The match controller hands a versus match's pause and end here.
#include <string>

#include "Object.h"
#include "Ref.h"

namespace brunthe {

class GUIManager;
class Text;

class SoloModeManager : public Component {
    BRUNTHE_COMPONENT(SoloModeManager)
public:
    static inline Ref<SoloModeManager> Instance;
    Ref<GUIManager> guiMan;
    Ref<GameObject> SoloModeEndgame;
    Ref<GameObject> SoloModePauseGame;
    Ref<GameObject> CanvasPlayer2;
    Ref<Text> txtTitle;

    void fields(FieldVisitor& f) override;
    void start() override;

    // Called by the match controller.
    void clickPause();
    // "1" on the defeat path (the fighter tagged "Player" fell), "2" on the victory path.
    void _OnEndGame(const std::string& numberPlayer);

    // Buttons of the versus panels.
    void click_Resume();
    void click_Retry();
    void click_Reset();
    void click_Menu();

private:
    GUIManager* controller();
};

// On the end panel's title: shows the picture of the winner the title names.
class WinP : public Component {
    BRUNTHE_COMPONENT(WinP)
public:
    Ref<GameObject> ima1;
    Ref<GameObject> ima2;
    Ref<Text> t;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void update() override;
};

}  // namespace brunthe
