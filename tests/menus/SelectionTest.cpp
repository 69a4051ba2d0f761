// The mode and level lists: star totals, purchases, the showcase switch, level
// starts, the fight-scene labels and the scroll widgets.
#include <gtest/gtest.h>

#include "BuildListWithout.h"

#include "BadLogic.h"
#include "CoinManager.h"
#include "Engine.h"
#include "LevelKeys.h"
#include "MenuWorld.h"
#include "RAMMode.h"
#include "ScrollWidgets.h"
#include "Selection.h"
#include "Time.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Drives the title scene's mode and level lists from stored progress, and the scroll widgets on
// small lists built in code. In the Selection tests the store or a showcase flag is set first, the
// title scene loads, a mode button opens the level list, and a level button hands the choice to
// RAMMode before the scene changes. The Scrolls tests build their objects, run a frame so that the
// widget can measure them, then move the container by hand and let time pass until it comes to
// rest.
class Selection : public MenuWorld {
protected:
    // The mode's key is also the name of its page object, such as "Classic".
    ButtonMode* mode(const std::string& key) {
        return at("Canvas/GUISelectMode/ModeView/Pages/" + key)->getComponent<ButtonMode>();
    }
    ButtonLevel* level(int n) {
        return at("Canvas/GUISelect/LevelView/Grid/btnLevel" + std::to_string(n))->getComponent<ButtonLevel>();
    }
    // Counts the star pictures that are enabled, which is what the player sees, not the stored
    // number.
    int starsLit(int n) {
        int lit = 0;
        for (auto& s : level(n)->sprStar) lit += s->enabled() ? 1 : 0;
        return lit;
    }
    // Needs both signs, the cover and the dead button, so a level showing just one of them does
    // not count as locked.
    bool locked(int n) { return level(n)->panelBlock->activeSelf() && !level(n)->btnLevel->interactable; }
};

TEST_F(Selection, StarTotalAndLevelStatesFollowTheStore) {
    // 3 and 2 are stars, while 4 marks a level that is open but not yet won. The total is
    // therefore 5 and not 9, out of 30 for ten levels of three stars.
    for (auto [k, v] : {std::pair{"Classic1", 3}, {"Classic2", 2}, {"Classic3", 4}}) Store::setInt(k, v);
    Store::setInt(keys::FirstTimePlayGame, 1);
    load("Title");
    ButtonMode* classic = mode("Classic");
    EXPECT_EQ(classic->info->text, "5/30");
    EXPECT_EQ(classic->numStarActive, 5);
    EXPECT_EQ(CoinManager::totalStar, 5);
    classic->OnClickButton();
    EXPECT_TRUE(shown("Canvas/GUISelect"));
    EXPECT_EQ(starsLit(1), 3);
    EXPECT_EQ(starsLit(2), 2);
    EXPECT_EQ(starsLit(3), 0);
    EXPECT_FALSE(locked(3));
    EXPECT_FALSE(level(3)->levelCompleted);
    EXPECT_TRUE(level(2)->levelCompleted);
    // Nothing is stored for levels 4 to 10, which keeps them locked.
    for (int n = 4; n <= 10; ++n) EXPECT_TRUE(locked(n)) << n;
    EXPECT_EQ(level(7)->txtInfo->text, "7");
}

TEST_F(Selection, ButtonsBeyondTheModesLevelsAreHidden) {
    load("Title");
    MODEINFO shortMode;
    shortMode.keyMode = "Classic";
    shortMode.nameUI = "Short";
    shortMode.maxLevel = 4;
    // The list is filled straight from a made-up mode of four levels, so six of the ten buttons
    // must go.
    LevelManager::Instance->_setInfo(shortMode);
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(level(n)->gameObject()->activeSelf(), n <= 4) << n;
    EXPECT_EQ(at("Canvas/GUISelect/Title")->getComponent<Text>()->text, "Short");
}

