/*
 * Runs the title scene: which panel is visible, the fades and camera moves between them, leaving
 * the game, and the entry into two-player scenes. StartManager settles the showcase flag and
 * first-run result in awake, and its start uses that result to open either the title or the level
 * panel. Button handlers then switch panels, and those that change scene check that it is
 * available, stop the music and load after a short real-time wait. Back and Exit share
 * Sta::backNum, which decides whether Space may still open the exit panel. Multiplayer and Skip
 * handle the versus menu.
 */
#include "TitleFlow.h"

#include "ADManager.h"
#include "AudioPlayers.h"
#include "Browser.h"
#include "CoinManager.h"
#include "CoreManager.h"
#include "EffectFadeCamera.h"
#include "Engine.h"
#include "Events.h"
#include "FadeScript.h"
#include "GfxSystem.h"
#include "Input.h"
#include "Log.h"
#include "MenuParts.h"
#include "Options.h"
#include "PayManager.h"
#include "RAMMode.h"
#include "Records.h"
#include "Registry.h"
#include "SceneNames.h"
#include "Selection.h"
#include "SelectModeManager.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Tags.h"
#include "Time.h"
#include "ToolManager.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(StartManager);
BRUNTHE_REGISTER_COMPONENT(Back);
BRUNTHE_REGISTER_COMPONENT(Exit);
BRUNTHE_REGISTER_COMPONENT(ExitPanel);
BRUNTHE_REGISTER_COMPONENT(DontDestroyOnLoadScript);
BRUNTHE_REGISTER_COMPONENT(Init);
BRUNTHE_REGISTER_COMPONENT(Multiplayer);
BRUNTHE_REGISTER_COMPONENT(Skip);

BRUNTHE_REGISTER_RECORD(StartManager, Records::NotInSummary) {
    field("linkSharegame", StartManager::linkSharegame);
    // Flipping one member is enough to give a result that differs from the one passed in.
    field("firstSetup", StartManager::firstSetup).changed([](FirstRunResult r) {
        r.loadLevel = !r.loadLevel;
        return r;
    });
    field("setupRan", StartManager::setupRan);
}

BRUNTHE_UI_ACTION(StartManager, one_player);
BRUNTHE_UI_ACTION(StartManager, activeSelectMode);
BRUNTHE_UI_ACTION(StartManager, activeLevelManager);
BRUNTHE_UI_ACTION(StartManager, levelMan_clickBack);
BRUNTHE_UI_ACTION(StartManager, modeMan_back);
BRUNTHE_UI_ACTION(StartManager, click_Back_Continue);
BRUNTHE_UI_ACTION(StartManager, click_Back_ComingSoon);
BRUNTHE_UI_ACTION(StartManager, click_EndlessMode);
BRUNTHE_UI_ACTION(StartManager, click_2Player);
BRUNTHE_UI_ACTION(StartManager, click_Exit);
BRUNTHE_UI_ACTION(StartManager, click_Yes_Exit);
BRUNTHE_UI_ACTION(StartManager, click_No_Exit);
BRUNTHE_UI_ACTION(StartManager, click_Options);
BRUNTHE_UI_ACTION(StartManager, click_Back_Options);
BRUNTHE_UI_ACTION(StartManager, click_Boosters);
BRUNTHE_UI_ACTION(StartManager, clik_Back_Boosters);
BRUNTHE_UI_ACTION(StartManager, OnGame);
BRUNTHE_UI_ACTION(StartManager, YS);
BRUNTHE_UI_ACTION(Exit, OnYes);
BRUNTHE_UI_ACTION(Exit, OnNo);
BRUNTHE_UI_ACTION(ExitPanel, SureClick);
BRUNTHE_UI_ACTION(ExitPanel, CancleClick);
BRUNTHE_UI_ACTION(Multiplayer, clickMultiplayer);
BRUNTHE_UI_ACTION(Multiplayer, back_multiplayer);
BRUNTHE_UI_ACTION(Multiplayer, clickVersus);
BRUNTHE_UI_ACTION(Multiplayer, back_versus);
BRUNTHE_UI_ACTION(Multiplayer, click_classic);
BRUNTHE_UI_ACTION(Multiplayer, click_Boxer);

namespace {

void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

void stopMusic() {
    if (MusicManager* m = MusicManager::Instance.get()) m->stopMusic();
}

}  // namespace

