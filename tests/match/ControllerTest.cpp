// The match controller on a real level scene: the frozen opening, pause and
// resume, unlocking on a win, leaving the scene, the joystick side, versus.
#include <gtest/gtest.h>

#include "Audio.h"
#include "AudioPlayers.h"
#include "BadLogic.h"
#include "Camera.h"
#include "CoinManager.h"
#include "LevelKeys.h"
#include "MatchWorld.h"
#include "RAMMode.h"
#include "SoloModeManager.h"
#include "Sta.h"
#include "StoredKeys.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

const char* kPauseButton = "GUIManager/Canvas/btnPause";
const char* kGuiPlay = "GUIManager/Canvas/GUIPlay";

// Finishes every enemy at once. The fight must already be running, so call startFight() first.
void win(MatchWorld& m) {
    for (HealthScript* e : m.enemies()) MatchWorld::finish(e);
    m.seconds(1.2);  // the victory sequence and the unlock step
}

}  // namespace

TEST(Controller, TheMatchOpensFrozenOnTheMissionsAndTheCountdownStartsTheFight) {
    MatchWorld m;
    m.open("Classic_1");
    // The test's seconds pass although the game's time scale is 0. However long the player reads,
    // no countdown may begin.
    m.seconds(3);  // a player reading the missions
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_TRUE(BadLogic::pause);
    EXPECT_TRUE(m.screenShown("mission"));
    EXPECT_FALSE(m.shown(kGuiPlay));
    EXPECT_FALSE(m.shown(kPauseButton));
    EXPECT_TRUE(m.events.of("countdown").empty());
    // The continue entry is stored as soon as the level opens, before any fighting.
    EXPECT_EQ(Store::getString(keys::MODE_CONTINUE), "Classic");
    EXPECT_EQ(Store::getInt(keys::LEVEL_CONTINUE), 1);

    m.press("SkipMission");
    m.frames(1);
    EXPECT_FALSE(m.screenShown("mission"));
    EXPECT_TRUE(m.shown(kGuiPlay));
    // The steps come at 0, 1, 2 and 3 s and GO! stands for one more, so at 3.9 s the match is
    // still frozen and 0.15 s later it runs.
    m.seconds(3.9);
    EXPECT_TRUE(BadLogic::pause) << "the world waits for GO! to end";
    EXPECT_EQ(Time::timeScale, 0.0f);
    m.seconds(0.15);
    EXPECT_FALSE(BadLogic::pause);
    EXPECT_TRUE(Sta::isJS);
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_TRUE(m.shown(kPauseButton));

    auto steps = m.events.of("countdown");
    ASSERT_EQ(steps.size(), 4u);
    const char* texts[] = {"3", "2", "1", "GO!"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[i]["text"], texts[i]);
        // Each step is measured from the first: "GO!" is due 3 s after "3". The countdown has to
        // keep real pace although the time scale is 0 meanwhile.
        EXPECT_NEAR(steps[i]["t"].get<double>() - steps[0]["t"].get<double>(), static_cast<double>(i), 0.02);
    }
}

TEST(Controller, ARestartSkipsTheMissionsAndOpensByItselfHalfASecondIn) {
    MatchWorld m;
    m.open("Classic_1");
    m.startFight();
    m.press("clickPause");
    m.press("click_Restart");
    m.frames(1);
    ASSERT_EQ(m.w.engine->sceneName(), "Classic_1");
    EXPECT_EQ(m.adsOpened().back(), "restar_game");
    // Taken after the reload, so that the first countdown's steps are left out and the delay is
    // measured from the new scene.
    const double reloaded = m.now();
    const size_t before = m.events.of("countdown").size();
    // Long enough for the first step at 0.5 s, too short for the second at 1.5 s; hence exactly
    // one more event below.
    m.seconds(0.6);
    EXPECT_FALSE(m.screenShown("mission"));
    auto steps = m.events.of("countdown");
    ASSERT_EQ(steps.size(), before + 1);
    EXPECT_NEAR(steps.back()["t"].get<double>() - reloaded, 0.5, 0.05);
    // The reload has used up the replay mark; left set, it would still be there for the next level
    // opened.
    EXPECT_FALSE(RAMMode::replayLevel);
}