TEST_F(Selection, BuyingAModeNeedsItsWholePrice) {
    load("Title");
    world.seconds(1.1);
    ButtonMode* warrior = mode("Warrior");
    MODEINFO info = warrior->CURmodeInfo;
    // The price is set on a copy of the mode's data and handed back through _SETUP, so the test
    // does not depend on the scene's own price.
    info.price = 500;
    warrior->_SETUP(info);
    ASSERT_FALSE(warrior->unlocked);
    EXPECT_TRUE(warrior->bttnUnlock->gameObject()->activeSelf());
    EXPECT_FALSE(warrior->bttnMode->interactable);

    // One coin short: the notice shows, and neither the coins nor the store change.
    CoinManager::coin = 499;
    warrior->onClick_bttnUnlock();
    EXPECT_TRUE(warrior->coinBZ->activeSelf());
    // The notice is still up after 0.45 s and gone after 0.55 s.
    world.seconds(0.45);
    EXPECT_TRUE(warrior->coinBZ->activeSelf());
    world.seconds(0.1);
    EXPECT_FALSE(warrior->coinBZ->activeSelf());
    EXPECT_EQ(CoinManager::coin, 499);
    EXPECT_EQ(Store::getInt("Warriorunlocked"), 0);
    EXPECT_EQ(Store::getInt("Warrior1"), 0);

    CoinManager::coin = 500;
    warrior->onClick_bttnUnlock();
    EXPECT_EQ(CoinManager::coin, 0);
    EXPECT_EQ(Store::getInt(keys::COIN), 0);
    EXPECT_EQ(Store::getInt("Warriorunlocked"), 1);
    // Buying also opens the mode's first level, by storing the 4 of an open level without stars.
    EXPECT_EQ(Store::getInt("Warrior1"), 4);
    EXPECT_TRUE(warrior->unlocked);
    EXPECT_TRUE(warrior->bttnMode->interactable);
    EXPECT_FALSE(warrior->bttnUnlock->gameObject()->activeSelf());
    EXPECT_FALSE(warrior->imgUnlock->activeSelf());
    EXPECT_EQ(at("Canvas/CoinPill/txtCoin")->getComponent<Text>()->text, "0");
    warrior->onClick_bttnUnlock();  // bought already: nothing more
    EXPECT_EQ(CoinManager::coin, 0);
}

TEST_F(Selection, TheShowcaseSwitchOpensEveryModeAndLevel) {
    // Set before the load, since the buttons work out their state as the scene starts.
    Zk::ADManager::isSucai = true;
    Store::setInt(keys::FirstTimePlayGame, 1);
    Store::setInt("Classic2", 4);
    load("Title");
    for (const char* k : {"Classic", "Warrior", "Legend"}) {
        EXPECT_TRUE(mode(k)->unlocked) << k;
        EXPECT_TRUE(mode(k)->bttnMode->interactable) << k;
    }
    mode("Classic")->OnClickButton();
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(level(n)->btnLevel->interactable) << n;
    EXPECT_EQ(starsLit(3), 3);  // stored 0: every star picture stays on
    EXPECT_EQ(starsLit(2), 0);  // stored 4: none
}

TEST_F(Selection, ALevelButtonLoadsItsSceneHalfASecondLater) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    Store::setInt("Classic3", 4);
    Store::setFloat(keys::GAMESPEED, 0.9f);
    load("Title");
    mode("Classic")->OnClickButton();
    Time::setTimeScale(0);  // the wait is real time
    level(3)->OnClickButton();
    EXPECT_FALSE(shown("Canvas/GUIStart"));
    // 0.45 s is just short of the half second and the further 0.1 s just past it, so the two
    // checks bracket the change of scene.
    world.seconds(0.45);
    EXPECT_EQ(world.engine->sceneName(), "Title");
    // The choice is already in RAMMode while the title scene is still up, so the level scene finds
    // it when it starts.
    EXPECT_EQ(RAMMode::nameMode, "Classic");
    EXPECT_EQ(RAMMode::nameLevel, "3");
    EXPECT_EQ(RAMMode::keyModeNext, "Warrior");
    EXPECT_EQ(RAMMode::maxlevel, 10);
    // The stored game speed is carried over into the match's own variable before the scene
    // changes.
    EXPECT_FLOAT_EQ(BadLogic::speedVelocity, 0.9f);
    world.seconds(0.1);
    EXPECT_EQ(world.engine->sceneName(), "Classic_3");
    bool asked = false;
    // Searches the arguments of every recorded phone call, as the position of "game_in" among them
    // does not matter.
    for (auto& e : events.of("phone"))
        for (auto& a : e["args"]) asked = asked || a == "game_in";
    EXPECT_TRUE(asked);
}