// The log line and the event go out even when there is no GfxSystem to ask for the quit.
void quitApplication() {
    Log::info("quit");
    Events::emit("quit");
    if (GfxSystem* g = GfxSystem::current()) g->requestQuit();
}

// ---- StartManager

void StartManager::fields(FieldVisitor& f) {
    f("GUIStart", GUIStart);
    f("GUISelectMode", GUISelectMode);
    f("GUISelect", GUISelect);
    f("GUIContinue", GUIContinue);
    f("GUIComingSoon", GUIComingSoon);
    f("GUIExit", GUIExit);
    f("GUIOptions", GUIOptions);
    f("GUIBoosters", GUIBoosters);
    f("fade", fade);
    f("isSucai", isSucai);
    f("title", title);
    f("shareLink", shareLink);
}

// The ADManager flag keeps the showcase on in scenes that have no StartManager.
bool StartManager::sucai() {
    StartManager* s = Instance.get();
    return (s && s->isSucai) || Zk::ADManager::isSucai;
}

// The showcase flag must be settled before FirstRunSetup, which takes it as an argument, and
// loadLevel must be set here because start branches on it.
void StartManager::awake() {
    Instance = Ref<StartManager>(this);
    if (isSucai) Zk::ADManager::isSucai = true;  // videos succeed at once in the showcase
    // After these two lines the scene's flag and the ADManager's flag agree, whichever of them was
    // set first.
    isSucai = isSucai || Zk::ADManager::isSucai;
    // Clears a pause or slow motion that may have been left on by the scene before.
    Time::setTimeScale(1);
    std::string channel;
    if (auto* core = Zk::CoreManager::Instance()) channel = core->GetChannel();
    FirstRunResult r = FirstRunSetup(isSucai, channel);
    loadLevel = r.loadLevel;
    firstTimePlayGame = r.firstTimePlayGame;
    if (title) title->text = r.titleText;
    // setupRan is static, so firstSetup keeps the result of the first title start while later
    // starts still use their own r.
    if (!setupRan) firstSetup = r;
    setupRan = true;
    // An empty link is skipped, which avoids a warning and keeps the link already taken.
    if (!shareLink.empty()) takeShareLink(shareLink);
}

// A refused link leaves linkSharegame as it was.
bool StartManager::takeShareLink(const std::string& link) {
    if (!Browser::isWebAddress(link)) {
        Log::warning("StartManager: the share link is not an http or https address; it is not used");
        return false;
    }
    linkSharegame = link;
    return true;
}

// Closes the overlay panels, then opens the title, or goes straight to the levels of the mode in
// RAMMode when loadLevel is set.
void StartManager::start() {
    show(GUIBoosters, false);
    show(GUIComingSoon, false);
    show(GUIContinue, false);
    show(GUIExit, false);
    show(GUIOptions, false);
    if (!loadLevel) {
        show(GUIStart, true);
        show(GUISelectMode, false);
        show(GUISelect, false);
        fadeIn(1.0f);
    } else {
        if (LevelManager* lm = LevelManager::Instance.get()) {
            // Without a SelectModeManager the level panel is filled from a default MODEINFO.
            MODEINFO info;
            if (SelectModeManager* sm = SelectModeManager::Instance.get()) info = sm->GetInfoMode(RAMMode::nameMode);
            lm->_setInfo(info);
        }
        show(GUIStart, false);
        activeLevelManager();
        // Resets the stored ToLevel now that the level panel has been opened, and saves so the
        // reset is kept.
        Store::setInt(keys::ToLevel, 0);
        Store::save();
    }
    if (MusicAndSoundMan* a = MusicAndSoundMan::Instance.get()) a->changeInfo();
    if (MusicManager* m = MusicManager::Instance.get()) m->playClipBG();
    CoinManager::GetToltalStar();
}

void StartManager::fadeIn(float d) {
    if (FadeScript* f = fade.get()) f->loadIn(d);
}

void StartManager::cameraMove(int n) {
    if (EffectFadeCamera* c = EffectFadeCamera::Instance.get()) c->PlayEffect(n);
}

// Opens the continue panel in place of the title. It is also the last step of going back from the
// mode panel.
void StartManager::one_player() {
    fadeIn(0.25f);
    cameraMove(0);
    show(GUIContinue, true);
    show(GUIStart, false);
}

// Hides the panels on both sides of mode selection, as it is reached forwards from the continue
// panel and backwards from the level panel.
void StartManager::activeSelectMode() {
    Time::setTimeScale(1);
    show(GUIContinue, false);
    show(GUIStart, false);
    show(GUISelect, false);
    show(GUISelectMode, true);
    fadeIn(0.25f);
    cameraMove(0);
}

