/*
 * Drives the canvas UI with a simulated pointer and checks layout, buttons, sliders, scroll views
 * and panel animations. The fixture's helpers build objects and send presses, moves and releases;
 * the tests then read back rectangles, counters or drawn pixels. Two spaces meet here: anchors and
 * anchored positions count upwards in canvas units, while screen rectangles and pointer positions
 * count downwards in pixels. Time::timeScale is shared state, so the tests that freeze it set it
 * back to 1 at their end.
 */
#include <gtest/gtest.h>

#include "Content.h"
#include "GfxFixture.h"
#include "Registry.h"

namespace brunthe {

// A component whose method content binds to a button.
class ClickTarget : public Component {
    BRUNTHE_COMPONENT(ClickTarget)
public:
    int hits = 0;
    // Holds the latest argument, so a test can tell which value arrived and not merely that a call
    // was made.
    int last = 0;
    void hit() { ++hits; }
    void hitWith(int v) { last = v; }
};
// The content parsed in ContentBindsClicksToComponentMethods names this type and its two methods
// as strings, so the names registered here must match that JSON.
BRUNTHE_REGISTER_COMPONENT(ClickTarget);
BRUNTHE_UI_ACTION(ClickTarget, hit);
BRUNTHE_UI_ACTION_INT(ClickTarget, hitWith);

namespace {

using test::GfxFixture;

// Gives the tests their own suite name on top of the fixture; ScrollTest derives from it in turn.
class UiTest : public GfxFixture {};

// ---------------------------------------------------------------- layout

TEST_F(UiTest, AnchoredRectanglesFollowTheScreenFrom16by9To21by9) {
    GameObject* c = canvas();
    // Pinned to the top-right corner, 20 units in.
    GameObject* pause = rect("btnPause", c, {-20, -20}, {100, 80});
    auto* rt = pause->getComponent<RectTransform>();
    // With anchors and pivot all at the top-right, the position runs from the screen's corner to
    // the rectangle's own corner, so negative values move it inwards. At 1280x720 the right edge
    // is 1280 - 20 = 1260 and x is 1260 - 100 = 1160.
    rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};
    // Stretched over the bottom half.
    GameObject* bar = rect("Bar", c, {}, {});
    bar->getComponent<RectTransform>()->anchorMin = {0, 0};
    // Anchors count from the bottom, so 0 to 0.5 is the lower half; on the screen, where y runs
    // down, that starts at 360 of 720. The zero size adds nothing to the span between the anchors.
    bar->getComponent<RectTransform>()->anchorMax = {1, 0.5f};

