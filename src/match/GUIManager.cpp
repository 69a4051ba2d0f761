/*
 * Runs a match scene from its frozen opening to the load of the next scene. start() resets the
 * shared BadLogic flags, chooses between mission panel, tutorial and immediate opening, and stops
 * time; SkipMission() then starts the zoom or the countdown, and offReady() sets play going.
 * Pause, victory and defeat stop time again and bring up their panels. Leaving, except by restart,
 * goes through a sequence that waits in real time for the fade and then loads a scene. What the
 * next scene must know travels in RAMMode and Store.
 */
#include "GUIManager.h"

#include <cstdlib>

#include "ADManager.h"
#include "AudioPlayers.h"
#include "BadLogic.h"
#include "CoinManager.h"
#include "Content.h"
#include "EndScreens.h"
#include "EnemiesManager.h"
#include "Engine.h"
#include "Events.h"
#include "FadeScript.h"
#include "GUIScreenSpace.h"
#include "LevelKeys.h"
#include "Log.h"
#include "MatchEvents.h"
#include "MatchPorts.h"
#include "PlayerMovement.h"
#include "RAMMode.h"
#include "Registry.h"
#include "SceneNames.h"
#include "SlowMotionScript.h"
#include "SoloModeManager.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Tags.h"
#include "Time.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(GUIManager);
BRUNTHE_UI_ACTION(GUIManager, SkipMission);
BRUNTHE_UI_ACTION(GUIManager, click_Pause);
BRUNTHE_UI_ACTION(GUIManager, click_UnPause);
BRUNTHE_UI_ACTION(GUIManager, click_Restart);
BRUNTHE_UI_ACTION(GUIManager, click_NextLevel);
BRUNTHE_UI_ACTION(GUIManager, click_ToLevels);
BRUNTHE_UI_ACTION(GUIManager, ToMainMenu);
BRUNTHE_UI_ACTION(GUIManager, revivePlayer);
BRUNTHE_UI_ACTION(GUIManager, changeJoyToLeft);
BRUNTHE_UI_ACTION(GUIManager, changeJoyToRight);
BRUNTHE_UI_ACTION(GUIManager, showVideoAd);

