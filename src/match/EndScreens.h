#pragma once
// The screens around a single-player fight: the end screen (win, lose,
// endless), the pause screen with its booster-slot covers, the revive offer
// and the revive itself, the rule that shows "next" only after a win, and the
// title screen's entry that reopens the last level started.
#include <string>
#include <vector>

#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class Text;
class HealthScript;

class EndGameScript : public Component {
    BRUNTHE_COMPONENT(EndGameScript)
public:
    Ref<GameObject> doubleC;
    Ref<GameObject> titleLose;
    Ref<GameObject> titleWin;
    Ref<GameObject> btnNextLevel;
    Ref<GameObject> endgameNormal;
    Ref<GameObject> endLessModeGo;
    Ref<Text> txtBestkill;
    Ref<Text> txtCurrentkill;
    Ref<Text> txtCoinsEarned;  // the endless variant's coins of this match ("+N")

    void fields(FieldVisitor& f) override;
    void start() override;

    void onWin();
    void _onLose(bool endlessMode);
    void getBestKill();

private:
    int coinsAtStart_ = 0;
};

class PauseGameScript : public Component {
    BRUNTHE_COMPONENT(PauseGameScript)
public:
    static inline Ref<PauseGameScript> Instance;
    Ref<GameObject> panelBlockModeEndless;
    std::vector<Ref<GameObject>> blockItem;  // health, strength, kill
    bool state = false;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;

    void setStateBlock(bool a, bool b, bool c);
};

class Resur : public Component {
    BRUNTHE_COMPONENT(Resur)
public:
    static inline Ref<Resur> instance;
    Ref<HealthScript> p;
    Ref<GameObject> g;
    Ref<GameObject> g2;
    Ref<GameObject> resur;

    void awake() override;
    void start() override;
    void Resu();
};

// On the revive offer: its buttons.
class Control : public Component {
    BRUNTHE_COMPONENT(Control)
public:
    Ref<::brunthe::Resur> r;

    void start() override;
    void OnWatchResur();
    void CallBack(bool isTrue);
    void Success();
    void Resur();
    void Fail();
    void OnBack();
};

class Hide : public Component {
    BRUNTHE_COMPONENT(Hide)
public:
    Ref<GameObject> win;
    Ref<GameObject> fail;
    Ref<GameObject> next;

    void fields(FieldVisitor& f) override;
    void update() override;
};

class ContinueScript : public Component {
    BRUNTHE_COMPONENT(ContinueScript)
public:
    Ref<Text> txtInfo;
    Ref<Text> txtbestKIll;
    std::string modeName;
    int levelName = 0;
    int bestkill = 0;
    bool continueLevel = false;

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;  // the texts again in a newly chosen language
    void OnClickContinue();

private:
    Seq loadContinue();
    void showRecord();
    int shownLanguage_ = -1;
};

}  // namespace brunthe
