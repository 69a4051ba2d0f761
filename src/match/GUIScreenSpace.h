#pragma once
// The match HUD: fight clock (or endless kill count), coins, pause button,
// joystick canvases, the result banner and the opening countdown
// "3", "2", "1", "GO!" that starts the fight.
#include <string>

#include "CameraPorts.h"
#include "FighterPorts.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class Text;
class PanelAnimator;

// A text that replays its appearance animation with every new text.
class CountdownReadyEffect : public Component {
    BRUNTHE_COMPONENT(CountdownReadyEffect)
public:
    Ref<Text> txtNumber;
    Ref<PanelAnimator> anim;

    void fields(FieldVisitor& f) override;
    void start() override;
    void setText(const std::string& text);
    void hide();
};

// Hides a backdrop the first time the countdown reads "GO!".
class BG : public Component {
    BRUNTHE_COMPONENT(BG)
public:
    Ref<Text> go;
    Ref<GameObject> go2;
    bool p = true;

    void fields(FieldVisitor& f) override;
    void update() override;
};

class GUIScreenSpace : public Component, public MatchHudPort, public ReadyCountdownPort {
    BRUNTHE_COMPONENT(GUIScreenSpace)
public:
    bool twoPlayer = false;
    static inline Ref<GUIScreenSpace> Instance;
    Ref<Text> txtTime;
    Ref<Text> txtCoin;
    float timer = 0;
    Ref<CountdownReadyEffect> countdownready;
    Ref<CountdownReadyEffect> panelWin_Lose;
    Ref<GameObject> GUIPlay;
    Ref<GameObject> btnPause;
    Ref<GameObject> CanvasPlayerSecond;
    bool endLessMode = false;
    Ref<Text> txtTitleTime;
    Ref<GameObject> canvasJoyLeft;
    Ref<GameObject> canvasJoyRight;

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& ports) override;
    void awake() override;
    void start() override;
    void update() override;

    void setTextTime(int time);
    void setCoin(int value);
    void setTextOnWin_Lose(const std::string& text);
    void setTextOnWin();
    void setTextOnLose() override;
    void setTextOnCompletedMode(const std::string& nameMode);
    void setTextSoloMode(const std::string& text) override;
    // A revived player fights on under no result.
    void clearBanner();
    void clickPause();
    bool checkCompleteInSeconds(int value) const;
    void startCountReady() override;
    void changeToLeft(bool state);

    // MatchHudPort
    void showPauseButton(bool on) override;
    void showGuiPlay(bool on) override;

private:
    Seq countReady();
    void banner(const std::string& text);
    void jingle(const std::string& clip);  // the win or lose clip, through the sound player
};

}  // namespace brunthe