namespace {
// Both overloads accept an empty reference, so callers can pass optional scene parts without
// testing them first.
void show(const Ref<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
void show(Component* c, bool on) {
    if (c) c->gameObject()->setActive(on);
}
const char* kTutorial = "canvasTutorial";

// The time scale of a running match: slow motion's, or the plain one without it.
float runningTimeScale() {
    SlowMotionScript* s = SlowMotionScript::Instance.get();
    return s ? s->normalTimeScale() : 1.0f;
}
}  // namespace

void GUIManager::fields(FieldVisitor& f) {
    f("coinText", coinText);
    f("rewards", rewards);
    f("doubleC", doubleC);
    f("resur", resur);
    f("endGameScript", endGameScript);
    f("pauseGameScript", pauseGameScript);
    f("MissionPanel", MissionPanel);
    f("fadeScript", fadeScript);
    f("modeBoxer", modeBoxer_);
    f("EndlessMode", EndlessMode);
    f("btnVideoAd", btnVideoAd);
    f("TwoPlayerSolo", TwoPlayerSolo);
    f("btnJoyLeft", btnJoyLeft);
    f("btnJoyRight", btnJoyRight);
}

void GUIManager::providePorts(Ports& ports) { ports.provide<MatchControllerPort>(this, lifeToken()); }

int GUIManager::currentLevel() { return std::atoi(RAMMode::nameLevel.c_str()); }

void GUIManager::awake() {
    if (!fadeScript) fadeScript = getComponentInChildren<FadeScript>(true);
    // The first controller to wake keeps the place; a later one does not replace it while it
    // lives.
    if (!Instance) Instance = this;
}

void GUIManager::onEnable() {
    show(endGameScript.get(), true);
    show(pauseGameScript.get(), true);
    // start() hides the mission panel again for endless, replayed and two-player matches, and when
    // the tutorial takes its place.
    show(MissionPanel, true);
}

void GUIManager::start() {
    Engine& engine = Engine::current();
    // The first child is scene-level content kept under the controller only in
    // the file (the camera); it must not follow the controller when that moves.
    // Done here, not at creation: a child moved out while its parent wakes
    // would miss its own waking.
    if (!gameObject()->children().empty()) gameObject()->children().front()->setParent(nullptr, true);
    // The stored joystick side is read only in scenes that have the left button; elsewhere
    // joystickIsLeft keeps its default and the HUD is not told.
    if (btnJoyLeft) {
        joystickIsLeft = Store::getInt(keys::JOY_LEFT) != 0;
        setInfoJoy();
    }
    // These flags are shared by the whole program and outlive a scene, so the last match's result
    // must be cleared before this one begins.
    BadLogic::win = false;
    BadLogic::lose = false;
    BadLogic::boosterStengh = false;
    cam = engine.findWithTag(tags::kMainCamera);
    BadLogic::pause = true;
    startSequence(fadeIn());

    bool opening = false;
    if (EndlessMode) {
        show(MissionPanel, false);
        startSequence(delay_ReplayLevel());
        opening = true;
    } else if (RAMMode::replayLevel) {
        // The flag was set by click_Restart() and is used up here, so a later match entered
        // normally shows its mission panel again.
        show(MissionPanel, false);
        startSequence(delay_ReplayLevel());
        RAMMode::replayLevel = false;
        opening = true;
    } else if (!TwoPlayerSolo) {
        // Despite the name, true means that the tutorial is still to be shown: the stored value is
        // 0.
        NeverShowAgain = Store::getInt(keys::NEVERSHOWAGAIN) == 0;
        if (NeverShowAgain) {
            // Until the tutorial's content exists the mission panel stays up:
            // hiding it with nothing to bring it back would stall the match.
            std::string err;
            if (Content::loadJson(std::string("templates/") + kTutorial + ".json", err)) {
                engine.instantiate(kTutorial);
                show(MissionPanel, false);
            } else {
                Log::info("no tutorial content; the mission panel stays");
            }
        }
    }
    if (TwoPlayerSolo) {
        show(MissionPanel, false);
        // A restarted versus match already has its opening: a second one
        // would count down twice and zoom at double speed.
        if (!opening) startSequence(delay_ReplayLevel());
    }

    endMode = false;
    Store::setString(keys::MODE_CONTINUE, RAMMode::nameMode);
    Store::setInt(keys::LEVEL_CONTINUE, currentLevel());
    Store::save();
    // Compared as text: level "12" of a mode with maxlevel 12 is the last one. unlockLevelAfter(),
    // OnCompleted() and nextLevel() all branch on this.
    endMode = RAMMode::nameLevel == std::to_string(RAMMode::maxlevel);
    if (EndlessMode && btnVideoAd) {
        UiCall call;
        call.target = gameObject();
        // The name has to match the action registered for showVideoAd at the top, as the button
        // finds the method by this text.
        call.method = "GUIManager.showVideoAd";
        btnVideoAd->onClickCalls.push_back(call);
        // The card holds the kill counts: a video that revives nobody must
        // not leave the lose screen without them (nor without a second try).
        engine.ports().connect<EndlessReviveDeclined>(lifeToken(), [this](const EndlessReviveDeclined&) {
            if (btnVideoAd && btnVideoAd->gameObject()->parent()) btnVideoAd->gameObject()->parent()->setActive(true);
        });
    }
    Time::setTimeScale(0);
}

Seq GUIManager::fadeIn() {
    co_await WaitRealtime{0.25f};
    if (fadeScript) fadeScript->loadIn(0.5f);
    Time::setTimeScale(0);
}

Seq GUIManager::delay_ReplayLevel() {
    // Longer than the 0.25 s in fadeIn(), which sets the time scale to 0 when its wait ends: an
    // opening that had already set time going would be frozen again.
    co_await WaitRealtime{0.5f};
    SkipMission();
}

// Reached from a button or from delay_ReplayLevel(). It only begins the opening; the match stays
// paused until offReady() is called.
void GUIManager::SkipMission() {
    if (SlowMotionScript* s = SlowMotionScript::Instance.get())
        s->startCamZoom();  // starts the HUD's countdown beside the zoom
    else if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get())
        hud->startCountReady();  // no slow motion in the scene: the opening is the countdown alone
    if (MusicManager* m = MusicManager::Instance.get()) m->PlayClip();
}