    // Expected rectangles are in screen pixels. At 2520x1080 one unit is 1080 / 720 = 1.5 pixels:
    // the margin of 20 becomes 30, the button 150x120, and its x is 2520 - 30 - 150 = 2340.
    struct Case {
        int w, h;
        Rect pause, bar;
    };
    // The canvas keeps a height of 720 units: a wider screen gets a wider canvas, buttons keep their size.
    const Case cases[] = {
        {1280, 720, {1160, 20, 100, 80}, {0, 360, 1280, 360}},
        {2520, 1080, {2340, 30, 150, 120}, {0, 540, 2520, 540}},
        {1680, 720, {1560, 20, 100, 80}, {0, 360, 1680, 360}},
    };
    for (const auto& k : cases) {
        gfx->resize(k.w, k.h);
        // The rectangles are read straight after the resize, so they have to reflect the new
        // screen size and not one kept from the previous case.
        Rect p = rt->screenRect(), b = bar->getComponent<RectTransform>()->screenRect();
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
        EXPECT_NEAR(p.x, k.pause.x, 0.01);
        EXPECT_NEAR(p.y, k.pause.y, 0.01);
        EXPECT_NEAR(p.width, k.pause.width, 0.01);
        EXPECT_NEAR(p.height, k.pause.height, 0.01);
        EXPECT_NEAR(b.x, k.bar.x, 0.01);
        EXPECT_NEAR(b.y, k.bar.y, 0.01);
        EXPECT_NEAR(b.width, k.bar.width, 0.01);
        EXPECT_NEAR(b.height, k.bar.height, 0.01);
    }
}

TEST_F(UiTest, ScreenPositionPlacesThePivotUnderThePointer) {
    GameObject* c = canvas();
    GameObject* group = rect("Group", c, {100, 50}, {600, 400});
    GameObject* joy = rect("JoystickMain", group, {0, 0}, {200, 200});
    auto* rt = joy->getComponent<RectTransform>();
    // The parent sits off centre by 100, 50, yet the position given is absolute on the screen, so
    // the setter has to allow for where the parent lies.
    rt->setScreenPosition({300, 500});
    Vec2 p = rt->screenPosition();
    EXPECT_NEAR(p.x, 300, 0.01);
    EXPECT_NEAR(p.y, 500, 0.01);
    Rect r = rt->screenRect();
    // The pivot is at the middle, so a 200x200 rectangle starts 100 pixels to the left of it and
    // 100 above: 300 - 100 = 200 and 500 - 100 = 400.
    EXPECT_NEAR(r.x, 200, 0.01);
    EXPECT_NEAR(r.y, 400, 0.01);
}

// ---------------------------------------------------------------- buttons

TEST_F(UiTest, ButtonClicksOnlyWhenPressedAndReleasedOverIt) {
    GameObject* c = canvas();
    int clicks = 0;
    Button* b = button("btn", c, {0, 0}, {200, 80}, &clicks);
    Vec2 in = centre(b->gameObject());
    // The button reaches 100 from its centre to each side, so 300 to the right is well clear of
    // it.
    Vec2 out = in + Vec2{300, 0};
    struct Case {
        Vec2 down, up;
        int clicks;
    };
    // Both ends of the press must lie over the button: leaving before the release and sliding in
    // from outside each give no click.
    const Case cases[] = {{in, in, 1}, {in, out, 0}, {out, in, 0}, {out, out, 0}};
    for (const auto& k : cases) {
        clicks = 0;
        press(k.down);
        EXPECT_EQ(clicks, 0) << "no click while held";
        moveTo(k.up);
        release(k.up);
        EXPECT_EQ(clicks, k.clicks);
    }
}

TEST_F(UiTest, PressAndReleaseWithinOneFrameIsOneClick) {
    GameObject* c = canvas();
    int clicks = 0;
    Button* b = button("btn", c, {0, 0}, {200, 80}, &clicks);
    // A device that reports a whole tap in one frame, after the drawing system read the pointer.
    struct Tapper : EngineSystem {
        Vec2 at;
        int left = 1;
        // Both states are set in one beginFrame, so the pointer is already up when the frame's
        // later work looks at it; the tap survives only if the press and the release are
        // themselves remembered. The counter lets this happen in the first frame alone, and the
        // two frames after it would reveal a repeated click.
        void beginFrame() override {
            if (left-- <= 0) return;
            Input::setPointer(true, at);
            Input::setPointer(false, at);
        }
    } tapper;
    tapper.at = centre(b->gameObject());
    world.engine->addSystem(&tapper);
    world.frames(3);
    // The system lives on this test's stack, so the engine must let go of it before the function
    // returns.
    world.engine->removeSystem(&tapper);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ClickFunctionTakesThePointerPath) {
    GameObject* c = canvas();
    int clicks = 0, other = 0;
    Button* b = button("btn", c, {0, 0}, {200, 80}, &clicks);
    // The click is counted by the time the call returns, with no frame run in between, and the
    // button must not be left in its pressed state.
    EXPECT_TRUE(Ui::click(b->gameObject()));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->pressed());

    // Whatever would catch a real press catches this one too.
    GameObject* blocker = rect("blockClick", c, {0, 0}, {400, 400});
    // Alpha 0 makes the image invisible, yet it still catches the pointer. It was added after the
    // button and covers it, so both Ui::click and a real tap are stopped.
    blocker->addComponent<Image>()->color = {0, 0, 0, 0};
    EXPECT_FALSE(Ui::click(b->gameObject()));
    tap(centre(b->gameObject()));
    EXPECT_EQ(clicks, 1);
    blocker->setActive(false);
    tap(centre(b->gameObject()));
    EXPECT_EQ(clicks, 2);

    // A button lying over another takes the click.
    Button* top = button("top", c, {0, 0}, {50, 50}, &other);
    EXPECT_FALSE(Ui::click(b->gameObject()));
    EXPECT_TRUE(Ui::click(top->gameObject()));
    EXPECT_EQ(clicks, 2);
    // Two, not one: the refused click on the lower button pressed at its centre, where this one
    // lies on top and took it; the second came from its own Ui::click.
    EXPECT_EQ(other, 2);
}