TEST(Controller, AWinOpensTheNextLevelUnlessItAlreadyHoldsStars) {
    // A locked level becomes open, while one that holds 2 stars or is open already keeps its
    // value: a win must not overwrite earned stars.
    struct Case {
        int before, after;
    } cases[] = {{kLevelLocked, kLevelOpen}, {2, 2}, {kLevelOpen, kLevelOpen}};
    for (const Case& c : cases) {
        MatchWorld m;
        // boot() and load() are called apart, instead of open(), so that the store can be prepared
        // before the scene starts.
        m.boot("Classic_1");
        // A zero is not written, so the key stays as boot() left it.
        if (c.before) Store::setInt("Classic2", c.before);
        m.load();
        m.startFight();
        win(m);
        EXPECT_EQ(Store::getInt("Classic2"), c.after) << "before " << c.before;
        m.press("click_NextLevel");
        m.seconds(0.6);
        EXPECT_EQ(m.w.engine->sceneName(), "Classic_2");
        EXPECT_EQ(RAMMode::nameLevel, "2");
        // Entering the level must not change its stored value either.
        EXPECT_EQ(Store::getInt("Classic2"), c.after);
    }
}

TEST(Controller, WinningTheLastLevelOpensTheNextModeAndPaysFifty) {
    MatchWorld m;
    m.boot("Classic_1");
    // Makes Classic_1 the mode's last level. It has to come after boot() and before load(), so
    // that the match starts with it.
    RAMMode::maxlevel = 1;
    m.load();
    m.startFight();
    for (HealthScript* e : m.enemies()) MatchWorld::finish(e);
    m.seconds(1.05);
    // Finishing a mode writes two things: the next mode's first level as open, and the flag that
    // the mode itself is unlocked.
    EXPECT_EQ(Store::getInt("Warrior1"), kLevelOpen);
    EXPECT_EQ(Store::getInt("Warriorunlocked"), 1);
    EXPECT_EQ(Store::getInt("Classic2"), kLevelLocked) << "no level 2 in a mode of one";
    auto coins = m.events.of("coins");
    ASSERT_FALSE(coins.empty());
    // The bonus is the last coin change, and the stored amount must agree with the one in memory.
    EXPECT_EQ(coins.back()["delta"], 50);
    EXPECT_EQ(Store::getInt(keys::COIN), CoinManager::coin);

    m.press("click_NextLevel");
    m.seconds(0.6);
    EXPECT_EQ(RAMMode::nameMode, "Warrior");
    EXPECT_EQ(RAMMode::nameLevel, "1");
    // The mode after the new one is worked out afresh: Classic led to Warrior, and Warrior now
    // leads to Legend.
    EXPECT_EQ(RAMMode::keyModeNext, "Legend");
    EXPECT_EQ(m.w.engine->sceneName(), "Warrior_1") << "the next mode's first level follows";
}

TEST(Controller, PauseFreezesAtTheCameraAndResumeFollowsTheMusicOption) {
    for (int music : {0, 1}) {
        MatchWorld m;
        m.boot("Classic_1");
        Store::setInt(keys::MUSIC, music);
        m.load();
        m.startFight();
        m.seconds(1);
        m.press("clickPause");
        EXPECT_EQ(m.adsOpened().back(), "pause");
        EXPECT_TRUE(BadLogic::pause);
        EXPECT_EQ(Time::timeScale, 0.0f);
        GameObject* cam = m.w.engine->findWithTag("MainCamera");
        ASSERT_NE(cam, nullptr);
        // Pausing moves the controller's own object to the camera.
        EXPECT_EQ(m.controller().gameObject()->position(), cam->position());
        EXPECT_EQ(cam->getComponent<Camera>()->orthographicSize, 14.0f);
        EXPECT_FALSE(m.shown(kGuiPlay));
        EXPECT_FALSE(m.shown(kPauseButton));
        // The freeze and the advert come with the press itself; the pause screen is checked one
        // frame later.
        m.frames(1);
        EXPECT_TRUE(m.screenShown("pause"));

        const float timer = m.hud().timer;
        m.seconds(10);
        // Compared exactly, not nearly: not even one frame of the ten seconds may reach the fight
        // clock.
        EXPECT_EQ(m.hud().timer, timer) << "paused time is not fight time";

        m.press("click_UnPause");
        m.frames(1);
        EXPECT_FALSE(m.screenShown("pause"));
        EXPECT_FALSE(BadLogic::pause);
        EXPECT_EQ(Time::timeScale, 1.0f);
        EXPECT_TRUE(m.shown(kPauseButton));
        auto* music_ = m.w.engine->findObjectOfType<MusicManager>();
        ASSERT_TRUE(music_ && music_->admusicBG);
        // Resuming must not start music the player switched off: MUSIC 0 stays silent and 1 plays.
        EXPECT_EQ(music_->admusicBG->isPlaying(), music == 1) << "MUSIC " << music;
    }
}

