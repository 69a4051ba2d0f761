// The title scene's flow: first run, panels, the return to the level list, the
// fade, the back key and its exit panel, loads of scenes the build lacks.
#include <gtest/gtest.h>

#include "BuildListWithout.h"

#include "CoinManager.h"
#include "DailyReward.h"
#include "EffectFadeCamera.h"
#include "Engine.h"
#include "FadeScript.h"
#include "MenuWorld.h"
#include "Options.h"
#include "RAMMode.h"
#include "Selection.h"
#include "Sta.h"
#include "Time.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Drives the title scene in a headless world: a test loads "Title", calls panel handlers or
// presses keys, steps frames, then reads which canvas objects are visible. Tests that need a
// special start write Store keys or statics before the load, because the scene acts on them while
// it starts. The panel order matters for the back key: an open overlay takes the press first, then
// the panels step back one by one, and the exit panel comes last.
class TitleFlow : public MenuWorld {};

TEST_F(TitleFlow, FreshStoreRunsTheFirstRunSetUpAndOpensOnTheTitleMenu) {
    load("Title");
    // The member says that this start is the first one, while the stored key, already 1 here,
    // keeps the next start from counting as first again.
    EXPECT_TRUE(title().firstTimePlayGame);
    EXPECT_FALSE(title().loadLevel);
    EXPECT_EQ(Store::getInt(keys::FirstTimePlayGame), 1);
    // 4 marks a level that is open but not yet won; a win replaces it with 1 to 3 stars.
    EXPECT_EQ(Store::getInt("Classic1"), 4);
    EXPECT_EQ(Store::getInt(keys::COIN), 100);
    // The balance lives twice, in the store and in this static, and both must hold the starting
    // 100.
    EXPECT_EQ(CoinManager::coin, 100);
    EXPECT_TRUE(shown("Canvas/GUIStart"));
    for (const char* p : {"Canvas/GUIContinue", "Canvas/GUISelectMode", "Canvas/GUISelect", "Canvas/GUIOptions",
                          "Canvas/GUIBoosters", "Canvas/GUIExit", "Canvas/GUIComingSoon"})
        EXPECT_FALSE(shown(p)) << p;
    EXPECT_EQ(at("Canvas/GUIStart/txtTitle")->getComponent<Text>()->text, "Brunthe");
}

TEST_F(TitleFlow, TheOppoChannelNamesTheGameVelkor) {
    phone.channel = "oppo";
    load("Title");
    EXPECT_EQ(at("Canvas/GUIStart/txtTitle")->getComponent<Text>()->text, "Velkor");
}

TEST_F(TitleFlow, ReturnFromALevelOpensItsLevelListAndNeverTheTitleMenu) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    Store::setInt(keys::ToLevel, 1);
    Store::setInt("Warrior1", 2);
    Store::setInt("Warriorunlocked", 1);
    RAMMode::nameMode = "Warrior";
    bool titleShown = false;
    ASSERT_TRUE(world.engine->loadSceneNow("Title"));
    for (int i = 0; i < 30; ++i) {
        world.frames(1);
        titleShown = titleShown || shown("Canvas/GUIStart");
    }
    EXPECT_FALSE(titleShown);
    EXPECT_TRUE(shown("Canvas/GUISelect"));
    EXPECT_EQ(LevelManager::Instance->key, "Warrior");
    EXPECT_EQ(at("Canvas/GUISelect/Title")->getComponent<Text>()->text, "Warrior");
    EffectFadeCamera* cam = at("Main Camera")->getComponent<EffectFadeCamera>();
    EXPECT_EQ(cam->target.x, cam->To[1].position.x);  // camera move 1
    store.reopen();  // saved, not only set
    EXPECT_EQ(Store::getInt(keys::ToLevel), 0);
}

