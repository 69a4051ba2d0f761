#pragma once
// Screen UI: canvases, anchored rectangles, texts, images, buttons, sliders,
// scroll views, panel animations and alpha tweens.
//
// Layout works in canvas units with y up and (0, 0) at the bottom-left of the
// parent rectangle, like the usual game UI toolkits: a RectTransform places its
// rectangle by anchors (fractions of the parent), a pivot, an anchored position
// and a size delta. A screen-space Canvas is the whole screen, scaled from its
// referenceResolution (matchWidthOrHeight 1 = keep the height: a 21:9 phone
// gets a wider canvas, not smaller buttons). A world-space Canvas sits at its
// object's world position (floating texts, health bars).
// "Screen" positions are pixels from the top-left, y down (Input::pointerPosition).
//
// Input: the primary pointer goes to the topmost raycast target (an Image, a
// Text with raycastTarget, a Slider, a Joystick...); the widget that handles it
// is found from there up the hierarchy. An object that is not active in the
// hierarchy is neither drawn nor hit, so hiding a panel hides its children and
// stops their input. UI runs on real time: it works at time scale 0.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"

namespace brunthe {

class Canvas;
class Image;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the minimum corner
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width / 2, y + height / 2}; }
    Vec2 size() const { return {width, height}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// A call bound in content: the component of type T on `target` gets method(argument).
// Content: { "target": "GUIManager", "method": "GUIManager.click_Pause" } or
//          { "target": "Canvas/GUIOptions", "method": "GameObject.setActive", "argument": "false" }.
struct UiCall {
    Ref<GameObject> target;
    std::string method;    // "Type.method"
    std::string argument;  // optional, parsed by the bound action
    void fields(FieldVisitor& f);
    bool invoke() const;   // false (logged) when the target or method is missing
    // The calls of one UI event, in order.
    static void invokeAll(const std::vector<UiCall>& calls);
};

// Methods of game components that content may bind to UI events. In a game .cpp:
//     BRUNTHE_UI_ACTION(GUIManager, click_Pause);
//     BRUNTHE_UI_ACTION_INT(BoosterManager, ActiveBooster);
// Built in: "GameObject.setActive" (argument "true"/"false"), "GameObject.toggleActive".
class UiActions {
public:
    using Action = std::function<void(Component*, const std::string& argument)>;
    static bool add(const std::string& typeDotMethod, Action action);
    static bool has(const std::string& typeDotMethod);
    static bool invoke(GameObject* target, const std::string& typeDotMethod, const std::string& argument);
};

#define BRUNTHE_UI_ACTION(Type, method)                                                                    \
    [[maybe_unused]] static const bool brunthe_ui_action_##Type##_##method = ::brunthe::UiActions::add( \
        #Type "." #method, [](::brunthe::Component* c, const std::string&) { static_cast<Type*>(c)->method(); })
#define BRUNTHE_UI_ACTION_INT(Type, method)                                                                \
    [[maybe_unused]] static const bool brunthe_ui_action_##Type##_##method = ::brunthe::UiActions::add( \
        #Type "." #method,                                                                                 \
        [](::brunthe::Component* c, const std::string& a) { static_cast<Type*>(c)->method(std::atoi(a.c_str())); })
#define BRUNTHE_UI_ACTION_FLOAT(Type, method)                                                              \
    [[maybe_unused]] static const bool brunthe_ui_action_##Type##_##method = ::brunthe::UiActions::add( \
        #Type "." #method, [](::brunthe::Component* c, const std::string& a) {                            \
            static_cast<Type*>(c)->method(static_cast<float>(std::atof(a.c_str())));                      \
        })
#define BRUNTHE_UI_ACTION_STRING(Type, method)                                                             \
    [[maybe_unused]] static const bool brunthe_ui_action_##Type##_##method = ::brunthe::UiActions::add( \
        #Type "." #method, [](::brunthe::Component* c, const std::string& a) { static_cast<Type*>(c)->method(a); })
#define BRUNTHE_UI_ACTION_BOOL(Type, method)                                                               \
    [[maybe_unused]] static const bool brunthe_ui_action_##Type##_##method = ::brunthe::UiActions::add( \
        #Type "." #method, [](::brunthe::Component* c, const std::string& a) {                            \
            static_cast<Type*>(c)->method(a == "true" || a == "1");                                        \
        })

class Canvas : public Component {
    BRUNTHE_COMPONENT(Canvas)
public:
    enum class RenderMode { ScreenSpace, WorldSpace };
    RenderMode renderMode = RenderMode::ScreenSpace;
    int sortingOrder = 0;                  // higher draws on top and is hit first
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 1;          // 0: scale by width, 1: by height
    float worldUnitsPerUnit = 0.01f;       // world space: world units per canvas unit

    void fields(FieldVisitor& f) override;

