// Two-player versus in its scenes: who is named the winner, the versus pause
// and end panels, the restart, and nothing stored for a level.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "BadLogic.h"
#include "FixLegContact.h"
#include "GUIManager.h"
#include "Joystick.h"
#include "Physics.h"
#include "LiveMatch.h"
#include "RAMMode.h"
#include "SoloModeManager.h"
#include "Store.h"
#include "Time.h"
#include "TypeAttack.h"
#include "Ui.h"

namespace brunthe::test {
namespace {

// Paths from the scene root to the versus panels; the tests append the names of the children to
// them.
const std::string kEnd = "GUI_Solo/panelEndSolo";
const std::string kPause = "GUI_Solo/panelPauseSolo";
const std::string kSecondCanvas = "GUI_Solo/CanvasPlayer2";

// Clicks the button directly, without a pointer, so the test has to check for itself that a player
// could see it. A failed assertion leaves this helper but not the test that called it.
void press(LiveMatch& w, const std::string& path) {
    GameObject* o = w.objectAt(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path;
    o->getComponent<Button>()->click();
}

// Past the automatic opening and its countdown: the fight runs.
void toFight(LiveMatch& w) {
    w.seconds(4.7);
    // The pause flag holds through the opening and the countdown, so its release is the sign that
    // the fight has begun.
    ASSERT_FALSE(BadLogic::pause);
}

TEST(Versus, TheSideThatFallsNamesTheOtherAsTheWinner) {
    struct Case {
        const char* falls;  // tag of the fighter that falls
        const char* banner, *title, *shown, *hidden;
    };
    // The tags and the player numbers cross over: the fighter tagged Enemy is player one, so its
    // fall makes player 2 the winner. Banner and title differ in the case of their first letter,
    // and the picture depends on that.
    const Case cases[] = {
        {"Enemy", "Player 2 win !", "player 2 win !", "ima2", "ima1"},
        {"Player", "Player 1 win !", "player 1 win !", "ima1", "ima2"},
    };
    for (const Case& c : cases) {
        LiveMatch w;
        ASSERT_TRUE(w.load("2 Player"));
        toFight(w);
        ASSERT_TRUE(w.kill(c.falls));
        ASSERT_EQ(w.events.of("banner").size(), 1u) << c.falls;
        EXPECT_EQ(w.events.of("banner")[0]["text"], c.banner);
        EXPECT_FALSE(w.visible(kEnd)) << "the banner first";
        // The end panel waits one real second after the kill, so 1.1 s is just past it.
        w.seconds(1.1);
        ASSERT_TRUE(w.visible(kEnd)) << c.falls;
        EXPECT_EQ(w.objectAt(kEnd + "/Card/txtTitle")->getComponent<Text>()->text, c.title);
        EXPECT_TRUE(w.visible(kEnd + "/Card/" + c.shown)) << c.falls;
        EXPECT_FALSE(w.visible(kEnd + "/Card/" + c.hidden)) << c.falls;
        EXPECT_FALSE(w.visible(kSecondCanvas));
        EXPECT_FALSE(w.visible("GUIManager/Canvas/GUIPlay"));
        EXPECT_FALSE(w.visible("GUIManager/GUI_/panelEndgame")) << "not the single-player end screen";
        EXPECT_EQ(Time::timeScale, 0.0f);
    }
}

TEST(Versus, TheWinnersPictureFollowsTheLowerCaseTitleOnly) {
    LiveMatch w;
    ASSERT_TRUE(w.load("2 Player"));
    w.frames(1);
    auto* title = w.objectAt(kEnd + "/Card/txtTitle")->getComponent<Text>();
    GameObject* ima1 = w.objectAt(kEnd + "/Card/ima1");
    GameObject* ima2 = w.objectAt(kEnd + "/Card/ima2");
    // The panel is opened by hand without a fight, so the title text alone decides which picture
    // appears.
    w.objectAt(kEnd)->setActive(true);
    title->text = "Player 1 win !";  // the banner's wording is not the title's
    w.frames(1);
    EXPECT_FALSE(ima1->activeSelf());
    EXPECT_FALSE(ima2->activeSelf());
    title->text = "player 2 win !";
    w.frames(1);
    EXPECT_TRUE(ima2->activeSelf());
    // The title changes a second time while the panel is open. The new picture is added and the
    // earlier one is not taken away, so a match that set both titles in turn would show both
    // pictures.
    title->text = "player 1 win !";
    w.frames(1);
    EXPECT_TRUE(ima1->activeSelf());
    EXPECT_TRUE(ima2->activeSelf()) << "a picture once shown stays";
}

TEST(Versus, PausingShowsTheVersusPanelAndHidesTheSecondJoystickUntilResumed) {
    LiveMatch w;
    ASSERT_TRUE(w.load("2 Player"));
    w.frames(2);
    EXPECT_FALSE(w.visible(kSecondCanvas)) << "hidden until the countdown";
    toFight(w);
    EXPECT_TRUE(w.visible(kSecondCanvas));
    // One press has to do three things that are checked below: show the versus panel, hide the
    // second joystick, and stop the match through both the pause flag and the time scale. Resuming
    // has to undo them all.
    press(w, "GUIManager/Canvas/btnPause");
    w.frames(1);
    EXPECT_TRUE(w.visible(kPause));
    EXPECT_FALSE(w.visible("GUIManager/GUI_/panelPause")) << "not the single-player pause screen";
    EXPECT_FALSE(w.visible(kSecondCanvas));
    EXPECT_TRUE(BadLogic::pause);
    EXPECT_EQ(Time::timeScale, 0.0f);
    press(w, kPause + "/Card/btnResume");
    w.frames(1);
    EXPECT_FALSE(w.visible(kPause));
    EXPECT_TRUE(w.visible(kSecondCanvas));
    EXPECT_TRUE(w.visible("GUIManager/Canvas/GUIPlay"));
    EXPECT_FALSE(BadLogic::pause);
    // Asks for a running clock rather than a scale of exactly 1.
    EXPECT_GT(Time::timeScale, 0.0f);
}

TEST(Versus, EitherRestartReloadsTheSceneAndGoesStraightToTheOpening) {
    for (const std::string& button : {kPause + "/Card/btnReset", kEnd + "/Card/btnRetry"}) {
        LiveMatch w;
        ASSERT_TRUE(w.load("2 Player"));
        toFight(w);
        // The path of the button tells how to reach it: the reset button lies on the pause panel,
        // the retry button on the end panel, which needs a kill and the wait after it.
        if (button.find("Pause") != std::string::npos) {
            press(w, "GUIManager/Canvas/btnPause");
        } else {
            w.kill("Enemy");
            w.seconds(1.1);
        }
        w.frames(1);
        // Both values are taken right before the press. The event log runs on across the reload,
        // so the old size is also the index of the new match's first countdown event.
        int scene = w.engine().sceneId();
        size_t countdowns = w.events.of("countdown").size();
        press(w, button);
        w.frames(2);  // the load at the end of the first frame, the new match's start in the second
        // Exactly one more: a press that loads nothing or loads the scene twice fails here.
        EXPECT_EQ(w.engine().sceneId(), scene + 1) << button;
        EXPECT_EQ(w.engine().sceneName(), "2 Player");
        EXPECT_FALSE(RAMMode::replayLevel) << "the new match took it";
        EXPECT_FALSE(w.visible("GUIManager/GUI_/panelMission"));
        w.seconds(0.6);
        // Must stop the test when no new event has come, because the next line reads the log at
        // the old size.
        ASSERT_GT(w.events.of("countdown").size(), countdowns) << button;
        EXPECT_EQ(w.events.of("countdown")[countdowns]["text"], "3");
        // Long enough for the whole countdown to pass. A second opening in the new match would log
        // another "3" and raise the count to two.
        w.seconds(4.0);
        size_t threes = 0;
        for (size_t i = countdowns; i < w.events.of("countdown").size(); ++i)
            threes += w.events.of("countdown")[i]["text"] == "3";
        EXPECT_EQ(threes, 1u) << button << ": one opening, one countdown";
    }
}

TEST(Versus, AMatchStoresNoLevelState) {
    LiveMatch w;
    ASSERT_TRUE(w.load("2 Player"));
    w.frames(1);
    // Taken after the scene has loaded and run a frame, so values written at start-up are not held
    // against the match.
    auto before = Store::all();
    toFight(w);
    w.kill("Enemy");  // the path that wins a campaign level and unlocks the next
    w.seconds(1.5);
    ASSERT_TRUE(w.visible(kEnd));
    for (auto& [key, value] : Store::all()) {
        if (key == "COIN") continue;  // the kill coins are paid in versus too
        auto it = before.find(key);
        // A key that was not there before fails just as a changed value does.
        EXPECT_TRUE(it != before.end() && it->second == value) << key << " was written";
    }
}

TEST(Versus, OneKeyboardDrivesBothFightersWasdForPlayerOneArrowsForPlayerTwo) {
    struct Case {
        DeviceKey key;
        const char* mover;  // the fighter the key steers, by tag
        const char* still;
        float direction;    // of its main body along x
    };
    // D and A steer the fighter tagged Enemy, which is player one, and the arrows steer the one
    // tagged Player. Multiplying by the direction lets one comparison serve both ways: a velocity
    // of -3 to the left becomes 3.
    const Case cases[] = {
        {DeviceKey::D, "Enemy", "Player", 1},
        {DeviceKey::A, "Enemy", "Player", -1},
        {DeviceKey::Right, "Player", "Enemy", 1},
        {DeviceKey::Left, "Player", "Enemy", -1},
    };
    for (const Case& c : cases) {
        // A new world for every key, so speed and position from one case do not carry over into
        // the next.
        LiveMatch w;
        ASSERT_TRUE(w.load("2 Player"));
        toFight(w);
        GameObject* mover = w.living(c.mover).front();
        GameObject* still = w.living(c.still).front();
        auto* moverBody = mover->getComponent<Rigidbody2D>();
        auto* stillBody = still->getComponent<Rigidbody2D>();
        InputDevices::setKey(c.key, true);
        w.seconds(0.3);
        EXPECT_GT(moverBody->velocity().x * c.direction, 2.0f) << c.mover;
        // The other fighter is a physical body that may sway a little either way, so its speed is
        // held below 1 instead of being compared with zero.
        EXPECT_LT(std::fabs(stillBody->velocity().x), 1.0f) << c.still;
        // The key state belongs to the input devices and not to this world, so the key is released
        // before the next case presses another.
        InputDevices::setKey(c.key, false);
    }
}

TEST(Versus, TheBoxingSceneFightsWithGlovesAndWithoutLegUntangling) {
    LiveMatch w;
    ASSERT_TRUE(w.load("2PlayerBoxer"));
    w.frames(2);
    ASSERT_TRUE(GUIManager::Instance->modeBoxer());
    ASSERT_TRUE(GUIManager::Instance->TwoPlayerSolo);
    for (const char* tag : {"Player", "Enemy"}) {
        GameObject* f = w.living(tag).front();
        EXPECT_TRUE(f->getComponentsInChildren<FixLegContact>(true).empty()) << tag;
        // The two names are spaced differently before the bracket and have to be written exactly
        // as the fighter has them, since the result of the lookup is used at once.
        for (const char* fist : {"2Quad_Hand_Left (1)", "2Quad_Hand_Right(1)"})
            EXPECT_EQ(f->childNamed(fist)->getComponent<TypeAttack>()->typeAttack, TYPE_ATTACK::GLOVES) << tag;
    }
}

}  // namespace
}  // namespace brunthe::test
