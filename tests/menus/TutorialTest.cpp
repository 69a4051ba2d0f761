// The tutorial overlay of a campaign level: pages, the joystick side applied to
// the running match, the two ways out, the pages' moving pictures and their
// language.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "MenuWorld.h"
#include "Texts.h"
#include "Tutorial.h"
#include "TutorialDemo.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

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

    // Every shown piece of every shown picture as drawn: rectangle, turn and colour.
    std::map<int, std::vector<float>> pictures(TutorialManager* t) {
        std::map<int, std::vector<float>> out;
        for (TutorialDemo* d : t->gameObject()->getComponentsInChildren<TutorialDemo>()) {
            const Rect frame = d->getComponent<RectTransform>()->screenRect();
            auto& v = out[static_cast<int>(d->demo)];
            for (GameObject* piece : d->gameObject()->children()) {
                if (!piece->activeInHierarchy()) continue;
                const Rect r = piece->getComponent<RectTransform>()->screenRect();
                const Image* img = piece->getComponent<Image>();
                // The shake of a hard blow may carry a piece a little way out.
                const float slack = frame.height * 0.05f;
                EXPECT_TRUE(r.center().x >= frame.x - slack && r.center().x <= frame.x + frame.width + slack &&
                            r.center().y >= frame.y - slack && r.center().y <= frame.y + frame.height + slack)
                    << "picture " << static_cast<int>(d->demo) << " at " << d->seconds() << " s: a piece leaves it";
                v.insert(v.end(), {r.x, r.y, r.width, r.height, img->rotation, img->color.r, img->color.a});
            }
        }
        return out;
    }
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

// The pictures play on real time while the match stays frozen: two frames
// differ, no piece leaves its picture over a loop, and the same frames of a
// fresh run are the same pictures.
TEST_F(Tutorial, EachPictureMovesAndPlaysTheSameEveryTime) {
    std::vector<std::vector<std::map<int, std::vector<float>>>> runs(2);
    for (auto& frames : runs) {
        TutorialManager* t = open();
        ASSERT_NE(t, nullptr);
        for (bool pageTwo : {false, true}) {
            if (pageTwo) t->TipControl();
            world.frames(1);
            auto first = pictures(t);
            EXPECT_EQ(first.size(), pageTwo ? 1u : 2u);  // the blow; the stick and the midline
            world.seconds(0.6);
            auto second = pictures(t);
            for (auto& [demo, v] : first) {
                EXPECT_FALSE(v.empty()) << demo;
                EXPECT_NE(v, second[demo]) << "picture " << demo << " stands still";
            }
            frames.push_back(first);
            frames.push_back(second);
            for (int step = 0; step < 20; ++step) {  // the rest of a loop
                world.seconds(0.25);
                pictures(t);
            }
        }
        EXPECT_EQ(Time::timeScale, 0.0f);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// The pages' texts are the chosen language's own, not another's.
TEST_F(Tutorial, PagesSpeakTheChosenLanguage) {
    struct Case {
        const char* lang;
        const char* stick;
        const char* midline;
        const char* blow;
    };
    for (Case c : {Case{"en", "thumb", "dashed line", "collision"}, Case{"zh", "摇杆", "虚线", "碰撞"},
                   Case{"vi", "ngón tay", "Vạch đứt", "va chạm"}}) {
        SCOPED_TRACE(c.lang);
        ASSERT_TRUE(Texts::setLanguage(c.lang));
        TutorialManager* t = open();
        ASSERT_NE(t, nullptr);
        auto text = [&](const char* path) {
            GameObject* o = world.engine->find(std::string("canvasTutorial/Card/") + path);
            Text* x = o ? o->getComponent<Text>() : nullptr;
            if (x) x->refresh();
            return x ? x->text : std::string();
        };
        EXPECT_NE(text("joystickTip/StickText").find(c.stick), std::string::npos) << text("joystickTip/StickText");
        EXPECT_NE(text("joystickTip/MidlineText").find(c.midline), std::string::npos) << text("joystickTip/MidlineText");
        t->TipControl();
        EXPECT_NE(text("ControlTip/BlowText").find(c.blow), std::string::npos) << text("ControlTip/BlowText");
    }
    Texts::setLanguage("zh");
}

}  // namespace