TEST_F(TitleFlow, PanelsReplaceOneAnotherAndOverlaysLeaveWhatIsUnder) {
    load("Title");
    StartManager& s = title();
    s.one_player();
    EXPECT_TRUE(shown("Canvas/GUIContinue"));
    EXPECT_FALSE(shown("Canvas/GUIStart"));
    s.activeSelectMode();
    EXPECT_TRUE(shown("Canvas/GUISelectMode"));
    EXPECT_FALSE(shown("Canvas/GUIContinue"));
    s.modeMan_back();
    EXPECT_TRUE(shown("Canvas/GUIContinue"));
    EXPECT_FALSE(shown("Canvas/GUISelectMode"));
    s.click_Back_Continue();
    EXPECT_TRUE(shown("Canvas/GUIStart"));

    // The booster shop's back leaves the title menu as it was; the options' back shows it.
    s.offAll();
    // offAll has hidden the title menu as well, so from here GUIStart can become visible only
    // through one of the back handlers.
    s.click_Boosters();
    s.clik_Back_Boosters();
    EXPECT_FALSE(shown("Canvas/GUIBoosters"));
    EXPECT_FALSE(shown("Canvas/GUIStart"));
    s.click_Options();
    s.click_Back_Options();
    EXPECT_FALSE(shown("Canvas/GUIOptions"));
    EXPECT_TRUE(shown("Canvas/GUIStart"));
    s.click_Exit();
    EXPECT_TRUE(shown("Canvas/GUIExit"));
    s.click_No_Exit();
    EXPECT_FALSE(shown("Canvas/GUIExit"));
}

TEST_F(TitleFlow, FadeRunsOnRealTimeAndBlocksInputUntilItEnds) {
    load("Title");
    FadeScript* fade = at("Fade")->getComponent<FadeScript>();
    Time::setTimeScale(0);  // a frozen game does not stop the fade
    fade->loadIn(1.0f);
    int frames = 0;
    // The cap of 200 ends the loop if the blocker never goes away; the count then fails the check
    // below instead of hanging the test.
    while (shown("Fade/blockClick") && frames < 200) {
        world.frames(1);
        ++frames;
    }
    // One second at 60 frames a second gives 60 frames, with one frame of slack for the one on
    // which the fade starts or ends.
    EXPECT_NEAR(frames, 60, 1);

    // A fade-out of 0.5 s before a load 0.5 s later: almost opaque, input still blocked.
    title().fade_LoadOut(0.5f);
    // Stops one frame before the end of the fade, 29 of its 30 frames, to catch the alpha while it
    // is still rising.
    world.seconds(0.5 - 1.0 / 60);
    EXPECT_GT(fade->colorTemp.a, 0.9f);
    EXPECT_TRUE(shown("Fade/blockClick"));
    world.seconds(0.5);
    EXPECT_TRUE(shown("Fade/blockClick"));  // it stays up: a scene load follows
}

// The back key asks about leaving on every press, whatever panel is open, and
// leaves that panel as it was: a "no" goes back to it.
TEST_F(TitleFlow, BackKeyAsksAboutLeavingOnEveryPressAndKeepsThePanels) {
    load("Title");
    world.seconds(1.1);
    ASSERT_TRUE(shown("Canvas/Daily/winDaily"));  // the first run's daily panel
    key(Key::Escape);
    EXPECT_TRUE(shown("Ca/PanelExit"));
    EXPECT_TRUE(shown("Canvas/Daily/winDaily"));
    EXPECT_EQ(Sta::backNum, 1);
    at("Ca")->getComponent<Exit>()->OnNo();
    at("Canvas/Daily")->getComponent<DailyManager>()->clickBackDaily();

    title().one_player();
    title().activeSelectMode();
    at("Canvas/GUISelectMode/ModeView/Pages/Classic")->getComponent<ButtonMode>()->OnClickButton();
    title().click_Options();
    world.frames(1);
    at("Canvas/GUIOptions/Card")->getComponent<OptionManager>()->clickOpJoy();
    const char* open[] = {"Canvas/GUISelect", "Canvas/GUIOptions", "Canvas/GUIOptions/Card/GUI_OPJoy"};
    key(Key::Escape);
    key(Key::Escape);
    EXPECT_TRUE(shown("Ca/PanelExit"));
    EXPECT_EQ(Sta::backNum, 2);
    for (const char* p : open) EXPECT_TRUE(shown(p)) << p;
    EXPECT_FALSE(shown("Canvas/GUIStart"));

    // Space only while nothing was pressed since the panel was last answered.
    at("Ca/PanelExit")->setActive(false);
    key(Key::Space);
    EXPECT_FALSE(shown("Ca/PanelExit"));
    at("Ca")->getComponent<Exit>()->OnNo();
    EXPECT_EQ(Sta::backNum, 0);
    for (const char* p : open) EXPECT_TRUE(shown(p)) << p;
    key(Key::Space);
    EXPECT_TRUE(shown("Ca/PanelExit"));
    EXPECT_EQ(Sta::backNum, 1);
}