TEST_F(UiTest, NonInteractableButtonsIgnoreClicks) {
    GameObject* c = canvas();
    int clicks = 0;
    Button* b = button("btn", c, {0, 0}, {200, 80}, &clicks);
    b->interactable = false;
    tap(centre(b->gameObject()));
    EXPECT_FALSE(Ui::click(b->gameObject()));
    // Calling the button directly skips the pointer path, so the button has to check its own flag
    // as well.
    b->click();
    EXPECT_EQ(clicks, 0);

    b->interactable = true;
    // The button's own flag is on again here; a group on an ancestor is enough to switch it off.
    c->addComponent<CanvasGroup>()->interactable = false;
    tap(centre(b->gameObject()));
    EXPECT_FALSE(Ui::click(b->gameObject()));
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, HiddenPanelReceivesNoClicks) {
    GameObject* c = canvas();
    GameObject* panel = rect("Panel", c, {0, 0}, {600, 400});
    int a = 0, b = 0;
    Button* ba = button("btnA", panel, {-100, 0}, {150, 80}, &a);
    Button* bb = button("btnB", panel, {100, 0}, {150, 80}, &b);
    // The centres are taken while the panel still shows, so the taps below land exactly where the
    // buttons were.
    Vec2 pa = centre(ba->gameObject()), pb = centre(bb->gameObject());

    panel->setActive(false);
    tap(pa);
    tap(pb);
    EXPECT_FALSE(Ui::click(ba->gameObject()));
    EXPECT_FALSE(Ui::click(bb->gameObject()));
    EXPECT_EQ(a + b, 0);
    // Nothing else on this canvas catches the pointer at that spot, so null means the hidden
    // panel's children were passed over.
    EXPECT_EQ(Ui::raycast(pa), nullptr);

    panel->setActive(true);
    tap(pa);
    EXPECT_TRUE(Ui::click(bb->gameObject()));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(UiTest, HidingAButtonWhilePressedCancelsTheClick) {
    GameObject* c = canvas();
    int clicks = 0;
    Button* b = button("btn", c, {0, 0}, {200, 80}, &clicks);
    Vec2 p = centre(b->gameObject());
    press(p);
    // The button is hidden just for the release. It is shown again before another frame runs, so a
    // press remembered across the hiding would turn up as a click there.
    b->gameObject()->setActive(false);
    release(p);
    b->gameObject()->setActive(true);
    world.frames(1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, ContentBindsClicksToComponentMethods) {
    // One tap runs three bound calls: a plain method, one whose argument "7" is text that must
    // arrive as the integer 7, and one that hides Panel, the button's own parent, while the click
    // is still being handled.
    nlohmann::json objects = nlohmann::json::parse(R"([
      {"name": "Manager", "components": [{"type": "ClickTarget"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [800, 600]}], "children": [
          {"name": "btnClose", "components": [
            {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [200, 80]},
            {"type": "Image", "sprite": "rounded"},
            {"type": "Button", "onClick": [
              {"target": "Manager", "method": "ClickTarget.hit"},
              {"target": "Manager", "method": "ClickTarget.hitWith", "argument": "7"},
              {"target": "Canvas/Panel", "method": "GameObject.setActive", "argument": "false"}]}]}]}]}
    ])");
    std::vector<GameObject*> roots;
    std::string error;
    ASSERT_TRUE(Content::buildObjects(*world.engine, "test.json", objects, roots, error)) << error;
    for (auto* r : roots) world.engine->adopt(r);
    world.frames(1);
    GameObject* btn = world.engine->find("Canvas/Panel/btnClose");
    ASSERT_NE(btn, nullptr);
    auto* target = world.engine->find("Manager")->getComponent<ClickTarget>();

    tap(centre(btn));
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(target->last, 7);
    // The parent was switched off, not the button itself, so the state to ask for is the one that
    // takes ancestors into account.
    EXPECT_FALSE(btn->activeInHierarchy());
    EXPECT_FALSE(Ui::click(btn));
    EXPECT_EQ(target->hits, 1);
}

// ---------------------------------------------------------------- sliders