    // Screen pixels per canvas unit (screen space).
    float scaleFactor() const;
    // The canvas rectangle in canvas units: the screen for screen space, the
    // RectTransform's size (else referenceResolution) for world space.
    Vec2 size() const;
    // A canvas nested under another canvas is laid out as part of it.
    bool isRoot() const;
    // Canvas units -> screen pixels (y down) and back.
    Vec2 canvasToScreen(Vec2 p) const;
    Vec2 screenToCanvas(Vec2 screen) const;
};

class RectTransform : public Component {
    BRUNTHE_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // pivot offset from the anchor point
    Vec2 sizeDelta{100, 100};     // size beyond the anchors' span

    void fields(FieldVisitor& f) override;

    // The corners' offsets from their anchors (offsetMin: bottom-left, offsetMax: top-right).
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void setOffsetMin(Vec2 v);
    void setOffsetMax(Vec2 v);
    // Stretches over the whole parent with the given insets.
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // The rectangle relative to the pivot, in own units (before scales).
    Rect rect() const;
    // The rectangle in its root canvas's units, through every parent's placement,
    // scale and running panel animation.
    Rect canvasRect() const;
    // The rectangle in screen pixels (top-left origin, y down).
    Rect screenRect() const;
    // Whether some of it shows inside the clipping areas above it (a page of a
    // scrolled list out of its view does not).
    bool insideClip() const;
    // The pivot in screen pixels; setting it moves anchoredPosition.
    Vec2 screenPosition() const;
    void setScreenPosition(Vec2 screen);

    Canvas* canvas() const;  // the root canvas above (or on) this object
};

// Fades, disables or lets input through a whole subtree.
class CanvasGroup : public Component {
    BRUNTHE_COMPONENT(CanvasGroup)
public:
    float alpha = 1;
    bool interactable = true;   // buttons and sliders below ignore presses when false
    bool blocksRaycasts = true;  // false: the subtree is invisible to the pointer
    void fields(FieldVisitor& f) override;
};

// Shared part of drawn UI elements.
class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;
    // Effective alpha through the object's canvas groups, panel animations and tweens.
    float inheritedAlpha() const;
};

class Image : public Graphic {
    BRUNTHE_COMPONENT(Image)
public:
    enum class Type { Simple, Sliced, Filled };
    std::string sprite;  // empty: a plain rectangle in `color`
    // Sliced keeps a bordered sprite's corners (the same as Simple for sprites
    // without borders); content names it "imageType".
    Type type = Type::Sliced;
    float fillAmount = 1;     // Filled: share shown, from the left
    bool preserveAspect = false;
    // Degrees counter-clockwise about the rectangle's centre, as drawn: layout,
    // hit tests and the children keep the upright rectangle. Sliced sprites with
    // borders and plain rectangles are drawn upright.
    float rotation = 0;
    void fields(FieldVisitor& f) override;
};

class Text : public Graphic {
    BRUNTHE_COMPONENT(Text)
public:
    Text() { raycastTarget = false; }
    std::string text;  // UTF-8
    // content "key": the text comes from the shown language's table (Texts.h),
    // again whenever the language changes (code that writes `text` itself on a
    // keyed Text clears `key` first, or uses setKey).
    std::string key;
    int fontSize = 32;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;       // wraps at the rectangle's width
    // Every text shrinks (down to minSize) when it would not fit its rectangle;
    // bestFit says so of a text meant to, and changes nothing more.
    bool bestFit = false;
    int minSize = 10;
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.6f};
    void fields(FieldVisitor& f) override;
    // Sets the text from a key of the shown language's table.
    void setKey(const std::string& k);
    // Looks a keyed text up again when the language changed since.
    void refresh();
    // refresh() on every text of the running scene.
    static void refreshAll();

private:
    int keyGeneration_ = -1;
};

// Signal (Engine::ports()): a button took a press and runs its handlers.
struct ButtonClicked {
    GameObject* button = nullptr;
};

class Button : public Component {
    BRUNTHE_COMPONENT(Button)
public:
    bool interactable = true;
    std::vector<std::function<void()>> onClick;
    std::vector<UiCall> onClickCalls;  // content: "onClick"
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 1};  // times the grey of its colour (drawn so)
    // While it cannot act, the texts and pictures on it are drawn grey and dim
    // too; false for a button that shows its own unavailable look (a locked
    // mode's card with its lock, price and refusal notice; a locked level).
    bool dimContent = true;

    void fields(FieldVisitor& f) override;
    void start() override;

    void addListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
    void removeAllListeners() { onClick.clear(); }
    // Runs the handlers, then the content calls, when interactable and active.
    // (What a completed press does; Ui::click drives a press through the pointer path.)
    void click();
    bool pressed() const { return pressed_; }
    bool isInteractable() const;  // own flag and every CanvasGroup above
    // Tint of the image on the same object for the current state.
    Color tint() const;

private:
    friend class UiDispatch;
    friend class Ui;
    bool pressed_ = false;
};