// Undoes the freeze made by start(): time runs and the pause flag falls together, so neither may
// be lifted alone.
void GUIManager::offReady() {
    Time::setTimeScale(runningTimeScale());
    BadLogic::pause = false;
}

// Called just before a pause or end panel is shown, so that the controller's children appear where
// the camera now stands. start() has already detached the first child; otherwise a camera among
// the children would be moved along.
void GUIManager::moveToCamera() {
    if (!cam) return;
    Vec2 c = cam->position();
    gameObject()->setPosition(c);  // 2D placement: its own depth is untouched
}

void GUIManager::click_Pause() {
    // Returns before anything is touched, so music, flags and time stay as they were.
    if (onlineMatch) return;
    if (EnemiesManager* e = EnemiesManager::Instance.get()) e->findeEnemies();
    if (MusicManager* m = MusicManager::Instance.get()) m->pauseBG();
    BadLogic::pause = true;
    moveToCamera();
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) {
        show(hud->GUIPlay, false);
        show(hud->btnPause, false);
    }
    if (TwoPlayerSolo) {
        if (SoloModeManager* s = SoloModeManager::Instance.get()) s->clickPause();
    } else {
        show(pauseGameScript.get(), true);
    }
    Time::setTimeScale(0);
    if (SlowMotionScript* s = SlowMotionScript::Instance.get()) s->SetCamNormal();
}

void GUIManager::click_UnPause() {
    if (MusicManager* m = MusicManager::Instance.get(); m && Store::getInt(keys::MUSIC) == 1) m->playBG();
    BadLogic::pause = false;
    // Goes back to slow motion's own normal scale, not to a fixed 1, so a scene with a different
    // running speed keeps it.
    Time::setTimeScale(runningTimeScale());
    // In a two-player match the pause went to SoloModeManager and this panel was not opened, so
    // there is nothing to close.
    if (!TwoPlayerSolo) show(pauseGameScript.get(), false);
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) {
        show(hud->GUIPlay, true);
        show(hud->btnPause, true);
    }
}

// Reached from EnemiesManager::victory() one second after the last enemy fell. In a two-player
// match this path reports "2", while OnLose() reports "1"; the end panel, the missions and the
// mode unlock are for the other matches.
void GUIManager::OnCompleted() {
    if (MusicManager* m = MusicManager::Instance.get()) m->stopMusic();
    BadLogic::pause = true;
    moveToCamera();
    if (TwoPlayerSolo) {
        if (SoloModeManager* s = SoloModeManager::Instance.get()) s->_OnEndGame("2");
    } else {
        show(endGameScript.get(), true);
        if (endGameScript) endGameScript->onWin();
        if (auto* m = port<MissionJudgePort>()) m->_setAllMisssion(true, RAMMode::nameMode, RAMMode::nameLevel);
        // Finishing a mode's last level opens level 1 of the next mode, marks that mode unlocked
        // and pays 50 coins. The bonus is paid even when no mode follows.
        if (endMode) {
            const std::string& next = RAMMode::keyModeNext;
            // A last mode has no next one: there is nothing to open.
            if (!next.empty()) {
                openLevel(next, 1);
                Store::setInt(modeUnlockedKey(next), 1);
            }
            Store::save();
            CoinManager::coin += 50;
            CoinManager::UpCoin();
            emitCoins(50);
        }
    }
    if (SlowMotionScript* s = SlowMotionScript::Instance.get()) s->SetCamNormal();
    Time::setTimeScale(0);
}

