/*
 * Switches the panels around a fight and carries out what their buttons ask. A revive runs from
 * Control, which requests the ad, to Resur::Resu, which takes back the loss flags in BadLogic and
 * on the player. The continue entry reads the stored mode and level at start, and a press rebuilds
 * the RAMMode selection before loading that level's scene. The best kill count passes through
 * Store: the end screen raises it and the continue entry shows it. Scene references are checked
 * before use, so a scene without some panel simply skips that step.
 */
#include "EndScreens.h"

#include "ADManager.h"
#include "AudioPlayers.h"
#include "BadLogic.h"
#include "CoinManager.h"
#include "EndlessModeManager.h"
#include "Engine.h"
#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "HealthScript.h"
#include "Log.h"
#include "MatchPorts.h"
#include "MovementScript.h"
#include "PlayerMovement.h"
#include "RAMMode.h"
#include "Registry.h"
#include "SelectModeManager.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Tags.h"
#include "Ui.h"
#include "Texts.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(EndGameScript);
BRUNTHE_REGISTER_COMPONENT(PauseGameScript);
BRUNTHE_REGISTER_COMPONENT(Resur);
BRUNTHE_REGISTER_COMPONENT(Control);
BRUNTHE_REGISTER_COMPONENT(Hide);
BRUNTHE_REGISTER_COMPONENT(ContinueScript);
BRUNTHE_UI_ACTION(Control, OnWatchResur);
BRUNTHE_UI_ACTION(Control, Success);
BRUNTHE_UI_ACTION(Control, Resur);
BRUNTHE_UI_ACTION(Control, Fail);
BRUNTHE_UI_ACTION(Control, OnBack);
BRUNTHE_UI_ACTION(ContinueScript, OnClickContinue);

namespace {
// An unset reference is ignored, so callers can pass optional panels without checking them.
void show(const Ref<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
void hideHudPlay() {
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) {
        show(hud->GUIPlay, false);
        show(hud->btnPause, false);
    }
}
}  // namespace

// ---- EndGameScript

void EndGameScript::fields(FieldVisitor& f) {
    f("doubleC", doubleC);
    f("titleLose", titleLose);
    f("titleWin", titleWin);
    f("btnNextLevel", btnNextLevel);
    f("endgameNormal", endgameNormal);
    f("endLessModeGo", endLessModeGo);
    f("txtBestkill", txtBestkill);
    f("txtCurrentkill", txtCurrentkill);
    f("txtCoinsEarned", txtCoinsEarned);
}

void EndGameScript::start() {
    // The baseline for the coins earned; _onLose subtracts it from the current total.
    coinsAtStart_ = CoinManager::coin;
    gameObject()->setActive(false);
}

void EndGameScript::onWin() {
    Sta::isJS = false;
    if (GUIManager* gm = GUIManager::Instance.get()) gm->delayLoad_ToLevel2();
    // The flag chooses the ad placement for one win only: it is cleared here, so the next win uses
    // "level_win" unless something sets it again.
    if (Sta::isPlayAD) {
        if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd("dj_mfzs");
        Sta::isPlayAD = false;
    } else {
        if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd("level_win");
    }
    hideHudPlay();
    show(titleWin, true);
    show(titleLose, false);
    show(btnNextLevel, true);
    show(endgameNormal, true);
    show(endLessModeGo, false);
    if (Sta::isReadyDouble) show(doubleC, true);
}

// The endless variant replaces the whole normal panel with its own, so the titles and the next
// button are set only in the other branch.
void EndGameScript::_onLose(bool endlessMode) {
    Sta::isJS = false;
    hideHudPlay();
    if (endlessMode) {
        show(endgameNormal, false);
        show(endLessModeGo, true);
        getBestKill();
        if (txtCoinsEarned) {
            // With 120 coins at the start and 165 now the text is "+45"; with 100 now it is "-20",
            // the minus coming from to_string.
            const int earned = CoinManager::coin - coinsAtStart_;
            txtCoinsEarned->text = (earned >= 0 ? "+" : "") + std::to_string(earned);
        }
    } else {
        show(endgameNormal, true);
        show(endLessModeGo, false);
        show(titleLose, true);
        show(titleWin, false);
        show(btnNextLevel, false);
    }
}