class Slider : public Component {
    BRUNTHE_COMPONENT(Slider)
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Direction direction = Direction::LeftToRight;
    std::vector<std::function<void(float)>> onValueChanged;
    std::vector<UiCall> onValueChangedCalls;  // content: "onValueChanged"
    // Parts that follow the value; when none is set the slider draws a track, fill and handle itself.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    bool handle = true;  // self-drawn: with a handle; without one it is a display-only bar, never dimmed
    Color backgroundColor{0.15f, 0.15f, 0.18f, 0.9f};
    Color fillColor{0.95f, 0.75f, 0.2f, 1};
    Color handleColor{1, 1, 1, 1};

    void fields(FieldVisitor& f) override;
    void awake() override;

    float value() const { return value_; }
    // Clamps (and rounds for wholeNumbers); handlers run only when the value changed.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);
    bool isInteractable() const;

private:
    friend class UiDispatch;
    float clampValue(float v) const;
    void place();
    float value_ = 0;
    float initialValue_ = 0;  // content: "value"
};

// A viewport that drags its content. Drag events fire for a press that moves
// farther than a few pixels (begin once, then every frame that moves, end on release).
class ScrollView : public Component {
    BRUNTHE_COMPONENT(ScrollView)
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    Ref<RectTransform> content;
    bool horizontal = true, vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the speed kept after one second
    bool mask = true;                 // clips the children to the viewport
    Vec2 velocity;                    // canvas units per second
    std::vector<std::function<void()>> onBeginDrag, onDrag, onEndDrag;
    std::vector<UiCall> onBeginDragCalls, onDragCalls, onEndDragCalls;  // content: "onBeginDrag", ...

    void fields(FieldVisitor& f) override;
    void update() override;

    bool dragging() const { return dragging_; }
    void stopMovement() { velocity = {}; }

private:
    friend class UiDispatch;
    void beginDrag(Vec2 canvasPos);
    void drag(Vec2 canvasPos);
    void endDrag();
    Vec2 boundsOffset(Vec2 contentPos) const;
    bool dragging_ = false;
    Vec2 dragStartPointer_, dragStartContent_, lastPointer_;
    double lastDragTime_ = 0;
};

// A short appearance animation on a panel (pop-in or fade), on real time.
// It plays when the object is enabled and again, from its first frame, on
// every setTrigger/play/rebind.
class PanelAnimator : public Component {
    BRUNTHE_COMPONENT(PanelAnimator)
public:
    enum class Effect { PopIn, Fade, PopFade, SlideUp, Punch, None };
    Effect effect = Effect::PopIn;
    float duration = 0.3f;
    bool playOnEnable = true;
    bool useRealTime = true;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void update() override;

    void setTrigger(const std::string& name);  // any trigger name restarts the effect
    void play();
    void rebind() { play(); }
    bool isPlaying() const { return playing_; }
    float normalizedTime() const;

    // The current contribution to the panel (identity when idle).
    float alpha() const;
    Vec2 scale() const;
    Vec2 offset() const;  // canvas units

private:
    float t_ = 1;  // seconds into the effect
    bool playing_ = false;
};

// Tweens the alpha of its object's UI subtree (and of a SpriteRenderer on the
// object) from `from` to `to`. Playing while enabled; a Once tween disables
// itself when it ends and keeps its last value.
class AlphaTween : public Component {
    BRUNTHE_COMPONENT(AlphaTween)
public:
    enum class Style { Once, Loop, PingPong };
    float from = 0, to = 1;
    float duration = 1, delay = 0;
    Style style = Style::Once;
    bool ignoreTimeScale = true;
    std::vector<std::function<void()>> onFinished;
    std::vector<UiCall> onFinishedCalls;  // content: "onFinished"

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void update() override;

    void resetToBeginning();
    void playForward();   // enables and runs towards `to`
    void playReverse();   // enables and runs towards `from`
    void play(bool forward) { forward ? playForward() : playReverse(); }
    void sample(float factor);  // sets the value at 0..1 of the way
    float value() const { return value_; }
    float factor() const { return factor_; }

private:
    void apply();
    float value_ = 1;
    float factor_ = 0;
    float delayLeft_ = 0;
    bool forward_ = true;
    bool began_ = false;
};

// The UI's entry points for input devices and the headless runner.
class Ui {
public:
    // Drives a press and a release at the centre of the object's rectangle through
    // the same path as the pointer. True when a Button click ran on that object.
    static bool click(GameObject* buttonObject);
    // The topmost object that takes the pointer at a screen position (nullptr: none).
    static GameObject* raycast(Vec2 screen);
    // The primary pointer is over (or pressing) a UI element.
    static bool pointerOverUi();
    // Reads Input's primary pointer and delivers presses, drags and releases.
    // Called by the drawing system every frame; idempotent within a frame.
    static void processPointer();
    // Extra touches (multi-touch phones): id >= 1; only joysticks take them.
    static void touch(int id, bool held, Vec2 screen);
    // Forgets pointer state (tests, scene loads).
    static void reset();
    // The dispatcher's presses as they stand, to go back to a moment of the run.
    static std::shared_ptr<const void> saveState();
    static void restoreState(const std::shared_ptr<const void>& state);
};

}  // namespace brunthe
