// The match HUD: the fight clock, the endless caption, the banner texts, the
// time mission's test and the backdrop that goes at "GO!".
#include <gtest/gtest.h>

#include "BadLogic.h"
#include "GUIScreenSpace.h"
#include "MatchWorld.h"
#include "TestWorld.h"
#include "Time.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// A HUD of its own: the clock text and the banner, nothing else.
struct HudWorld {
    // Wires the components by hand and runs one frame before setting the time scale, since there
    // is no controller here to start the match.
    HudWorld() {
        GameObject* root = w.engine->createObject("Canvas");
        hud = root->addComponent<GUIScreenSpace>();
        hud->txtTime = w.engine->createObject("txtTime", root)->addComponent<Text>();
        GameObject* banner = w.engine->createObject("panelWin_Lose", root);
        hud->panelWin_Lose = banner->addComponent<CountdownReadyEffect>();
        hud->panelWin_Lose->txtNumber = w.engine->createObject("txtNumber", banner)->addComponent<Text>();
        w.frames(1);
        Time::setTimeScale(1);
    }
    TestWorld w;
    GUIScreenSpace* hud = nullptr;
};

}  // namespace

TEST(Hud, TheClockCountsFightTimeOnlyAndShowsWholeSecondsAfterASpace) {
    HudWorld h;
    h.w.seconds(12.7);
    // The text is cut to whole seconds, not rounded: 12.7 reads 12.
    EXPECT_EQ(h.hud->txtTime->text, " 12");
    // Each flag alone must stop the clock. It is put back after its turn, as these flags are
    // static and would spoil the next round.
    for (bool* flag : {&BadLogic::pause, &BadLogic::win, &BadLogic::lose}) {
        *flag = true;
        h.w.seconds(10);
        EXPECT_EQ(h.hud->txtTime->text, " 12");
        *flag = false;
    }
    Time::setTimeScale(0.05f);  // slow motion slows the clock too
    // 2 s at a scale of 0.05 add only 0.1 s of fight time, so 12.7 becomes 12.8.
    h.w.seconds(2);
    EXPECT_NEAR(h.hud->timer, 12.8, 0.02);
}

TEST(Hud, TheTimeMissionHoldsUpToItsLastSecondExactly) {
    HudWorld h;
    // The exact time counts, not the text: 15.0 meets a limit of 15 and 15.01 does not, although a
    // clock in whole seconds reads 15 for both.
    struct Case {
        float timer;
        int limit;
        bool met;
    } cases[] = {{15.0f, 15, true}, {15.01f, 15, false}, {15.5f, 15, false}, {0, 0, true}};
    for (const Case& c : cases) {
        h.hud->timer = c.timer;
        EXPECT_EQ(h.hud->checkCompleteInSeconds(c.limit), c.met) << c.timer << " against " << c.limit;
    }
}

TEST(Hud, BannerTexts) {
    HudWorld h;
    struct Case {
        // The lambdas capture nothing, so they convert to plain function pointers; the HUD is
        // passed in.
        void (*show)(GUIScreenSpace&);
        const char* text;
    } cases[] = {
        {[](GUIScreenSpace& s) { s.setTextOnWin(); }, "WIN!"},
        {[](GUIScreenSpace& s) { s.setTextOnLose(); }, "LOSE!"},
        {[](GUIScreenSpace& s) { s.setTextSoloMode("1"); }, "Player 1 win !"},
        {[](GUIScreenSpace& s) { s.setTextOnCompletedMode("Classic"); }, "Classic"},
        {[](GUIScreenSpace& s) { s.setTextOnWin_Lose("Warrior\nCompleted!"); }, "Warrior\nCompleted!"},
    };
    for (const Case& c : cases) {
        // All cases share one banner, so each text must fully replace the one before. The versus
        // call gets only the number and builds the sentence around it; the completed-mode call
        // shows its argument as given.
        c.show(*h.hud);
        Text* t = h.hud->panelWin_Lose->txtNumber.get();
        EXPECT_EQ(t->text, c.text);
        EXPECT_TRUE(t->gameObject()->activeSelf());
    }
    h.hud->clearBanner();
    EXPECT_FALSE(h.hud->panelWin_Lose->txtNumber->gameObject()->activeSelf());
}

TEST(Hud, TheBackdropGoesTheFirstTimeTheCountdownReadsGoAndNeverAgain) {
    TestWorld w;
    GameObject* root = w.engine->createObject("Canvas");
    auto* go = w.engine->createObject("txtNumber", root)->addComponent<Text>();
    GameObject* backdrop = w.engine->createObject("backdrop", root);
    auto* bg = root->addComponent<BG>();
    bg->go = go;
    bg->go2 = backdrop;
    for (const char* t : {"3", "2", "1"}) {
        go->text = t;
        w.frames(1);
        EXPECT_TRUE(backdrop->activeSelf()) << t;
    }
    go->text = "GO!";
    w.frames(1);
    EXPECT_FALSE(backdrop->activeSelf());
    // Shown again by hand while the text still reads "GO!". Three frames must not hide it: the
    // change happens once, not whenever the text matches.
    backdrop->setActive(true);
    w.frames(3);
    EXPECT_TRUE(backdrop->activeSelf());
    EXPECT_FALSE(bg->p);
}

// In a level the backdrop veils the frozen arena through the set-up and the
// countdown, and goes at "GO!".
TEST(Hud, ALevelsBackdropStaysUntilTheCountdownReadsGo) {
    MatchWorld m;
    m.open("Classic_1");
    m.frames(1);
    EXPECT_TRUE(m.shown("GUIManager/Canvas/backdrop"));
    ASSERT_TRUE(m.press("SkipMission"));
    // 2.5 s in, the countdown reads "1". One second later it has passed "GO!", due at 3 s, and the
    // veil must be gone.
    m.seconds(2.5);
    EXPECT_TRUE(m.shown("GUIManager/Canvas/backdrop"));
    m.seconds(1.0);
    EXPECT_FALSE(m.shown("GUIManager/Canvas/backdrop"));
}

TEST(Hud, TheEndlessMatchCountsKillsNotTime) {
    MatchWorld m;
    m.open("Classic_1");
    m.controller().EndlessMode = true;  // as the endless scene sets it
    // The roster has a flag of its own for the endless match, so setting only the controller's is
    // not enough.
    m.roster().endlessMode = true;
    m.seconds(5);  // opens by itself, then the countdown
    EXPECT_FALSE(m.screenShown("mission"));
    EXPECT_FALSE(m.shown("GUIManager/Canvas/GUIPlay/TopBar/Coins/txtCoin"));
    EXPECT_EQ(m.object("GUIManager/Canvas/GUIPlay/txtTitle")->getComponent<Text>()->text, "kill :");
    ASSERT_FALSE(BadLogic::pause);
    m.seconds(3);
    // The fight has been running for seconds, yet the timer has not moved, because here the label
    // belongs to the kill count.
    EXPECT_EQ(m.hud().timer, 0.0f);
    // The count is written with the same leading space as the time.
    m.hud().setTextTime(7);
    EXPECT_EQ(m.hud().txtTime->text, " 7");
}
