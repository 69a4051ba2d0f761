#pragma once
// The controller of a match scene: opens the match frozen, starts the opening,
// pauses and resumes, reacts to the victory and the defeat, unlocks the next
// level or mode, revives, and leaves for the next level, the level list, the
// title scene or a restart.
#include <string>

#include "FighterPorts.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class EndGameScript;
class PauseGameScript;
class FadeScript;
class Button;

class GUIManager : public Component, public MatchControllerPort {
    BRUNTHE_COMPONENT(GUIManager)
public:
    Ref<GameObject> coinText;
    Ref<GameObject> rewards;
    Ref<GameObject> doubleC;
    Ref<GameObject> resur;
    static inline Ref<GUIManager> Instance;
    // An online match runs: no pause (a pause on one side would stop one of the two games).
    static inline bool onlineMatch = false;
    Ref<EndGameScript> endGameScript;
    Ref<PauseGameScript> pauseGameScript;
    Ref<GameObject> MissionPanel;
    Ref<FadeScript> fadeScript;
    bool modeBoxer_ = false;   // content: "modeBoxer"
    bool EndlessMode = false;
    Ref<GameObject> cam;
    bool endMode = false;
    Ref<Button> btnVideoAd;
    bool TwoPlayerSolo = false;
    bool joystickIsLeft = false;
    Ref<GameObject> btnJoyLeft;
    Ref<GameObject> btnJoyRight;
    bool NeverShowAgain = false;

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& ports) override;
    void awake() override;
    void onEnable() override;
    void start() override;

    // MatchControllerPort
    bool modeBoxer() const override { return modeBoxer_; }
    bool twoPlayerSolo() const override { return TwoPlayerSolo; }
    void onLose() override { OnLose(); }

    void offReady();
    void SkipMission();
    void click_Pause();
    void click_UnPause();
    void OnCompleted();
    void OnLose();
    void revivePlayer();
    void showVideoAd();
    void delayLoad_ToLevel2();
    void click_Restart();
    void click_NextLevel();
    void click_ToLevels();
    void ToMainMenu();
    void setInfoJoy();
    void changeJoyToLeft();
    void changeJoyToRight();

    // The level number of the current selection (0 when it is no number).
    static int currentLevel();

private:
    Seq fadeIn();
    Seq delay_ReplayLevel();
    Seq unlockNextLevel();
    Seq nextLevel();
    Seq toLevels();
    Seq toMainMenu();
    void moveToCamera();
    void unlockLevelAfter();
    void loadLevelOrList(const std::string& scene);
};

}  // namespace brunthe
