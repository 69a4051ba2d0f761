// Small pieces of the match screens: the faint joystick at rest, the centred
// button row, and the screen events of the runner's log.
#include <gtest/gtest.h>

#include "Joystick.h"
#include "MatchScreens.h"
#include "TestWorld.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

TEST(MatchScreens, TheJoystickShowsFaintlyUntilItIsHeld) {
    TestWorld w;
    Input::setScreenSize({1280, 720});
    GameObject* canvas = w.engine->createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* area = w.engine->createObject("canvasJoyLeft", canvas);
    area->addComponent<RectTransform>()->stretch();
    auto* joy = area->addComponent<Joystick>();
    joy->baseColor = {0.3f, 0.5f, 0.9f, 0.8f};
    joy->knobColor = {0.3f, 0.5f, 0.9f, 1.0f};
    auto* fade = area->addComponent<JoystickIdleFade>();
    // The idle factor multiplies the alpha the joystick was given instead of replacing it: 0.8 x
    // 0.25 = 0.2 for the base and 1.0 x 0.25 = 0.25 for the knob. The colour channels stay as they
    // were.
    fade->idleAlpha = 0.25f;
    w.frames(1);
    EXPECT_FLOAT_EQ(joy->baseColor.a, 0.2f);
    EXPECT_FLOAT_EQ(joy->knobColor.a, 0.25f);
    EXPECT_FLOAT_EQ(joy->baseColor.b, 0.9f);

    joy->pointerDown(0, {200, 600});
    w.frames(1);
    EXPECT_FLOAT_EQ(joy->baseColor.a, 0.8f);
    EXPECT_FLOAT_EQ(joy->knobColor.a, 1.0f);
    // Release must scale the original alpha again. Scaling the value already faded would give 0.2
    // x 0.25 = 0.05 instead of 0.2.
    joy->pointerUp(0);
    w.frames(1);
    EXPECT_FLOAT_EQ(joy->baseColor.a, 0.2f);
}

TEST(MatchScreens, ARowOfButtonsStaysCentredWhenOneHides) {
    TestWorld w;
    GameObject* row = w.engine->createObject("Buttons");
    row->addComponent<RectTransform>();
    auto* centre = row->addComponent<CentreRow>();
    // The gap is the space between edges, so neighbouring centres lie 200 + 20 = 220 apart. Four
    // buttons span 4 x 200 + 3 x 20 = 860, which puts the first centre at -430 + 100 = -330.
    centre->gap = 20;
    std::vector<RectTransform*> buttons;
    for (const char* name : {"btnRestart", "btnLevels", "btnMenu", "btnNextLevel"}) {
        auto* rt = w.engine->createObject(name, row)->addComponent<RectTransform>();
        rt->sizeDelta = {200, 100};
        // A height other than zero shows that the row sets x and leaves y alone.
        rt->anchoredPosition = {0, 5};
        buttons.push_back(rt);
    }
    w.frames(1);
    const float four[] = {-330, -110, 110, 330};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(buttons[i]->anchoredPosition.x, four[i]) << i;
    EXPECT_FLOAT_EQ(buttons[0]->anchoredPosition.y, 5);

    // A hidden button gives up its place and its gap: three span 640, so the first centre moves to
    // -320 + 100 = -220 and the middle one to 0.
    buttons[3]->gameObject()->setActive(false);
    w.frames(1);
    const float three[] = {-220, 0, 220};
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(buttons[i]->anchoredPosition.x, three[i]) << i;
}

TEST(MatchScreens, AScreenReportsEachChangeOfItsVisibilityOnce) {
    TestWorld w;
    EventRecorder events;
    // The watcher sits on an object of its own that stays active, while the panel it reports on
    // starts hidden and is switched on and off.
    w.engine->createObject("Watcher")->addComponent<ScreenEventsWatcher>();
    GameObject* gui = w.engine->createObject("GUI_");
    GameObject* pause = w.engine->createObject("panelPause", gui);
    pause->addComponent<ScreenWatch>()->screenName = "pause";
    pause->setActive(false);
    w.frames(1);
    EXPECT_TRUE(events.of("screen").empty()) << "hidden from the start: nothing to report";

    // Visibility is compared once a frame. By the next frame the panel is back in the state last
    // seen, so neither change is reported.
    pause->setActive(true);
    pause->setActive(false);
    w.frames(1);
    EXPECT_TRUE(events.of("screen").empty()) << "shown and hidden within a frame";

    pause->setActive(true);
    // The second frame with the panel still shown must add no event; a report per frame would make
    // the count below three or more.
    w.frames(2);
    // The panel's own active flag stays true here, so the second event shows that visibility is
    // judged through the parents as well.
    gui->setActive(false);  // a parent hides it too
    w.frames(1);
    auto seen = events.of("screen");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["name"], "pause");
    EXPECT_TRUE(seen[0]["visible"]);
    EXPECT_FALSE(seen[1]["visible"]);
}
