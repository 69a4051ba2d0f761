#pragma once
// The title scene's manager and the small pieces of the scene flow: the fade's
// callers, the back key and its exit panel, objects kept across loads, the
// scene start-up reset, the shortcut into versus, and the multiplayer menu.
#include <string>

#include "FirstRun.h"
#include "MatchPorts.h"
#include "Object.h"
#include "Ports.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class FadeScript;
class Text;

class StartManager : public Component, public TitleScreenPort {
    BRUNTHE_COMPONENT(StartManager)
public:
    static inline Ref<StartManager> Instance;
    Ref<GameObject> GUIStart;
    Ref<GameObject> GUISelectMode;
    Ref<GameObject> GUISelect;
    Ref<GameObject> GUIContinue;
    Ref<GameObject> GUIComingSoon;
    Ref<GameObject> GUIExit;
    Ref<GameObject> GUIOptions;
    Ref<GameObject> GUIBoosters;
    Ref<FadeScript> fade;
    bool loadLevel = false;
    bool firstTimePlayGame = false;
    bool isSucai = false;
    Ref<Text> title;
    // The share and rating link: configuration, taken only when it is an http
    // or https address (anything else is refused with a log line).
    static inline std::string linkSharegame;
    std::string shareLink;  // scene data, copied into linkSharegame when created
    // Takes `link` as the share link when it is a web address; false (logged) when refused.
    static bool takeShareLink(const std::string& link);

    // What the set-up of the run's first title start found (the runner's boot summary).
    static inline FirstRunResult firstSetup;
    static inline bool setupRan = false;

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& p) override { p.provide<TitleScreenPort>(this, lifeToken()); }
    void awake() override;
    void start() override;

    void one_player();
    void activeSelectMode();
    void activeLevelManager();
    void levelMan_clickBack();
    void modeMan_back();
    void click_Back_Continue();
    void click_Back_ComingSoon();
    void click_EndlessMode();
    void click_2Player();
    void click_Exit();
    void click_Yes_Exit();
    void click_No_Exit();
    void click_Options();
    void click_Back_Options();
    void click_Boosters();
    void clik_Back_Boosters();
    void offAll() override;
    void fade_LoadOut(float duration) override;
    void OnGame();
    void YS();

    // A load that cannot happen (the scene is not in this build): the
    // coming-soon notice instead, and the panels stay as they are.
    void showComingSoon();

    // The showcase switch of this run: the scene's value or the runner's.
    static bool sucai();

private:
    void fadeIn(float d);
    void cameraMove(int n);
    Seq loadSceneSeq(std::string scene);
};

// Quits the application: the window loop (or the headless run) stops after this frame.
void quitApplication();

class Back : public Component {
    BRUNTHE_COMPONENT(Back)
public:
    Ref<GameObject> panel;
    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

private:
    void showPanel();
};

class Exit : public Component {
    BRUNTHE_COMPONENT(Exit)
public:
    // The one kept across loads; a title scene opened again brings a second
    // panel, which removes itself so the back key finds the first.
    static inline Ref<Exit> live;
    Ref<GameObject> panel;
    void fields(FieldVisitor& f) override;
    void awake() override;
    void OnYes();
    void OnNo();
};

class ExitPanel : public Component {
    BRUNTHE_COMPONENT(ExitPanel)
public:
    void SureClick();
    void CancleClick();
};

class DontDestroyOnLoadScript : public Component {
    BRUNTHE_COMPONENT(DontDestroyOnLoadScript)
public:
    void awake() override;
};

class Init : public Component {
    BRUNTHE_COMPONENT(Init)
public:
    void start() override;
};

class Multiplayer : public Component {
    BRUNTHE_COMPONENT(Multiplayer)
public:
    static inline Ref<Multiplayer> Instance;
    Ref<GameObject> GUIMultiplayer;
    Ref<GameObject> GUIVersus;
    Ref<GameObject> panelBlock;

    void fields(FieldVisitor& f) override;
    void start() override;
    void clickMultiplayer();
    void back_multiplayer();
    void clickVersus();
    void back_versus();
    void click_classic();
    void click_Boxer();

private:
    Seq loadSeq(std::string scene);
};

class Skip : public Component {
    BRUNTHE_COMPONENT(Skip)
public:
    void onEnable() override;
};

}  // namespace brunthe
