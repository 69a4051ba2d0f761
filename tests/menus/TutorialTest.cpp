// The tutorial overlay of a campaign level: pages, the joystick side applied to
// the running match, and the two ways out.
#include <gtest/gtest.h>

#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "MenuWorld.h"
#include "Tutorial.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Runs the tutorial overlay on top of a loaded campaign level and checks what it stores and what
// it changes in the match behind it. A test calls open() first, then works the returned manager or
// clicks buttons by path, and reads Store, the HUD and the mission panel. The mission panel stays
// hidden until the tutorial is left.
class Tutorial : public MenuWorld {
protected:
    TutorialManager* open() {
        Store::setInt(keys::FirstTimePlayGame, 1);
        load("Classic_1");
        world.seconds(1.2);  // the level's fade-in blocks presses until it ends
        GameObject* t = world.engine->find("canvasTutorial");
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing overlay
        // is reported here and callers stop on the null result.
        EXPECT_NE(t, nullptr);
        return t ? t->getComponent<TutorialManager>() : nullptr;
    }
    bool missionShown() { return GUIManager::Instance->MissionPanel->activeInHierarchy(); }
};

TEST_F(Tutorial, OpensOnPageOneWithTheFirstLayoutWhenNoneIsStored) {
    TutorialManager* t = open();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(missionShown());
    EXPECT_TRUE(t->inTipJoy);
    EXPECT_TRUE(t->joystickTip->activeSelf());
    EXPECT_FALSE(t->ControlTip->activeSelf());
    EXPECT_TRUE(t->btnNext->activeSelf());
    EXPECT_EQ(t->statusA->sprite, "dot");
    EXPECT_EQ(t->statusB->sprite, "dot_empty");
    EXPECT_TRUE(t->isJoyLeft);
    // A read of 0 might also come from a missing key, so this proves that the default was written.
    EXPECT_TRUE(Store::hasKey(keys::JOY_LEFT));
    EXPECT_EQ(Store::getInt(keys::JOY_LEFT), 0);
    EXPECT_FALSE(t->panelBlockLeft->activeSelf());
    EXPECT_TRUE(t->panelBlockRight->activeSelf());

    t->TipControl();
    EXPECT_FALSE(t->joystickTip->activeSelf());
    EXPECT_TRUE(t->ControlTip->activeSelf());
    EXPECT_FALSE(t->btnNext->activeSelf());
    EXPECT_EQ(t->statusA->sprite, "dot_empty");
    EXPECT_EQ(t->statusB->sprite, "dot");
    // Called on page two, dragging turns back to page one.
    t->dragging();
    EXPECT_TRUE(t->inTipJoy);
    EXPECT_TRUE(t->joystickTip->activeSelf());
}

TEST_F(Tutorial, TheSecondLayoutSwitchesTheMatchHudAtOnce) {
    TutorialManager* t = open();
    ASSERT_NE(t, nullptr);
    GUIScreenSpace* hud = GUIScreenSpace::Instance.get();
    // The left canvas must be up beforehand, or its absence after the click would prove nothing.
    ASSERT_TRUE(hud->canvasJoyLeft->activeSelf());
    EXPECT_TRUE(click("canvasTutorial/Card/Side/btnRight"));
    EXPECT_EQ(Store::getInt(keys::JOY_LEFT), 1);
    EXPECT_TRUE(GUIManager::Instance->joystickIsLeft);
    EXPECT_FALSE(hud->canvasJoyLeft->activeSelf());
    EXPECT_TRUE(hud->canvasJoyRight->activeSelf());
    EXPECT_TRUE(t->panelBlockLeft->activeSelf());
    EXPECT_FALSE(t->panelBlockRight->activeSelf());
}

TEST_F(Tutorial, BothWaysOutShowTheMissionPanelOnlyOneRemembers) {
    struct Case {
        const char* button;
        int stored;
    };
    // btnNever has to come last: its stored 1 is what the Classic_2 check after the loop relies
    // on.
    for (Case c : {Case{"btnDone", 0}, Case{"btnNever", 1}}) {
        SCOPED_TRACE(c.button);
        // Clears the previous answer, since a stored 1 would keep the tutorial from opening.
        Store::deleteKey(keys::NEVERSHOWAGAIN);
        ASSERT_NE(open(), nullptr);
        EXPECT_TRUE(click(std::string("canvasTutorial/Card/") + c.button));
        world.frames(1);
        EXPECT_EQ(world.engine->find("canvasTutorial"), nullptr);
        EXPECT_TRUE(missionShown());
        EXPECT_EQ(Store::getInt(keys::NEVERSHOWAGAIN), c.stored);
    }
    // Asked never again: the next level opens on its mission panel.
    load("Classic_2");
    world.frames(1);
    EXPECT_EQ(world.engine->find("canvasTutorial"), nullptr);
    EXPECT_TRUE(missionShown());
}

}  // namespace