// Opens the level panel but doesn't fill it: LevelManager::_setInfo has to run first, as both the
// mode button and start do.
void StartManager::activeLevelManager() {
    show(GUIContinue, false);
    show(GUISelectMode, false);
    show(GUIStart, false);
    show(GUISelect, true);
    fadeIn(0.25f);
    cameraMove(1);
}

void StartManager::levelMan_clickBack() { activeSelectMode(); }

// Hides the mode panel here because one_player hides only the title.
void StartManager::modeMan_back() {
    show(GUIStart, false);
    show(GUISelectMode, false);
    one_player();
}

void StartManager::click_Back_Continue() {
    fadeIn(0.25f);
    cameraMove(1);
    show(GUIContinue, false);
    show(GUIStart, true);
}

// Closes the notice and also returns to the title, whichever panel the notice was opened over.
void StartManager::click_Back_ComingSoon() {
    show(GUIComingSoon, false);
    click_Back_Continue();
}

void StartManager::showComingSoon() { show(GUIComingSoon, true); }

// The scene check comes before any fade or panel change, so a missing scene leaves the menu usable
// behind the notice.
void StartManager::click_EndlessMode() {
    if (!sceneAvailable(std::string(scenes::kEndless), "StartManager")) return showComingSoon();
    fadeIn(0.5f);
    cameraMove(1);
    show(GUIStart, false);
    show(GUIContinue, false);
    startSequence(loadSceneSeq(std::string(scenes::kEndless)));
}

void StartManager::click_2Player() {
    if (!sceneAvailable(std::string(scenes::kTwoPlayer), "StartManager")) return showComingSoon();
    fadeIn(0.25f);
    cameraMove(1);
    show(GUIStart, false);
    show(GUIContinue, false);
    startSequence(loadSceneSeq(std::string(scenes::kTwoPlayer)));
}

// Takes the name by value because the sequence outlives the call that starts it; a reference to
// the caller's temporary string would be gone after the wait. Real time keeps the delay
// independent of the time scale.
Seq StartManager::loadSceneSeq(std::string scene) {
    stopMusic();
    co_await WaitRealtime{0.25f};
    Engine::current().loadScene(scene);
}

void StartManager::click_Exit() {
    show(GUIExit, true);
    show(GUIComingSoon, false);
}

void StartManager::click_Yes_Exit() { quitApplication(); }

void StartManager::click_No_Exit() {
    show(GUIExit, false);
    show(GUIComingSoon, false);
}

// The title is not hidden, so the options lie over it. Opening exit, options or boosters also
// closes a coming-soon notice.
void StartManager::click_Options() {
    show(GUIOptions, true);
    show(GUIComingSoon, false);
}

void StartManager::click_Back_Options() {
    fadeIn(0.25f);
    cameraMove(1);
    show(GUIOptions, false);
    show(GUIStart, true);
    show(GUIComingSoon, false);
}

void StartManager::click_Boosters() {
    fadeIn(0.25f);
    cameraMove(1);
    show(GUIBoosters, true);
    show(GUIComingSoon, false);
}

void StartManager::clik_Back_Boosters() {
    fadeIn(0.25f);
    cameraMove(0);
    show(GUIBoosters, false);
    show(GUIComingSoon, false);
}

// Touches the title panel alone; when a level is picked, the level panel stays up while the screen
// fades out.
void StartManager::offAll() { show(GUIStart, false); }

void StartManager::fade_LoadOut(float duration) {
    if (FadeScript* f = fade.get()) f->loadOut(duration);
}

void StartManager::OnGame() {
    if (auto* p = Zk::PayManager::Instance()) p->OpenMoreGame();
}

void StartManager::YS() {
    if (auto* c = Zk::CoreManager::Instance()) c->OpenPrivacyPolicy();
}

// ---- Back

void Back::fields(FieldVisitor& f) { f("panel", panel); }

// A PanelExit found under the tagged object replaces the panel set in the scene; if either lookup
// fails, the scene's panel is kept.
void Back::start() {
    if (GameObject* ca = Engine::current().findWithTag(tags::kOffersUi))
        if (GameObject* p = ca->childNamed("PanelExit")) panel = Ref<GameObject>(p);
}

void Back::showPanel() {
    Log::info("fanhui");
    if (panel) panel->setActive(true);
}