TEST(Controller, LeavingForTheLevelListOrTheMenuLoadsTheTitleScene) {
    // Both ways lead to the same title scene after a fade of their own length; the stored ToLevel,
    // 1 or 0, is what tells them apart.
    struct Case {
        const char* command;
        double wait;
        int toLevel;
    } cases[] = {{"click_ToLevels", 0.5, 1}, {"ToMainMenu", 0.25, 0}};
    for (const Case& c : cases) {
        MatchWorld m;
        m.open("Classic_1");
        m.startFight();
        win(m);
        m.press(c.command);
        // Stops 0.05 s short of the fade's end, at 0.45 s or 0.20 s, where the level must still be
        // loaded.
        m.seconds(c.wait - 0.05);
        EXPECT_EQ(m.w.engine->sceneName(), "Classic_1") << c.command << " waits for its fade";
        while (m.w.engine->sceneName() != "Title" && m.now() < 60) m.frames(1);
        // The wait above gives up after 60 s of match time, so a scene that never loads fails here
        // instead of hanging the test.
        EXPECT_EQ(m.w.engine->sceneIndex(), 0);
        EXPECT_EQ(Store::getInt(keys::ToLevel), c.toLevel) << c.command;
    }
}

TEST(Controller, TheJoystickSideFollowsTheStoredChoiceAndItsButtons) {
    const char* left = "GUIManager/Canvas/canvasJoyLeft";
    const char* right = "GUIManager/Canvas/canvasJoyRight";
    MatchWorld m;
    m.boot("Classic_1");
    Store::setInt(keys::JOY_LEFT, 1);
    m.load();
    m.startFight();
    // The names run opposite ways: with the joystick on the left, canvasJoyRight is the one shown.
    EXPECT_TRUE(m.controller().joystickIsLeft);
    EXPECT_TRUE(m.shown(right));
    EXPECT_FALSE(m.shown(left));
    m.press("clickPause");
    // Only the button for the other side can be pressed; the one for the side in use is out of
    // reach.
    EXPECT_FALSE(m.canPress("changeJoyToLeft"));
    m.press("changeJoyToRight");
    // The press takes effect while still paused: the stored value, the controller's field and the
    // canvas shown all change without a reload.
    EXPECT_EQ(Store::getInt(keys::JOY_LEFT), 0);
    EXPECT_FALSE(m.controller().joystickIsLeft);
    EXPECT_TRUE(m.shown(left));
    EXPECT_FALSE(m.shown(right));
    EXPECT_TRUE(m.canPress("changeJoyToLeft"));
    EXPECT_FALSE(m.canPress("changeJoyToRight"));
}

TEST(Controller, VersusNamesTheWinnerAndLeavesMissionsAndLevelsAlone) {
    for (bool playerWins : {true, false}) {
        MatchWorld m;
        m.open("Classic_1");
        // The versus screens with the one part this needs: the end panel's title.
        GameObject* versus = m.w.engine->createObject("SoloModeManager");
        Text* title = m.w.engine->createObject("txtTitle", versus)->addComponent<Text>();
        versus->addComponent<SoloModeManager>()->txtTitle = title;
        m.controller().TwoPlayerSolo = true;  // before the match starts
        // The roster keeps its own versus flag beside the controller's; both are set before the
        // first frames run.
        m.roster().modeSolo = true;
        m.seconds(0.6);
        EXPECT_FALSE(m.screenShown("mission"));
        EXPECT_EQ(m.events.of("countdown").size(), 1u) << "versus opens by itself";
        // The countdown began about 0.5 s in and lasts 4 s, so at 4.6 s the fight is on.
        m.seconds(4);
        if (playerWins)
            MatchWorld::finish(m.enemies().at(0));
        else
            MatchWorld::finish(m.player());
        m.seconds(1.1);
        // The numbers are the reverse of what one might expect: the fighter m.player() returns
        // counts as player 2, the first enemy as player 1.
        EXPECT_EQ(title->text, playerWins ? "player 2 win !" : "player 1 win !");
        EXPECT_TRUE(m.events.of("mission").empty());
        EXPECT_FALSE(m.screenShown("end"));
        EXPECT_EQ(Store::getInt("Classic2"), kLevelLocked);
        EXPECT_EQ(Store::getInt("Classic1"), kLevelOpen);
    }
}