void GUIManager::delayLoad_ToLevel2() { startSequence(unlockNextLevel()); }

void GUIManager::unlockLevelAfter() {
    // Only a won level opens the next: winning level 4 opens 5. The last level is left out because
    // OnCompleted() opens the next mode instead.
    if (BadLogic::win && !endMode) openLevel(RAMMode::nameMode, currentLevel() + 1);
}

Seq GUIManager::unlockNextLevel() {
    co_await WaitRealtime{0.1f};
    unlockLevelAfter();
    Store::save();
}

// Stops the match as OnCompleted() does, but with the losing screen and the missions judged as not
// won. revivePlayer() can take the match up again from here.
void GUIManager::OnLose() {
    if (Sta::isResur) show(resur, true);
    if (Sta::isPlayAD) {
        if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd("dj_mfzs");
        // Cleared once used, so the next defeat does not open this ad again unless the flag is set
        // anew.
        Sta::isPlayAD = false;
    }
    if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd("level_fail");
    if (MusicManager* m = MusicManager::Instance.get()) m->stopMusic();
    BadLogic::pause = true;
    moveToCamera();
    if (TwoPlayerSolo) {
        if (SoloModeManager* s = SoloModeManager::Instance.get()) s->_OnEndGame("1");
    } else {
        show(endGameScript.get(), true);
        if (endGameScript) endGameScript->_onLose(EndlessMode);
        if (auto* m = port<MissionJudgePort>()) m->_setAllMisssion(false, RAMMode::nameMode, RAMMode::nameLevel);
    }
    if (SlowMotionScript* s = SlowMotionScript::Instance.get()) s->SetCamNormal();
    Time::setTimeScale(0);
    // Hidden last, after _onLose(), so the reward parts end up off whatever the end screen did
    // with them.
    show(coinText, false);
    show(rewards, false);
    show(doubleC, false);
}

// Reverses OnLose(): the panel, the flags, the music and the time scale are restored before the
// player is revived, so the fighter comes back into a running match. Clearing lose also lets
// EnemiesManager declare a victory again.
void GUIManager::revivePlayer() {
    show(endGameScript.get(), false);
    BadLogic::lose = false;
    BadLogic::pause = false;
    if (MusicManager* m = MusicManager::Instance.get()) m->playClipBG();
    Time::setTimeScale(runningTimeScale());
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) hud->clearBanner();
    if (PlayerMovement* p = PlayerMovement::Instance.get()) p->revivePlayer();
}

void GUIManager::showVideoAd() {
    if (auto* relay = port<VideoReviveRelayPort>()) {
        // The relay is told to revive before the video is requested. The button's parent is then
        // hidden, and the EndlessReviveDeclined handler from start() brings it back. Without a
        // relay nothing changes on screen.
        relay->setRevivePlayer();
        relay->ShowAd("");
        if (btnVideoAd && btnVideoAd->gameObject()->parent()) btnVideoAd->gameObject()->parent()->setActive(false);
    }
}

void GUIManager::click_Restart() {
    if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd("restar_game");
    Sta::isJS = false;
    Engine& engine = Engine::current();
    engine.loadScene(engine.sceneIndex());
    // Read by start() of the reloaded scene, which then skips the mission panel and goes straight
    // to the opening.
    RAMMode::replayLevel = true;
}

void GUIManager::click_NextLevel() {
    if (fadeScript) fadeScript->loadOut(0.25f);
    startSequence(nextLevel());
}