TEST_F(Selection, ALevelWithoutASceneShowsTheNoticeInsteadOfABlackScreen) {
    // Takes Classic_4 out of the list of scenes while this object lives, so the level has a button
    // but nothing to load.
    BuildListWithout lacking({"Classic_4"});
    Zk::ADManager::isSucai = true;  // every level open
    load("Title");
    mode("Classic")->OnClickButton();
    level(4)->OnClickButton();
    // One second is well past the half-second wait, so the attempt to load has been made.
    world.seconds(1);
    EXPECT_EQ(world.engine->sceneName(), "Title");
    EXPECT_TRUE(shown("Canvas/GUIComingSoon"));
    EXPECT_TRUE(shown("Canvas/GUISelect"));
    // The click blocker has to be off again, as the player stays in the level list.
    EXPECT_FALSE(shown("Fade/blockClick"));
}

TEST_F(Selection, FightLabelsShowTheCurrentModeAndLevel) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    load("Title");
    // Set by hand after the load, in place of a press on a level button.
    RAMMode::nameMode = "Warrior";
    RAMMode::nameLevel = "7";
    GameObject* o = world.engine->createObject("Labels");
    GameObject* a = world.engine->createObject("a", o);
    GameObject* b = world.engine->createObject("b", o);
    auto* labels = o->addComponent<AutoSetInfoLevel>();
    labels->txtMode.emplace_back(a->addComponent<Text>());
    labels->txtLevel.emplace_back(b->addComponent<Text>());
    // The labels are filled in when the component runs its first frame, so both lists must hold
    // their texts before it.
    world.frames(1);
    EXPECT_EQ(a->getComponent<Text>()->text, "Warrior 7");
    EXPECT_EQ(b->getComponent<Text>()->text, "Level 7");
}

// ---- scroll widgets, on a list built in code

class Scrolls : public MenuWorld {
protected:
    // A horizontal paged list of `pages` pages `width` wide.
    ScrollSnapRect* pagedList(int pages, float width) {
        GameObject* canvas = world.engine->createObject("Canvas");
        canvas->addComponent<Canvas>();
        GameObject* view = world.engine->createObject("View", canvas);
        auto* rt = view->addComponent<RectTransform>();
        rt->sizeDelta = {width, 400};
        GameObject* content = world.engine->createObject("Content", view);
        content->addComponent<RectTransform>();
        for (int i = 0; i < pages; ++i) world.engine->createObject("Page" + std::to_string(i), content)->addComponent<RectTransform>();
        auto* sv = view->addComponent<ScrollView>();
        sv->content = Ref<RectTransform>(content->getComponent<RectTransform>());
        sv->vertical = false;
        auto* snap = view->addComponent<ScrollSnapRect>();
        // ScrollSnapRect counts the pages and works out their positions when it starts, so the
        // pages are made before this frame.
        world.frames(1);
        container = content->getComponent<RectTransform>();
        return snap;
    }
    // A drag of `distance` canvas units to the left over `seconds`, then a release and a glide.
    void drag(ScrollSnapRect* s, float distance, double seconds) {
        // The container is shifted by hand between two OnDrag calls; the time passed before the
        // release is what separates a flick from a slow drag.
        s->OnBeginDrag();
        s->OnDrag();
        world.seconds(seconds);
        container->anchoredPosition.x -= distance;
        s->OnDrag();
        s->OnEndDrag();
        // Long enough for the glide to end, so the callers can compare the position with the
        // page's exactly.
        world.seconds(2);
    }
    // Set by pagedList, which has to be called before drag. The scene owns the object.
    RectTransform* container = nullptr;
};