TEST_F(UiTest, SliderFiresOnlyOnChangedValues) {
    GameObject* c = canvas();
    auto* s = rect("slider", c, {0, 0}, {400, 30})->addComponent<Slider>();
    std::vector<float> seen;
    s->onValueChanged.push_back([&](float v) { seen.push_back(v); });

    struct Step {
        float set;
        bool whole;
        float expect;
    };
    s->minValue = 0;
    s->maxValue = 10;
    // An event needs a change in the stored value, after clamping and rounding. The second 2.5 is
    // silent, 12 becomes 10, -3 becomes 0, 3.4 rounds to 3, 3.2 rounds to the same 3 and is
    // silent, and 3.6 gives 4: seven sets, five events.
    const Step steps[] = {{2.5f, false, 2.5f}, {2.5f, false, 2.5f}, {12, false, 10}, {-3, false, 0},
                          {3.4f, true, 3}, {3.2f, true, 3}, {3.6f, true, 4}};
    std::vector<float> expectEvents{2.5f, 10, 0, 3, 4};
    for (const auto& st : steps) {
        s->wholeNumbers = st.whole;
        s->setValue(st.set);
        EXPECT_FLOAT_EQ(s->value(), st.expect);
    }
    EXPECT_EQ(seen, expectEvents);
    // The value moves from 4 to 8, a real change, so an unchanged event count shows that the
    // callbacks were skipped.
    s->setValueWithoutNotify(8);
    EXPECT_FLOAT_EQ(s->value(), 8);
    EXPECT_EQ(seen.size(), expectEvents.size());
}

TEST_F(UiTest, SliderFollowsThePointerAcrossItsTrack) {
    GameObject* c = canvas();
    GameObject* o = rect("slider", c, {0, 0}, {400, 30});
    auto* s = o->addComponent<Slider>();
    s->minValue = 0;
    s->maxValue = 2;
    int events = 0;
    s->onValueChanged.push_back([&](float) { ++events; });
    Rect r = o->getComponent<RectTransform>()->screenRect();
    float y = r.center().y;

    // A press alone moves the value, without a drag: a quarter of the way along the range 0 to 2
    // is 0.5.
    press({r.x + r.width * 0.25f, y});
    EXPECT_NEAR(s->value(), 0.5f, 1e-4);
    moveTo({r.x + r.width * 0.75f, y});
    EXPECT_NEAR(s->value(), 1.5f, 1e-4);
    moveTo({r.x + r.width * 2, y});  // beyond the end
    EXPECT_FLOAT_EQ(s->value(), 2);
    release({r.x + r.width * 2, y});
    // One event for the press and one for each move; the release comes at the place of the last
    // move, where the value is already 2, and adds none.
    EXPECT_EQ(events, 3);

    s->interactable = false;
    // Were the slider listening, a tap at a tenth of the track would set 0.2.
    tap({r.x + r.width * 0.1f, y});
    EXPECT_FLOAT_EQ(s->value(), 2);
}

TEST_F(UiTest, SliderPartsFollowTheValue) {
    GameObject* c = canvas();
    GameObject* o = rect("bloodStrip", c, {0, 0}, {400, 30});
    GameObject* area = rect("Fill Area", o, {}, {});
    area->getComponent<RectTransform>()->stretch();
    GameObject* fill = rect("Fill", area, {}, {});
    fill->getComponent<RectTransform>()->stretch();
    auto* s = o->addComponent<Slider>();
    // The slider shapes this rectangle inside its stretched parent: at 0.25 the fill starts at the
    // track's left edge and covers 100 of its 400 units.
    s->fillRect = fill->getComponent<RectTransform>();
    s->setValue(0.25f);
    Rect fr = fill->getComponent<RectTransform>()->screenRect();
    Rect sr = o->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(fr.x, sr.x, 0.01);
    EXPECT_NEAR(fr.width, sr.width * 0.25f, 0.01);
}

// A switched-off slider with a handle is drawn dimmed; a health bar (no handle,
// not interactable) shows its fill at full colour.
TEST_F(UiTest, OnlySliderControlsAreDimmedWhenSwitchedOff) {
    GameObject* c = canvas();
    // The two bars differ only in name, place and handle, so a difference in their red can be put
    // down to the handle.
    auto bar = [&](const char* name, Vec2 pos, bool handle) {
        auto* s = rect(name, c, pos, {400, 30})->addComponent<Slider>();
        s->interactable = false;
        s->handle = handle;
        s->fillColor = {1, 0, 0, 1};
        s->setValue(1);
        return s;
    };
    Slider* health = bar("bloodStrip", {0, 100}, false);
    Slider* control = bar("volume", {0, -100}, true);
    world.frames(1);
    gfx->render();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(gfx->readPixels(px, w, h));
    // RGBA8888: red in the top byte. Sampled a quarter along, away from the handle.
    auto redAt = [&](Slider* s) {
        // The value is 1, so the fill spans the whole track and a point a quarter along lies
        // inside it. Pixels are stored row by row, hence y * w + x.
        Rect r = s->gameObject()->getComponent<RectTransform>()->screenRect();
        int x = static_cast<int>(r.x + r.width * 0.25f), y = static_cast<int>(r.y + r.height * 0.5f);
        return static_cast<int>(px[static_cast<size_t>(y) * w + x] >> 24);
    };
    EXPECT_EQ(redAt(health), 255);
    EXPECT_LT(redAt(control), 200);
}

