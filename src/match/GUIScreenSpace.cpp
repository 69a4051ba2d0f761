/*
 * Runs the match HUD: clock, coins, result banner and the opening countdown. awake hides the play
 * controls and the pause button until startCountReady shows the controls and starts the countReady
 * sequence, which shows the pause button and marks the fight as running at its end. From then on
 * update only drives the clock, stopped by the shared BadLogic flags. Result texts all pass
 * through banner, which emits an event and uses the same effect component that draws the
 * countdown.
 */
#include "GUIScreenSpace.h"

#include "ADManager.h"
#include "AudioPlayers.h"
#include "BadLogic.h"
#include "CameraPorts.h"
#include "CoinManager.h"
#include "Engine.h"
#include "Events.h"
#include "GUIManager.h"
#include "Registry.h"
#include "SlowMotionScript.h"
#include "Sta.h"
#include "Time.h"
#include "Ui.h"
#include "Texts.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(CountdownReadyEffect);
BRUNTHE_REGISTER_COMPONENT(BG);
BRUNTHE_REGISTER_COMPONENT(GUIScreenSpace);
BRUNTHE_UI_ACTION(GUIScreenSpace, clickPause);

namespace {
void show(const Ref<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

// ---- CountdownReadyEffect

void CountdownReadyEffect::fields(FieldVisitor& f) {
    f("txtNumber", txtNumber);
    f("anim", anim);
}

void CountdownReadyEffect::start() {
    if (txtNumber) txtNumber->gameObject()->setActive(false);
}

void CountdownReadyEffect::setText(const std::string& text) {
    if (!txtNumber) return;
    txtNumber->text = text;
    txtNumber->gameObject()->setActive(true);
    // Runs even when the text equals the last one, so a repeated text replays its animation too.
    if (anim) anim->rebind();
}

void CountdownReadyEffect::hide() {
    if (txtNumber) txtNumber->gameObject()->setActive(false);
}

// ---- BG

void BG::fields(FieldVisitor& f) {
    f("go", go);
    f("go2", go2);
}

void BG::update() {
    // Matches the exact literal countReady sends last, so the two must change together. Clearing p
    // makes this happen once, and go2 can be shown again later.
    if (p && go && go->text == "GO!") {
        show(go2, false);
        p = false;
    }
}

// ---- GUIScreenSpace

void GUIScreenSpace::fields(FieldVisitor& f) {
    f("txtTime", txtTime);
    f("txtCoin", txtCoin);
    f("countdownready", countdownready);
    f("panelWin_Lose", panelWin_Lose);
    f("GUIPlay", GUIPlay);
    f("btnPause", btnPause);
    f("CanvasPlayerSecond", CanvasPlayerSecond);
    f("canvasJoyLeft", canvasJoyLeft);
    f("canvasJoyRight", canvasJoyRight);
}

void GUIScreenSpace::providePorts(Ports& ports) {
    ports.provide<MatchHudPort>(this, lifeToken());
    ports.provide<ReadyCountdownPort>(this, lifeToken());
}

void GUIScreenSpace::awake() {
    if (!Instance) Instance = this;
    timer = 0;
    setCoin(CoinManager::coin);
    show(GUIPlay, false);
    // A scene that links the second player's canvas is a two-player match; start and
    // startCountReady rely on this.
    twoPlayer = static_cast<bool>(CanvasPlayerSecond);
    show(btnPause, false);
}

void GUIScreenSpace::start() {
    GUIManager* gm = GUIManager::Instance.get();
    endLessMode = gm && gm->EndlessMode;
    if (endLessMode) {
        if (txtCoin) txtCoin->gameObject()->setActive(false);
        // Not a scene field but found by path, so renaming either node leaves the title's text as
        // the scene has it.
        if (GameObject* t = gameObject()->find("GUIPlay/txtTitle")) txtTitleTime = t->getComponent<Text>();
        if (txtTitleTime) txtTitleTime->text = tr("hud.kill");
    }
    if (twoPlayer) show(CanvasPlayerSecond, false);
}

void GUIScreenSpace::update() {
    // An endless match leaves timer at 0 and txtTime to whoever calls setTextTime.
    if (endLessMode) return;
    if (BadLogic::win || BadLogic::lose || BadLogic::pause) return;
    timer += Time::deltaTime();
    // The cast drops the fraction: 59.9 seconds show as 59.
    setTextTime(static_cast<int>(timer));
}

void GUIScreenSpace::setTextTime(int time) {
    if (txtTime) txtTime->text = " " + std::to_string(time);
}

void GUIScreenSpace::setCoin(int value) {
    if (txtCoin) txtCoin->text = std::to_string(value);
}

void GUIScreenSpace::banner(const std::string& text) {
    Events::emit("banner", {{"text", text}});
    if (panelWin_Lose) panelWin_Lose->setText(text);
}

void GUIScreenSpace::jingle(const std::string& clip) {
    if (SoundManager* s = SoundManager::Instance.get()) s->playJingle(clip);
}

void GUIScreenSpace::setTextOnWin_Lose(const std::string& text) {
    banner(text);
    jingle("win");  // the mode's last level won
}
void GUIScreenSpace::setTextOnWin() {
    banner(tr("hud.win"));
    jingle("win");
}
void GUIScreenSpace::setTextOnLose() {
    banner(tr("hud.lose"));
    jingle("lose");
}
// These two show a banner without a jingle.
void GUIScreenSpace::setTextOnCompletedMode(const std::string& nameMode) { banner(nameMode); }
void GUIScreenSpace::setTextSoloMode(const std::string& text) { banner(Texts::format("hud.player_wins", {text})); }

void GUIScreenSpace::clearBanner() {
    if (panelWin_Lose) panelWin_Lose->hide();
}

void GUIScreenSpace::clickPause() {
    if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd("pause");
    if (GUIManager* gm = GUIManager::Instance.get()) gm->click_Pause();
}

// Compares the exact time, not the shown one: for 60, a timer of 60.0 passes and 60.5 fails,
// though the HUD reads 60 for both.
bool GUIScreenSpace::checkCompleteInSeconds(int value) const { return timer <= static_cast<float>(value); }

void GUIScreenSpace::startCountReady() {
    // setText activates only the number inside, so its parent has to be active for the countdown
    // to show.
    if (countdownready) countdownready->gameObject()->setActive(true);
    show(GUIPlay, true);
    if (twoPlayer) show(CanvasPlayerSecond, true);
    startSequence(countReady());
}

Seq GUIScreenSpace::countReady() {
    for (const char* step : {"3", "2", "1", "GO!"}) {
        Events::emit("countdown", {{"text", step}});
        if (countdownready) countdownready->setText(step);
        // Waits in real time, so the four steps take about four seconds whatever the time scale.
        co_await WaitRealtime{1.0f};
    }
    // Set only after "GO!" has stood for its second; PortraitCard reads this flag to tell whether
    // a fight is running.
    Sta::isJS = true;
    if (MusicManager* m = MusicManager::Instance.get()) m->playClipBG();
    if (SlowMotionScript* s = SlowMotionScript::Instance.get()) s->setCamstart(false);
    if (countdownready) {
        // The number is hidden apart from its parent, so activating the parent again does not
        // bring the old "GO!" back.
        if (countdownready->txtNumber) countdownready->txtNumber->gameObject()->setActive(false);
        countdownready->gameObject()->setActive(false);
    }
    if (GUIManager* gm = GUIManager::Instance.get()) gm->offReady();
    // An online match gets no pause button; showPauseButton keeps the same rule.
    show(btnPause, !GUIManager::onlineMatch);
}

void GUIScreenSpace::changeToLeft(bool state) {
    // Without a left canvas the right one stays as it is; otherwise exactly one side is asked to
    // show.
    if (!canvasJoyLeft) return;
    show(canvasJoyLeft, state);
    show(canvasJoyRight, !state);
}

void GUIScreenSpace::showPauseButton(bool on) { show(btnPause, on && !GUIManager::onlineMatch); }
void GUIScreenSpace::showGuiPlay(bool on) { show(GUIPlay, on); }

}  // namespace brunthe