TEST_F(Scrolls, PagedListSnapsByFlickAndByNearestPage) {
    ScrollSnapRect* s = pagedList(3, 800);
    ASSERT_EQ(s->_pageCount, 3);
    // The longest distance that still counts as a flick is the page width here.
    EXPECT_EQ(s->_fastSwipeThresholdMaxLimit, 800);
    Vec2 page0 = s->_pagePositions[0], page1 = s->_pagePositions[1];
    // The container moves left as the page number rises, so page 0 has the larger x.
    EXPECT_FLOAT_EQ(page0.x - page1.x, 800);
    EXPECT_EQ(container->anchoredPosition.x, page0.x);

    struct Case {
        float distance;
        double seconds;
        int page;
    };
    // Pages lie 800 apart, so the nearest one changes at 400: 300 falls back to page 0 and 600
    // goes on to page 1. The 150 is nearer to page 0 as well, and moves on only because it is
    // quick.
    const Case cases[] = {
        {150, 0.2, 1},  // a flick: one page on
        {850, 0.2, 1},  // beyond the limit: the nearest page (from page 0, 850 left is page 1)
        {300, 1.0, 0},  // slow and short: back to the nearest, page 0
        {600, 1.0, 1},  // slow and long: page 1 is nearer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // One step on and two back end at page 0 from any of the three pages, because the buttons
        // stop at the ends: from page 1 the way is 2, 1, 0.
        s->NextScreen();  // back to a known start: page 0
        s->PreviousScreen();
        s->PreviousScreen();
        world.seconds(2);
        ASSERT_EQ(s->_currentPage, 0);
        drag(s, c.distance, c.seconds);
        EXPECT_EQ(s->_currentPage, c.page);
        EXPECT_FLOAT_EQ(container->anchoredPosition.x, s->_pagePositions[c.page].x);
    }
    // The ends stop the buttons.
    for (int i = 0; i < 5; ++i) s->NextScreen();
    // Five presses on three pages end at index 2, the last one.
    EXPECT_EQ(s->_currentPage, 2);
}

TEST_F(Scrolls, RubberListReturnsToItsRestUnlessDraggedOrFar) {
    GameObject* o = world.engine->createObject("List");
    GameObject* content = world.engine->createObject("Content", o);
    auto* rt = content->addComponent<RectTransform>();
    auto* rask = o->addComponent<ScrolViewByRask>();
    rask->rectContainer = Ref<RectTransform>(rt);
    rask->minY = -100;
    rask->maxY = 500;
    // A single rest position, at 0.
    rask->distance = {0};
    world.frames(1);
    rt->anchoredPosition.y = 200;  // within 240 of the rest: pulled back
    world.seconds(1);
    EXPECT_NEAR(rt->anchoredPosition.y, 0, 0.5);
    rask->StartDrag();
    rt->anchoredPosition.y = 200;
    world.seconds(1);
    EXPECT_EQ(rt->anchoredPosition.y, 200);  // held while dragging
    rask->UnDrag();
    rt->anchoredPosition.y = 800;  // far and beyond maxY: towards maxY - 1 until within maxY
    world.seconds(1);
    // The pull aims at 499 but stops as soon as the list is within 500, so it comes to rest
    // between the two.
    EXPECT_LE(rt->anchoredPosition.y, 500);
    EXPECT_GT(rt->anchoredPosition.y, 499);
    // 300 is more than 240 from the rest at 0 and below the 500 of maxY, so neither pull applies.
    rt->anchoredPosition.y = 300;  // far but within the bounds: left alone
    world.seconds(1);
    EXPECT_EQ(rt->anchoredPosition.y, 300);
}

TEST_F(Scrolls, CentringListMovesToTheNearestButton) {
    GameObject* canvas = world.engine->createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* center = world.engine->createObject("Center", canvas);
    center->addComponent<RectTransform>();
    GameObject* panel = world.engine->createObject("Panel", canvas);
    auto* prt = panel->addComponent<RectTransform>();
    auto* snap = canvas->addComponent<ScrollRectSnap_CS>();
    // The buttons sit at 0, 300 and 600 in the panel, and the widget takes its spacing of 300 from
    // them in its first frame.
    for (int i = 0; i < 3; ++i) {
        GameObject* b = world.engine->createObject("B" + std::to_string(i), panel);
        b->addComponent<RectTransform>()->anchoredPosition = {i * 300.0f, 0};
        snap->bttn.emplace_back(b->addComponent<Button>());
    }
    snap->panel = Ref<RectTransform>(prt);
    snap->center = Ref<RectTransform>(center->getComponent<RectTransform>());
    world.frames(1);
    EXPECT_EQ(snap->bttnDistance, 300);
    // At -420 the buttons lie at -420, -120 and 180 from the centre, so button 1 is the nearest.
    // Centring it means moving the panel to -300.
    prt->anchoredPosition.x = -420;  // button 1 is nearest the centre
    world.seconds(2);
    EXPECT_EQ(snap->minButtonNum, 1);
    EXPECT_NEAR(prt->anchoredPosition.x, -300, 0.5);
}

}  // namespace