// An image turned 45 degrees is drawn rising to the right about its centre
// (counter-clockwise); its rectangle stays upright for layout and presses.
TEST_F(UiTest, ATurnedImageIsDrawnTurnedCounterClockwiseAboutItsCentre) {
    GameObject* bar = rect("Bar", canvas(), {0, 0}, {300, 16});
    auto* img = bar->addComponent<Image>();
    img->sprite = "box";
    img->color = {1, 0, 0, 1};
    img->rotation = 45;
    world.frames(1);
    gfx->render();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(gfx->readPixels(px, w, h));
    const Vec2 m = centre(bar);
    auto red = [&](float dx, float dy) {  // screen pixels from the centre, y down
        return (px[static_cast<size_t>(m.y + dy) * w + static_cast<size_t>(m.x + dx)] >> 24) > 200;
    };
    // The bar reaches 150 from its centre and is 16 thick. The point 80 right and 80 up is about
    // 113 along the turned bar, so it is red; 80 right and 80 down lies on the other diagonal, far
    // outside the thickness. The press at 120 is still within the upright half-width of 150.
    EXPECT_TRUE(red(0, 0));
    EXPECT_TRUE(red(80, -80));
    EXPECT_TRUE(red(-80, 80));
    EXPECT_FALSE(red(80, 80));
    EXPECT_FALSE(red(120, 0));  // where the upright bar would be
    EXPECT_EQ(Ui::raycast(m + Vec2{120, 0}), bar);
}

// ---------------------------------------------------------------- scroll views

class ScrollTest : public UiTest {
protected:
    // Builds a 300x300 view over content 1000 high that scrolls vertically. The content hangs from
    // the view's top edge: at y = 0 the two tops meet, a positive y moves it up to show what is
    // below, and a negative y pulls it down past its limit.
    void SetUp() override {
        GameObject* c = canvas();
        view = rect("Scroll", c, {0, 0}, {300, 300});
        view->addComponent<Image>();
        scroll = view->addComponent<ScrollView>();
        scroll->horizontal = false;
        // Without inertia the content stays where the pointer left it, so positions can be
        // compared right after the release.
        scroll->inertia = false;
        GameObject* content = rect("Content", view, {0, 0}, {0, 1000});
        auto* crt = content->getComponent<RectTransform>();
        crt->anchorMin = {0, 1};
        crt->anchorMax = {1, 1};
        crt->pivot = {0.5f, 1};
        scroll->content = crt;
        item = button("Item", content, {0, -100}, {200, 80}, &clicks);
        item->getComponent<RectTransform>()->anchorMin = item->getComponent<RectTransform>()->anchorMax = {0.5f, 1};
        scroll->onBeginDrag.push_back([this] { ++begins; });
        scroll->onDrag.push_back([this] { ++drags; });
        scroll->onEndDrag.push_back([this] { ++ends; });
        world.frames(1);
    }
    GameObject* view = nullptr;
    ScrollView* scroll = nullptr;
    Button* item = nullptr;
    int clicks = 0, begins = 0, drags = 0, ends = 0;
};

TEST_F(ScrollTest, DragMovesTheContentWithBeginDragAndEndEvents) {
    Vec2 p = centre(item->gameObject());
    press(p);
    // Each step goes 20 pixels further up, 80 in all, while the steady 7 sideways gives the
    // switched-off horizontal axis something to ignore.
    for (int i = 1; i <= 4; ++i) moveTo(p - Vec2{7, 20.0f * i});  // upwards on the screen
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(scroll->dragging());
    release(p - Vec2{7, 80});
    EXPECT_EQ(begins, 1);
    // Four moves were sent, but the one that starts the drag need not count as a drag event, so
    // three are enough.
    EXPECT_GE(drags, 3);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(scroll->dragging());
    Vec2 pos = scroll->content->anchoredPosition;
    // The full 80 counts, including the distance covered before the press was recognised as a
    // drag.
    EXPECT_NEAR(pos.y, 80, 0.01) << "content follows the pointer";
    EXPECT_FLOAT_EQ(pos.x, 0) << "horizontal scrolling is off";
    EXPECT_EQ(clicks, 0) << "a drag takes the press from the button";
}