Seq GUIManager::nextLevel() {
    // Twice the 0.25 s fade begun by click_NextLevel(), so the screen is already covered when the
    // scene changes.
    co_await WaitRealtime{0.5f};
    Engine& engine = Engine::current();
    if (endMode) {
        auto m = RAMMode::_MODEINFO(RAMMode::keyModeNext);
        if (RAMMode::keyModeNext.empty() || !m || m->keyMode != RAMMode::keyModeNext) {
            // No next mode (a lookup that fails keeps the previous entry): the
            // end of the campaign leads back to the level list.
            Log::warning("no mode after " + RAMMode::nameMode);
            Store::setInt(keys::ToLevel, 1);
            Store::save();
            engine.loadScene(scenes::kTitleBuildIndex);
            co_return;
        }
        // The four mode values are replaced as a set: the next start() compares nameLevel with
        // maxlevel to find the last level, and keyModeNext must already name the mode after this
        // new one.
        RAMMode::nameMode = m->keyMode;
        RAMMode::maxlevel = m->maxLevel;
        RAMMode::keyModeNext = m->keyNext;
        RAMMode::nameUI = m->nameUI;
        loadLevelOrList(levelSceneName(m->keyMode, 1));
        RAMMode::nameLevel = "1";
    } else {
        int next = currentLevel() + 1;
        loadLevelOrList(levelSceneName(RAMMode::nameMode, next));
        // Changed even when the scene is missing and the level list is loaded instead, so the
        // selection and the opened level both move on: from "4" to "5".
        RAMMode::nameLevel = std::to_string(next);
        openLevel(RAMMode::nameMode, next);
    }
}

// A level the build does not have yet would leave the player on a faded-out
// screen; the level list is the way on.
void GUIManager::loadLevelOrList(const std::string& scene) {
    Engine& engine = Engine::current();
    // A negative index means that the build has no such scene.
    if (engine.buildIndexOf(scene) >= 0) {
        engine.loadScene(scene);
        return;
    }
    Log::warning("no scene " + scene + " in the build; back to the level list");
    Store::setInt(keys::ToLevel, 1);
    Store::save();
    engine.loadScene(scenes::kTitleBuildIndex);
}

void GUIManager::click_ToLevels() {
    Sta::isJS = false;
    if (MusicManager* m = MusicManager::Instance.get()) m->stopMusic();
    if (fadeScript) fadeScript->loadOut(0.5f);
    startSequence(toLevels());
}

Seq GUIManager::toLevels() {
    co_await WaitRealtime{0.5f};
    // A player who won and leaves by the level list also gets the next level opened. It comes
    // before the save so that both changes are written together.
    unlockLevelAfter();
    // toMainMenu() loads the same scene without setting this key; the stored 1 is what sets the
    // way to the level list apart.
    Store::setInt(keys::ToLevel, 1);
    Store::save();
    Engine::current().loadScene(scenes::kTitleBuildIndex);
}

void GUIManager::ToMainMenu() {
    if (MusicManager* m = MusicManager::Instance.get()) m->stopMusic();
    if (fadeScript) fadeScript->loadOut(0.15f);
    startSequence(toMainMenu());
}

Seq GUIManager::toMainMenu() {
    // Outlasts the 0.15 s fade that ToMainMenu() started. No level is unlocked on this way out.
    co_await WaitRealtime{0.25f};
    Engine::current().loadScene(scenes::kTitleBuildIndex);
}

// The HUD call takes the opposite of joystickIsLeft. Each button is shown only while its side is
// not in use, so with the joystick on the right only btnJoyLeft is visible.
void GUIManager::setInfoJoy() {
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) hud->changeToLeft(!joystickIsLeft);
    show(btnJoyLeft, !joystickIsLeft);
    show(btnJoyRight, joystickIsLeft);
}

void GUIManager::changeJoyToLeft() {
    // A repeated press changes nothing and costs no write to the store.
    if (joystickIsLeft) return;
    joystickIsLeft = true;
    Store::setInt(keys::JOY_LEFT, 1);
    Store::save();
    setInfoJoy();
}

void GUIManager::changeJoyToRight() {
    if (!joystickIsLeft) return;
    joystickIsLeft = false;
    Store::setInt(keys::JOY_LEFT, 0);
    Store::save();
    setInfoJoy();
}

}  // namespace brunthe