void EndGameScript::getBestKill() {
    EndlessModeManager* endless = EndlessModeManager::Instance_.get();
    // Without an endless manager the count is 0, which cannot beat a stored best of 0 or more.
    int count = endless ? endless->count : 0;  // the kills of the endless match
    int best = Store::getInt(keys::BESTKILL);
    // Only a strictly higher count is written. With a stored best of 12, 15 kills save 15 and both
    // texts show 15, while 12 kills leave the store untouched.
    if (count > best) {
        Store::setInt(keys::BESTKILL, count);
        Store::save();
        best = count;
    }
    if (txtBestkill) txtBestkill->text = std::to_string(best);
    if (txtCurrentkill) txtCurrentkill->text = std::to_string(count);
}

// ---- PauseGameScript

void PauseGameScript::fields(FieldVisitor& f) {
    f("panelBlockModeEndless", panelBlockModeEndless);
    f("blockItem", blockItem);
}

void PauseGameScript::awake() { Instance = this; }

// Endless mode is settled once, here: its single panel covers the items, the separate covers are
// hidden, and setStateBlock does nothing from then on.
void PauseGameScript::start() {
    GUIManager* gm = Engine::current().findObjectOfType<GUIManager>(true);
    state = gm && gm->EndlessMode;
    show(panelBlockModeEndless, state);
    if (state)
        for (auto& b : blockItem) show(b, false);
    gameObject()->setActive(false);
}

void PauseGameScript::setStateBlock(bool a, bool b, bool c) {
    if (state) return;
    const bool on[3] = {a, b, c};
    // The flags match blockItem by position; the loop ends at the shorter of the two, so a list
    // with fewer than three covers is fine.
    for (size_t i = 0; i < 3 && i < blockItem.size(); ++i) show(blockItem[i], on[i]);
}

// ---- Resur

void Resur::awake() { instance = this; }

void Resur::start() {
    Engine& engine = Engine::current();
    if (GameObject* player = engine.findWithTag(tags::kPlayer)) p = player->getComponent<HealthScript>();
    // These objects are found by name and path, so renaming one in the scene leaves its reference
    // null and Resu skips that step.
    if (GameObject* gui = engine.find("GUI_")) {
        g = gui->find("panelEndgame");
        resur = gui->find("panelEndgame/Image");
    }
    if (GameObject* canvas = engine.find("Canvas")) g2 = canvas->find("GUIPlay");
}

// Reverses a loss in place, without reloading the scene: control returns to the player, the lose
// and pause flags drop, the end panel gives way to the play HUD, and the player's own death state
// is cleared before the ragdoll is stood up.
void Resur::Resu() {
    if (p && p->movement) p->movement->setEnabled(true);
    BadLogic::lose = false;
    show(g, false);
    BadLogic::pause = false;
    show(g2, true);
    if (p) {
        p->dame = 0;
        p->deathed = false;
    }
    show(resur, false);
    if (GUIManager* gm = GUIManager::Instance.get()) gm->click_UnPause();
    BadLogic::boosterStengh = true;
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) hud->clearBanner();
    // The death took the ragdoll apart; without standing it up again the
    // revived player would fight on as a heap of loose parts.
    if (p && PlayerMovement::Instance && PlayerMovement::Instance->gameObject() == p->gameObject())
        PlayerMovement::Instance->revivePlayer();
}

// ---- Control

void Control::start() {
    // The revive component is expected on the main camera. The full qualification is needed
    // because inside this class plain Resur names the member function.
    if (GameObject* cam = Engine::current().findWithTag(tags::kMainCamera)) r = cam->getComponent<::brunthe::Resur>();
}

void Control::OnWatchResur() {
    auto* ad = Zk::ADManager::Instance();
    // Without an ad manager the press does nothing: no revive and no failure path.
    if (!ad) return;
    ad->OpenAd("level_fail_mfzs", Zk::ADCallback::whileAlive(this, [](Control* self, Zk::ADResult result, const Zk::ADParam*) {
                   // Only Success revives; every other result goes to Fail, which logs and leaves
                   // the offer open.
                   if (result == Zk::ADResult::Success)
                       self->Resur();
                   else
                       self->Fail();
               }));
}

void Control::CallBack(bool isTrue) {
    if (isTrue)
        Resur();
    else
        Fail();
}

void Control::Success() { Resur(); }

void Control::Resur() {
    Log::info("观看视频成功，复活");
    // If start found no revive component, the press is logged and nothing else happens.
    if (r) r->Resu();
}

void Control::Fail() { Log::info("看复活视频失败"); }

void Control::OnBack() { gameObject()->setActive(false); }