TEST_F(TitleFlow, TheExitPanelOutlivesLoadsAndStaysOne) {
    load("Title");
    GameObject* first = at("Ca");
    world.engine->loadScene("Title");
    world.frames(2);
    int panels = 0;
    for (GameObject* r : world.engine->roots())
        if (r->name == "Ca") ++panels;
    // The count rules out a second copy after the reload, and the pointer comparison shows that
    // the survivor is the original object, not a replacement.
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(world.engine->findWithTag("Ca"), first);
    // An open daily panel would take the Escape before the exit panel could.
    at("Canvas/Daily/winDaily")->setActive(false);
    key(Key::Escape);
    EXPECT_TRUE(first->find("PanelExit")->activeInHierarchy());
}

TEST_F(TitleFlow, AModeOrVersusSceneTheBuildLacksShowsTheComingSoonNotice) {
    // EndlessMode serves the mode button in the first half, 2PlayerBoxer the versus choice in the
    // second.
    BuildListWithout lacking({"EndlessMode", "2PlayerBoxer"});
    loadTitleSettled();
    title().one_player();
    title().click_EndlessMode();  // not in this build
    // Gives a load that was wrongly started time to happen before the scene name is checked.
    world.seconds(1);
    EXPECT_EQ(world.engine->sceneName(), "Title");
    EXPECT_TRUE(shown("Canvas/GUIComingSoon"));
    EXPECT_TRUE(shown("Canvas/GUIContinue"));  // nothing was hidden
    title().click_Back_ComingSoon();
    EXPECT_FALSE(shown("Canvas/GUIComingSoon"));
    EXPECT_TRUE(shown("Canvas/GUIStart"));

    Multiplayer* m = Multiplayer::Instance.get();
    ASSERT_NE(m, nullptr);
    m->clickMultiplayer();
    m->clickVersus();
    m->click_Boxer();
    world.seconds(1);
    EXPECT_EQ(world.engine->sceneName(), "Title");
    // The refused load must not leave panelBlock up over the notice.
    EXPECT_FALSE(shown("Canvas/panelBlock"));
    EXPECT_TRUE(shown("Canvas/GUIComingSoon"));
}

TEST_F(TitleFlow, InitClearsTheFightFlag) {
    // Starts from the opposite of the expected value, so the check cannot pass on a default.
    Sta::isJS = true;
    load("Title");
    EXPECT_FALSE(Sta::isJS);
}

}  // namespace

namespace {

TEST_F(TitleFlow, SmallPiecesOfTheSceneFlow) {
    load("Title");
    // A kept object outlives the next load; an exit panel's cancel hides it.
    GameObject* kept = world.engine->createObject("Kept");
    kept->addComponent<DontDestroyOnLoadScript>();
    // The Ref turns false once its object is destroyed, which a raw pointer could not show.
    Ref<GameObject> plain(world.engine->createObject("Plain"));
    GameObject* panel = world.engine->createObject("Panel");
    auto* exitPanel = panel->addComponent<ExitPanel>();
    exitPanel->CancleClick();
    EXPECT_FALSE(panel->activeSelf());
    // The shortcut into versus opens the versus choice whenever it is enabled.
    GameObject* shortcut = world.engine->createObject("Shortcut");
    // Inactive before Skip is added, so that adding it does not enable it; the later
    // setActive(true) is the trigger under test.
    shortcut->setActive(false);
    shortcut->addComponent<Skip>();
    EXPECT_FALSE(shown("Canvas/GUIVersus"));
    shortcut->setActive(true);
    EXPECT_TRUE(shown("Canvas/GUIVersus"));
    world.engine->loadScene("Title");
    world.frames(2);
    bool survived = false;
    // Compares addresses without dereferencing kept, so a failed survival shows as a failed check.
    for (GameObject* r : world.engine->roots()) survived = survived || r == kept;
    EXPECT_TRUE(survived);
    EXPECT_FALSE(plain);  // an object of the scene goes with it
    // Yes on the exit confirmation quits.
    title().click_Yes_Exit();
    // Quitting is observed as a recorded event, so the test process carries on.
    EXPECT_FALSE(events.of("quit").empty());
}

}  // namespace