TEST_F(ScrollTest, ShortPressOnAnItemIsAClickNotADrag) {
    Vec2 p = centre(item->gameObject());
    press(p);
    // A move of 3 across and 4 up is 5 pixels long, short enough to remain a press.
    moveTo(p + Vec2{3, -4});
    release(p + Vec2{3, -4});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(begins + drags + ends, 0);
}

TEST_F(ScrollTest, ElasticContentSpringsBackAfterOverscroll) {
    scroll->movementType = ScrollView::MovementType::Elastic;
    // The view's centre is 150 below its top edge and the item covers 60 to 140, so this press
    // lands beside the button.
    Vec2 p = centre(view);
    press(p);
    moveTo(p + Vec2{0, 60});
    moveTo(p + Vec2{0, 120});  // pulls the top edge down into the view
    float pulled = scroll->content->anchoredPosition.y;
    EXPECT_LT(pulled, 0);
    // Undamped, the content would have followed the pointer the whole 120 pixels.
    EXPECT_GT(pulled, -120) << "overscroll is damped";
    release(p + Vec2{0, 120});
    // Inertia is off in this fixture, so the return comes from the elastic movement alone.
    world.seconds(1);
    EXPECT_NEAR(scroll->content->anchoredPosition.y, 0, 0.5);
}

// ---------------------------------------------------------------- animations

TEST_F(UiTest, PanelAnimatorRestartsFromItsFirstFrameOnRealTime) {
    GameObject* c = canvas();
    GameObject* panel = rect("panelWin_Lose", c, {0, 0}, {400, 200});
    auto* anim = panel->addComponent<PanelAnimator>();
    anim->effect = PanelAnimator::Effect::PopIn;
    anim->duration = 0.3f;
    Time::timeScale = 0;  // the match is frozen while panels animate
    anim->setTrigger("show");
    world.frames(2);
    // Partway through, the effect shows in the measured rectangle itself, which is narrower than
    // the panel's full 400.
    float early = panel->getComponent<RectTransform>()->screenRect().width;
    EXPECT_LT(early, 400);
    // Longer than the 0.3 s duration, so the animation must be over even though the time scale is
    // 0.
    world.seconds(0.5);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(panel->getComponent<RectTransform>()->screenRect().width, 400, 0.01);
    anim->setTrigger("show");
    // The restart takes hold inside setTrigger, before another frame runs, so the panel cannot
    // show its finished state for a moment first.
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0);
    Time::timeScale = 1;
}

TEST_F(UiTest, AlphaTweenRunsOnceOnRealTimeAndCanReplay) {
    GameObject* c = canvas();
    GameObject* overlay = rect("OldTV", c, {0, 0}, {400, 200});
    auto* img = overlay->addComponent<Image>();
    auto* tw = overlay->addComponent<AlphaTween>();
    tw->from = 1;
    tw->to = 0;
    tw->duration = 0.5f;
    int finished = 0;
    tw->onFinished.push_back([&] { ++finished; });
    tw->resetToBeginning();
    tw->playForward();
    Time::timeScale = 0;
    world.seconds(0.25);
    // Half of the 0.5 s has passed, so the alpha is halfway from 1 to 0; the tolerance leaves room
    // for whole frames. It is read through the image, which shows that the tween reaches what is
    // drawn.
    EXPECT_NEAR(img->inheritedAlpha(), 0.5f, 0.05f);
    world.seconds(0.5);
    EXPECT_FLOAT_EQ(img->inheritedAlpha(), 0);
    // The tween switches itself off at its end, so the replay below has to start it again.
    EXPECT_FALSE(tw->enabled());
    EXPECT_EQ(finished, 1);
    tw->resetToBeginning();
    tw->playForward();
    // The reset is visible at once, without a frame in between.
    EXPECT_FLOAT_EQ(img->inheritedAlpha(), 1);
    world.seconds(1);
    // A full second is twice the duration, yet the second run adds exactly one more finish.
    EXPECT_EQ(finished, 2);
    Time::timeScale = 1;
}

}  // namespace
}  // namespace brunthe