// ---- Hide

void Hide::fields(FieldVisitor& f) {
    f("win", win);
    f("fail", fail);
    f("next", next);
}

void Hide::update() {
    // fail is tested first, so it wins when both titles are active. With neither active, next
    // keeps whatever state it had. Running every frame, this overrides a state set elsewhere.
    if (fail && fail->activeSelf())
        show(next, false);
    else if (win && win->activeSelf())
        show(next, true);
}

// ---- ContinueScript

void ContinueScript::fields(FieldVisitor& f) {
    f("txtInfo", txtInfo);
    f("txtbestKIll", txtbestKIll);
}

void ContinueScript::start() {
    modeName = Store::getString(keys::MODE_CONTINUE);
    levelName = Store::getInt(keys::LEVEL_CONTINUE);
    bestkill = Store::getInt(keys::BESTKILL);
    // An empty stored mode name means there is no level to continue; OnClickContinue and
    // showRecord both rely on this flag.
    continueLevel = !modeName.empty();
    // With nothing to continue the entry is shown but cannot be pressed.
    if (auto* b = getComponent<Button>()) b->interactable = continueLevel;
    showRecord();
}

void ContinueScript::update() {
    // The texts are rebuilt only when the language generation has moved on, not every frame.
    if (shownLanguage_ != Texts::generation()) showRecord();
}

void ContinueScript::showRecord() {
    // Recorded before drawing, so update() does not draw the same language again on the next
    // frame.
    shownLanguage_ = Texts::generation();
    if (txtInfo) {
        txtInfo->key.clear();  // written here, not from the scene's key
        if (continueLevel) {
            std::string name;
            if (SelectModeManager* s = SelectModeManager::Instance.get())
                name = s->GetInfoMode(modeName).nameUI;
            // Without the mode buttons the catalogue of the run names the mode.
            if (name.empty() && RAMMode::MODEINFOS)
                for (const MODEINFO& m : *RAMMode::MODEINFOS)
                    if (m.keyMode == modeName) {
                        name = m.nameUI;
                        break;
                    }
            txtInfo->text = Texts::format("end.mode_level", {name, std::to_string(levelName)});
        } else {
            txtInfo->text = tr("end.not_available");
        }
    }
    if (txtbestKIll) {
        txtbestKIll->key.clear();
        txtbestKIll->text = Texts::format("end.best_kill", {std::to_string(bestkill)});
    }
}

void ContinueScript::OnClickContinue() {
    // Repeats the button's own lock, for calls that do not come through a Button on this object.
    if (!continueLevel) return;
    if (auto* t = port<TitleScreenPort>()) {
        t->offAll();
        // The same half second that loadContinue waits, so the scene changes when the fade has had
        // its time.
        t->fade_LoadOut(0.5f);
    }
    startSequence(loadContinue());
}

Seq ContinueScript::loadContinue() {
    if (MusicManager* m = MusicManager::Instance.get()) m->stopMusic();
    // The whole selection, as a level button makes it: a game started afresh
    // knows the mode's level count and the mode after it only from here, and
    // without them a win of the mode's last level would not end the mode.
    const MODEINFO* entry = nullptr;
    // Declared outside the block below because entry may point to it until selectMode has read it.
    MODEINFO fromButtons;
    if (SelectModeManager* s = SelectModeManager::Instance.get()) {
        fromButtons = s->GetInfoMode(modeName);
        // The returned entry is accepted only if its key matches; otherwise the catalogue is
        // searched instead.
        if (fromButtons.keyMode == modeName) entry = &fromButtons;
    }
    if (!entry && RAMMode::MODEINFOS)
        for (const MODEINFO& m : *RAMMode::MODEINFOS)
            if (m.keyMode == modeName) {
                entry = &m;
                break;
            }
    if (entry) RAMMode::selectMode(*entry);
    else {
        Log::warning("continue: no mode " + modeName + " in the catalogue; only its key is set");
        RAMMode::nameMode = modeName;
    }
    // Level and speed are set before the wait and the load, so they are in place when the new
    // scene starts.
    RAMMode::nameLevel = std::to_string(levelName);
    BadLogic::speedVelocity = Store::getFloat(keys::GAMESPEED);
    co_await WaitRealtime{0.5f};
    // Scenes are named by mode key and level: key "Mode" with level 3 loads "Mode_3".
    Engine::current().loadScene(modeName + "_" + std::to_string(levelName));
}

}  // namespace brunthe