// Escape works on each press, while Space works only with backNum at 0. If both go down in one
// frame, Escape raises the count first and Space is ignored.
void Back::update() {
    if (Input::getKeyDown(Key::Escape)) {
        // Every press asks about leaving; the exit panel lies over every other
        // panel, which stays as it was for a "no".
        auto* pay = Zk::PayManager::Instance();
        // When the pay manager supports its own exit dialog, neither the advert nor the local
        // panel is opened.
        if (pay && pay->IsSupportExit()) {
            pay->OpenExitGame();
        } else {
            if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd("exit_game");
            showPanel();
        }
        Sta::backNum += 1;
    }
    if (Input::getKeyDown(Key::Space) && Sta::backNum == 0) {
        showPanel();
        Sta::backNum += 1;
    }
}

// ---- Exit, ExitPanel

void Exit::fields(FieldVisitor& f) { f("panel", panel); }

// Keeps a single exit object across scene loads. The early return for a duplicate leaves live
// pointing at the first one, and the check for this lets the same object pass.
void Exit::awake() {
    Engine& engine = Engine::current();
    if (Exit* first = live.get(); first && first != this) {
        gameObject()->tag = tags::kUntagged;  // not found by the back key while it goes
        engine.destroy(gameObject());
        return;
    }
    live = Ref<Exit>(this);
    engine.dontDestroyOnLoad(gameObject());
}

// Clears the count and lets the ToolManager act, if there is one, before the application's own
// quit request.
void Exit::OnYes() {
    Sta::backNum = 0;
    if (auto* t = Zk::ToolManager::Instance()) t->ApplicationExit();
    quitApplication();
}

void Exit::OnNo() {
    // Back at 0, Space can open the panel again.
    Sta::backNum = 0;
    show(panel, false);
}

void ExitPanel::SureClick() { quitApplication(); }
// Hides its own object and leaves Sta::backNum alone, unlike Exit::OnNo.
void ExitPanel::CancleClick() { gameObject()->setActive(false); }

void DontDestroyOnLoadScript::awake() { Engine::current().dontDestroyOnLoad(gameObject()); }

void Init::start() { Sta::isJS = false; }

// ---- Multiplayer

void Multiplayer::fields(FieldVisitor& f) {
    f("GUIMultiplayer", GUIMultiplayer);
    f("GUIVersus", GUIVersus);
    f("panelBlock", panelBlock);
}

// Instance is set here and not in an awake, and the versus panel is hidden at the same time. A
// Skip must therefore be enabled after this has run for its shortcut to show the panel.
void Multiplayer::start() {
    Instance = Ref<Multiplayer>(this);
    show(GUIMultiplayer, false);
    show(GUIVersus, false);
    show(panelBlock, false);
}

void Multiplayer::clickMultiplayer() { show(GUIMultiplayer, true); }
void Multiplayer::back_multiplayer() { show(GUIMultiplayer, false); }
void Multiplayer::clickVersus() { show(GUIVersus, true); }
void Multiplayer::back_versus() { show(GUIVersus, false); }
namespace {
// Returns whether the scene can be loaded, and shows the title's coming-soon notice when it can't,
// so callers just return on false.
bool versusAvailable(std::string_view scene) {
    if (sceneAvailable(std::string(scene), "Multiplayer")) return true;
    if (StartManager* s = StartManager::Instance.get()) s->showComingSoon();
    return false;
}
}  // namespace

void Multiplayer::click_classic() {
    if (!versusAvailable(scenes::kTwoPlayer)) return;
    // Shown only after the availability check, because apart from start nothing in this class
    // hides panelBlock again.
    show(panelBlock, true);
    startSequence(loadSeq(std::string(scenes::kTwoPlayer)));
}
void Multiplayer::click_Boxer() {
    if (!versusAvailable(scenes::kTwoPlayerBoxer)) return;
    show(panelBlock, true);
    startSequence(loadSeq(std::string(scenes::kTwoPlayerBoxer)));
}

// Holds its own copy of the name across the half-second wait, as StartManager::loadSceneSeq does.
Seq Multiplayer::loadSeq(std::string scene) {
    stopMusic();
    co_await WaitRealtime{0.5f};
    Engine::current().loadScene(scene);
}

// Enabling this object acts like a click on versus; without a Multiplayer instance nothing
// happens.
void Skip::onEnable() {
    if (Multiplayer* m = Multiplayer::Instance.get()) m->clickVersus();
}

}  // namespace brunthe
