/*
 * Lays out trees of interface objects, runs the widgets on them and turns pointer input into
 * widget calls. Layout is not stored: each question about a rectangle is answered by walking down
 * from the outermost canvas, multiplying alpha and composing scales on the way, in canvas units
 * with y up. Drawing order and hit testing share that walk, so what lies on top also takes the
 * press. Ui::processPointer() and Ui::touch() feed presses to UiDispatch, one object holding the
 * state of every pointer, which calls buttons, sliders, joysticks and scroll views. Listener lists
 * are copied before they run, so a handler may change them.
 */
#include "Ui.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Camera.h"
#include "Engine.h"
#include "Events.h"
#include "Input.h"
#include "Joystick.h"
#include "Log.h"
#include "Registry.h"
#include "Sprites.h"
#include "Time.h"
#include "UiLayout.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(Canvas);
BRUNTHE_REGISTER_COMPONENT(RectTransform);
BRUNTHE_REGISTER_COMPONENT(CanvasGroup);
BRUNTHE_REGISTER_COMPONENT(Image);
BRUNTHE_REGISTER_COMPONENT(Text);
BRUNTHE_REGISTER_COMPONENT(Button);
BRUNTHE_REGISTER_COMPONENT(Slider);
BRUNTHE_REGISTER_COMPONENT(ScrollView);
BRUNTHE_REGISTER_COMPONENT(PanelAnimator);
BRUNTHE_REGISTER_COMPONENT(AlphaTween);

namespace {

constexpr const char* kRenderModes[] = {"ScreenSpace", "WorldSpace"};
constexpr const char* kTextAnchors[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr const char* kImageTypes[] = {"Simple", "Sliced", "Filled"};
constexpr const char* kDirections[] = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
constexpr const char* kMovementTypes[] = {"Unrestricted", "Elastic", "Clamped"};
constexpr const char* kEffects[] = {"PopIn", "Fade", "PopFade", "SlideUp", "Punch", "None"};
constexpr const char* kStyles[] = {"Once", "Loop", "PingPong"};

// Built on the first call, so actions can be registered during static initialisation.
std::map<std::string, UiActions::Action>& actions() {
    static std::map<std::string, UiActions::Action> m = [] {
        std::map<std::string, UiActions::Action> b;
        return b;
    }();
    return m;
}

void runCalls(const std::vector<UiCall>& calls) {
    // A handler may change the list (a panel rebuilt); run a copy.
    auto copy = calls;
    for (auto& c : copy) c.invoke();
}

// Runs from 0 to 1 but overshoots on the way: t = 0.5 already gives about 1.09, and the curve then
// settles back to 1. Callers must accept values above 1.
float easeOutBack(float t) {
    const float c1 = 1.70158f, c3 = c1 + 1;
    float u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}

}  // namespace

// ---------------------------------------------------------------- UiCall, UiActions

void UiCall::fields(FieldVisitor& f) {
    f.field("target", target);
    f.field("method", method);
    f.field("argument", argument);
}

bool UiCall::invoke() const {
    GameObject* t = target.get();
    if (!t) {
        Log::warning("UI call " + method + ": its target no longer exists");
        return false;
    }
    return UiActions::invoke(t, method, argument);
}

// A later action under the same name replaces the earlier one. The result is always true.
bool UiActions::add(const std::string& name, Action action) {
    actions()[name] = std::move(action);
    return true;
}

bool UiActions::has(const std::string& name) {
    // These two are handled directly in invoke() and are not in the table, so the two lists of
    // names must stay in step.
    if (name == "GameObject.setActive" || name == "GameObject.toggleActive") return true;
    return actions().count(name) != 0;
}

// The name has the form Type.method. The part before the dot picks the first component of the
// target with that type name, and the action bound to the whole name is called on it. The result
// says whether a call was made, not whether it had an effect.
bool UiActions::invoke(GameObject* target, const std::string& name, const std::string& argument) {
    if (!target) return false;
    if (name == "GameObject.setActive") {
        // Any argument other than "true" or "1", the empty one included, switches the object off.
        target->setActive(argument == "true" || argument == "1");
        return true;
    }
    if (name == "GameObject.toggleActive") {
        target->setActive(!target->activeSelf());
        return true;
    }
    auto it = actions().find(name);
    auto dot = name.find('.');
    if (it == actions().end() || dot == std::string::npos) {
        Log::error("UI call on " + target->path() + ": no bound method " + name);
        return false;
    }
    std::string type = name.substr(0, dot);
    for (auto& c : target->components()) {
        if (type == c->typeName()) {
            auto action = it->second;  // the call may replace the registry entry's owner
            action(c.get(), argument);
            return true;
        }
    }
    Log::error("UI call " + name + ": " + target->path() + " has no " + type);
    return false;
}

// ---------------------------------------------------------------- Canvas

void Canvas::fields(FieldVisitor& f) {
    f.field("renderMode", renderMode, kRenderModes);
    f.field("sortingOrder", sortingOrder);
    f.field("referenceResolution", referenceResolution);
    f.field("matchWidthOrHeight", matchWidthOrHeight);
    f.field("worldUnitsPerUnit", worldUnitsPerUnit);
}

// Pixels per canvas unit. Blending the logarithms treats twice as large and half as large as equal
// opposites: a 1000 x 1000 reference on a 2000 x 500 screen at match 0.5 gives 1 and -1, which
// average to 0 and so a factor of 1, where a plain average would give 1.25. A size that is not set
// yields 1.
float Canvas::scaleFactor() const {
    Vec2 screen = Input::screenSize();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float lw = std::log2(screen.x / referenceResolution.x);
    float lh = std::log2(screen.y / referenceResolution.y);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, lw + (lh - lw) * m);
}

// In canvas units. A screen canvas grows and shrinks with the window: 1920 x 1080 pixels at a
// factor of 2 are 960 x 540 units. A world canvas has a fixed size.
Vec2 Canvas::size() const {
    if (renderMode == RenderMode::WorldSpace) {
        if (auto* rt = getComponent<RectTransform>()) return rt->sizeDelta;
        return referenceResolution;
    }
    float sf = scaleFactor();
    Vec2 screen = Input::screenSize();
    return {screen.x / sf, screen.y / sf};
}

// A canvas below another is laid out as an ordinary node of the outer one; only root canvases are
// walked on their own.
bool Canvas::isRoot() const {
    for (GameObject* p = gameObject()->parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return false;
    return true;
}

namespace {
// World-space canvas: canvas units -> world.
Vec2 canvasToWorld(const Canvas& c, Vec2 p) {
    GameObject* o = c.gameObject();
    Vec2 size = c.size();
    Vec2 pivot{0.5f, 0.5f};
    if (auto* rt = c.getComponent<RectTransform>()) pivot = rt->pivot;
    Vec2 sc = o->lossyScale();
    float u = c.worldUnitsPerUnit;
    // The canvas point at size x pivot lands on the object's position. With width 200, pivot 0.5,
    // scale 1 and 0.01 world units per unit, p.x = 200 lies 1 world unit to the right of it.
    // Rotation takes no part, here or in worldToCanvas().
    Vec2 local{(p.x - size.x * pivot.x) * u * sc.x, (p.y - size.y * pivot.y) * u * sc.y};
    return o->position() + local;
}
Vec2 worldToCanvas(const Canvas& c, Vec2 w) {
    GameObject* o = c.gameObject();
    Vec2 size = c.size();
    Vec2 pivot{0.5f, 0.5f};
    if (auto* rt = c.getComponent<RectTransform>()) pivot = rt->pivot;
    Vec2 sc = o->lossyScale();
    float u = c.worldUnitsPerUnit;
    Vec2 d = w - o->position();
    float kx = u * sc.x, ky = u * sc.y;
    // A zero scale has no inverse, so the pivot point is returned on that axis.
    return {(kx != 0 ? d.x / kx : 0) + size.x * pivot.x, (ky != 0 ? d.y / ky : 0) + size.y * pivot.y};
}
}  // namespace

// Screen y runs down and canvas y up, hence the subtraction: on a screen 1080 high at a factor of
// 2, y = 100 becomes 880. A world canvas needs a main camera and gives (0, 0) without one.
Vec2 Canvas::canvasToScreen(Vec2 p) const {
    if (renderMode == RenderMode::WorldSpace) {
        Camera* cam = Camera::main();
        if (!cam) return {};
        return cam->worldToScreenPoint(canvasToWorld(*this, p));
    }
    float sf = scaleFactor();
    return {p.x * sf, Input::screenSize().y - p.y * sf};
}

// The inverse of canvasToScreen(); a change to one needs the matching change in the other.
Vec2 Canvas::screenToCanvas(Vec2 s) const {
    if (renderMode == RenderMode::WorldSpace) {
        Camera* cam = Camera::main();
        if (!cam) return {};
        return worldToCanvas(*this, cam->screenToWorldPoint(s));
    }
    float sf = scaleFactor();
    return {s.x / sf, (Input::screenSize().y - s.y) / sf};
}

// ---------------------------------------------------------------- RectTransform

void RectTransform::fields(FieldVisitor& f) {
    f.field("anchorMin", anchorMin);
    f.field("anchorMax", anchorMax);
    f.field("pivot", pivot);
    f.field("anchoredPosition", anchoredPosition);
    f.field("sizeDelta", sizeDelta);
}

namespace {
// In the parent's own units, before its scale. Empty when the parent is missing or not under a
// canvas.
Rect parentRectOf(const RectTransform& rt) {
    ui::Node n;
    GameObject* p = rt.gameObject()->parent();
    if (p && ui::nodeOf(p, n)) return n.rect;
    return {0, 0, 0, 0};
}
}  // namespace

// The position of the lower left corner relative to anchorMin. With anchoredPosition 10, sizeDelta
// 100 and pivot 0.5 it is -40, and offsetMax() is 60.
Vec2 RectTransform::offsetMin() const {
    return anchoredPosition - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}
Vec2 RectTransform::offsetMax() const {
    return anchoredPosition + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
}
// Moves the lower left corner and leaves the upper right one in place. From offsets -40 and 60 at
// pivot 0.5, setting -20 gives sizeDelta 80 and anchoredPosition 20, so offsetMax() is still 60.
void RectTransform::setOffsetMin(Vec2 v) {
    Vec2 d = v - offsetMin();
    sizeDelta = sizeDelta - d;
    anchoredPosition = anchoredPosition + Vec2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
}
void RectTransform::setOffsetMax(Vec2 v) {
    Vec2 d = v - offsetMax();
    sizeDelta = sizeDelta + d;
    anchoredPosition = anchoredPosition + Vec2{d.x * pivot.x, d.y * pivot.y};
}
// All four margins count inwards, which is why right and top change sign. In a parent of 200 x
// 100, margins of 10 leave 180 x 80. The anchors change first, but the two offset calls could be
// swapped, since each keeps the other corner.
void RectTransform::stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    setOffsetMin({left, bottom});
    setOffsetMax({-right, -top});
}

// Relative to the pivot, so the pivot is at (0, 0), and without any scale.
Rect RectTransform::rect() const {
    Rect pr = parentRectOf(*this);
    Vec2 span{(anchorMax.x - anchorMin.x) * pr.width, (anchorMax.y - anchorMin.y) * pr.height};
    Vec2 size = span + sizeDelta;
    return {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
}

Rect RectTransform::canvasRect() const {
    ui::Node n;
    if (!ui::nodeOf(gameObject(), n)) return {};
    return n.canvasRect();
}

Rect RectTransform::screenRect() const {
    ui::Node n;
    Canvas* c = nullptr;
    if (!ui::nodeOf(gameObject(), n, &c) || !c) return {};
    Rect r = n.canvasRect();
    // The y flip can swap the corners, so the result is rebuilt from the smaller coordinates and
    // absolute sizes.
    Vec2 a = c->canvasToScreen(r.min()), b = c->canvasToScreen(r.max());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Vec2 RectTransform::screenPosition() const {
    ui::Node n;
    Canvas* c = nullptr;
    if (!ui::nodeOf(gameObject(), n, &c) || !c) return {};
    Vec2 p{n.rect.x + n.rect.width * pivot.x, n.rect.y + n.rect.height * pivot.y};
    return c->canvasToScreen(n.map.apply(p));
}

// Does nothing for an object without a canvas, nor for the canvas root, which has no parent node
// to be placed in.
void RectTransform::setScreenPosition(Vec2 screen) {
    ui::Node n;
    Canvas* c = nullptr;
    if (!ui::nodeOf(gameObject(), n, &c) || !c) return;
    // Work in the parent's local units: the shift of the pivot there is the
    // shift of anchoredPosition.
    ui::Node pn;
    GameObject* p = gameObject()->parent();
    if (!p || !ui::nodeOf(p, pn)) return;
    // Goes through the parent's map and not the object's own, because anchoredPosition is measured
    // before the object's own scale and animation.
    Vec2 target = pn.map.inverse(c->screenToCanvas(screen));
    Vec2 now{n.rect.x + n.rect.width * pivot.x, n.rect.y + n.rect.height * pivot.y};
    anchoredPosition = anchoredPosition + (target - now);
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    // Later finds overwrite earlier ones, so the outermost canvas wins, as in nodeOf().
    for (GameObject* o = gameObject(); o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) found = c;
    return found;
}

// ---------------------------------------------------------------- CanvasGroup, Graphic, Image, Text

void CanvasGroup::fields(FieldVisitor& f) {
    f.field("alpha", alpha);
    f.field("interactable", interactable);
    f.field("blocksRaycasts", blocksRaycasts);
}

float Graphic::inheritedAlpha() const {
    ui::Node n;
    if (!ui::nodeOf(gameObject(), n)) return 1;
    return n.alpha;
}

void Image::fields(FieldVisitor& f) {
    f.field("sprite", sprite);
    f.field("color", color);
    f.field("raycastTarget", raycastTarget);
    f.field("imageType", type, kImageTypes);  // "type" names the component in content
    f.field("fillAmount", fillAmount);
    f.field("preserveAspect", preserveAspect);
}

void Text::fields(FieldVisitor& f) {
    f.field("text", text);
    f.field("color", color);
    f.field("fontSize", fontSize);
    f.field("alignment", alignment, kTextAnchors);
    f.field("wrap", wrap);
    f.field("bestFit", bestFit);
    f.field("minSize", minSize);
    f.field("shadow", shadow);
    f.field("shadowColor", shadowColor);
    f.field("raycastTarget", raycastTarget);
}

// ---------------------------------------------------------------- Button

void Button::fields(FieldVisitor& f) {
    f.field("interactable", interactable);
    f.list("onClick", onClickCalls);
    f.field("normalColor", normalColor);
    f.field("pressedColor", pressedColor);
    f.field("disabledColor", disabledColor);
}

// Only reports: a misspelled method shows up at start instead of at the first press, and the
// button keeps working otherwise.
void Button::start() {
    for (auto& c : onClickCalls)
        if (!UiActions::has(c.method))
            Log::error("Button " + gameObject()->path() + ": onClick names an unknown method " + c.method);
}

// One CanvasGroup anywhere above that is not interactable is enough to switch the button off.
bool Button::isInteractable() const {
    if (!interactable) return false;
    for (GameObject* o = gameObject(); o; o = o->parent())
        if (auto* g = o->getComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

// Runs the event, the signal, the listeners added in code and then the calls from content, in that
// order. Because the content calls are copied after the listeners have run, a listener's change to
// them already counts.
void Button::click() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    Events::emit("ui_click", {{"path", gameObject()->path()}});
    signal(ButtonClicked{gameObject()});
    auto handlers = onClick;  // a handler may add or clear listeners
    for (auto& h : handlers)
        if (h) h();
    runCalls(onClickCalls);
}

Color Button::tint() const {
    if (!isInteractable()) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

// ---------------------------------------------------------------- Slider

void Slider::fields(FieldVisitor& f) {
    f.field("minValue", minValue);
    f.field("maxValue", maxValue);
    // Read into a separate field because the value can be clamped only once the range and
    // wholeNumbers are known; awake() does that.
    f.field("value", initialValue_);
    f.field("wholeNumbers", wholeNumbers);
    f.field("interactable", interactable);
    f.field("direction", direction, kDirections);
    f.list("onValueChanged", onValueChangedCalls);
    f.field("fillRect", fillRect);
    f.field("handleRect", handleRect);
    f.field("handle", handle);
    f.field("backgroundColor", backgroundColor);
    f.field("fillColor", fillColor);
    f.field("handleColor", handleColor);
}

void Slider::awake() {
    value_ = clampValue(initialValue_);
    place();
}

float Slider::clampValue(float v) const {
    // Accepts a range given the wrong way round; std::clamp needs lo <= hi.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

// initialValue_ follows the live value, so the "value" field shows the current state. Listeners
// are not called.
void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    initialValue_ = value_;
    place();
}

void Slider::setValue(float v) {
    float nv = clampValue(v);
    // Compared after clamping, so pulling past the end stays silent: with a range of 0 to 10 and a
    // value of 10, setValue(15) notifies nobody.
    if (nv == value_) return;
    value_ = nv;
    initialValue_ = value_;
    // The parts are moved before the listeners run, so a listener sees the slider in its new
    // state.
    place();
    auto handlers = onValueChanged;
    for (auto& h : handlers)
        if (h) h(value_);
    runCalls(onValueChangedCalls);
}

// Also right for a reversed range: from 10 to 0, a value of 2.5 gives 0.75. An empty range gives
// 0.
float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return (value_ - minValue) / (maxValue - minValue);
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

bool Slider::isInteractable() const {
    if (!interactable) return false;
    for (GameObject* o = gameObject(); o; o = o->parent())
        if (auto* g = o->getComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

void Slider::place() {
    // A fill part is stretched from the start edge to the value; a handle part's
    // anchors sit at the value.
    float t = normalizedValue();
    bool rev = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    bool vert = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    // Only the anchors along the slider's direction are written; the other axis keeps what content
    // gave it. At t = 0.25 a fill spans 0 to 0.25, or 0.75 to 1 when reversed.
    if (auto* fr = fillRect.get()) {
        if (vert) {
            fr->anchorMin.y = rev ? 1 - t : 0;
            fr->anchorMax.y = rev ? 1 : t;
        } else {
            fr->anchorMin.x = rev ? 1 - t : 0;
            fr->anchorMax.x = rev ? 1 : t;
        }
    }
    if (auto* hr = handleRect.get()) {
        float a = rev ? 1 - t : t;
        if (vert) hr->anchorMin.y = hr->anchorMax.y = a;
        else hr->anchorMin.x = hr->anchorMax.x = a;
    }
}

// ---------------------------------------------------------------- ScrollView

void ScrollView::fields(FieldVisitor& f) {
    f.field("content", content);
    f.field("horizontal", horizontal);
    f.field("vertical", vertical);
    f.field("movementType", movementType, kMovementTypes);
    f.field("elasticity", elasticity);
    f.field("inertia", inertia);
    f.field("decelerationRate", decelerationRate);
    f.field("mask", mask);
    f.list("onBeginDrag", onBeginDragCalls);
    f.list("onDrag", onDragCalls);
    f.list("onEndDrag", onEndDragCalls);
}

// How far the content must move back to cover the viewport (0 when it does).
Vec2 ScrollView::boundsOffset(Vec2 contentPos) const {
    RectTransform* c = content.get();
    ui::Node vn;
    if (!c || !ui::nodeOf(gameObject(), vn)) return {};
    // Layout is computed from the live transform, so the content is moved to the position in
    // question, measured and put back. It must be restored before any return, or asking would
    // scroll the view.
    Vec2 saved = c->anchoredPosition;
    c->anchoredPosition = contentPos;
    ui::Node cn;
    bool ok = ui::nodeOf(c->gameObject(), cn);
    c->anchoredPosition = saved;
    if (!ok) return {};
    // Both rectangles in the viewport's local units (the content's parent is
    // normally the viewport or a child of it without its own scale).
    Rect v = vn.canvasRect(), r = cn.canvasRect();
    // Converts canvas units back to the viewport's units; a zero scale counts as 1 to avoid
    // dividing by it.
    float sx = vn.map.s.x != 0 ? vn.map.s.x : 1, sy = vn.map.s.y != 0 ? vn.map.s.y : 1;
    Vec2 off;
    auto axis = [](float vmin, float vmax, float cmin, float cmax) {
        float vsize = vmax - vmin, csize = cmax - cmin;
        if (csize <= vsize) {
            // Smaller content rests at the viewport's start edge (left / top).
            return 0.0f;
        }
        // With a viewport from 0 to 100, content from 20 to 320 must move by -20, and content from
        // -250 to 50 by 50.
        if (cmin > vmin) return vmin - cmin;
        if (cmax < vmax) return vmax - cmax;
        return 0.0f;
    };
    if (horizontal) {
        float vs = v.width, cs = r.width;
        // Content that fits is pinned to the left edge.
        if (cs <= vs) off.x = v.x - r.x;
        else off.x = axis(v.x, v.x + v.width, r.x, r.x + r.width);
    }
    if (vertical) {
        float vs = v.height, cs = r.height;
        // The start edge is the top one here, and y runs up, so the upper edges are lined up.
        if (cs <= vs) off.y = (v.y + v.height) - (r.y + r.height);
        else off.y = axis(v.y, v.y + v.height, r.y, r.y + r.height);
    }
    return {off.x / sx, off.y / sy};
}

void ScrollView::beginDrag(Vec2 p) {
    dragging_ = true;
    velocity = {};
    dragStartPointer_ = lastPointer_ = p;
    lastDragTime_ = Time::unscaledTime();
    // drag() measures from this point and not from the last move, so the rubber band's slowing
    // never adds up.
    if (auto* c = content.get()) dragStartContent_ = c->anchoredPosition;
    auto h = onBeginDrag;
    for (auto& f : h)
        if (f) f();
    runCalls(onBeginDragCalls);
}

void ScrollView::drag(Vec2 p) {
    RectTransform* c = content.get();
    if (c) {
        ui::Node vn;
        float sx = 1, sy = 1;
        if (ui::nodeOf(gameObject(), vn)) {
            sx = vn.map.s.x != 0 ? vn.map.s.x : 1;
            sy = vn.map.s.y != 0 ? vn.map.s.y : 1;
        }
        Vec2 d = p - dragStartPointer_;
        // Pointer positions arrive in canvas units, so they are divided by the view's scale to
        // keep the content under the finger.
        Vec2 pos = dragStartContent_ + Vec2{horizontal ? d.x / sx : 0, vertical ? d.y / sy : 0};
        Vec2 before = c->anchoredPosition;
        if (movementType != MovementType::Unrestricted) {
            Vec2 off = boundsOffset(pos);
            if (movementType == MovementType::Clamped) pos = pos + off;
            else {
                // Rubber band: the farther out, the less it follows.
                auto rubber = [](float over, float view) {
                    if (view <= 0) return 0.0f;
                    // Grows ever more slowly and never reaches the view's size: 100 units over in
                    // a view of 100 gives 1 - 1 / 1.55, about 35.5 units.
                    return (1 - 1 / (std::abs(over) * 0.55f / view + 1)) * view * (over < 0 ? -1.0f : 1.0f);
                };
                ui::Node vn2;
                Vec2 vs{100, 100};
                if (ui::nodeOf(gameObject(), vn2)) vs = vn2.rect.size();
                // pos + off is the edge position, and the softened overshoot is put back on the
                // side it came from. For pos 100 and off -100 in a view of 100 the content rests
                // at about 35.5.
                if (off.x != 0) pos.x = pos.x + off.x - rubber(off.x, vs.x);
                if (off.y != 0) pos.y = pos.y + off.y - rubber(off.y, vs.y);
            }
        }
        c->anchoredPosition = pos;
        double now = Time::unscaledTime();
        float dt = static_cast<float>(now - lastDragTime_);
        // Two moves can fall on the same moment, as when up() repeats the last one. The old
        // velocity is then kept instead of dividing by zero.
        if (dt > 1e-4f) {
            Vec2 v = (pos - before) / dt;
            // Mostly the newest speed, with a little of the old to smooth out jitter. A finger
            // that rests keeps a fifth of the speed per frame, so holding still before letting go
            // stops the throw.
            velocity = velocity * 0.2f + v * 0.8f;
            lastDragTime_ = now;
        }
    }
    bool moved = !(p == lastPointer_);
    lastPointer_ = p;
    // Listeners hear only about real movement; the velocity above is updated either way.
    if (!moved) return;
    auto h = onDrag;
    for (auto& f : h)
        if (f) f();
    runCalls(onDragCalls);
}

void ScrollView::endDrag() {
    dragging_ = false;
    // With inertia the speed of the drag is kept, and update() carries the content on with it.
    if (!inertia) velocity = {};
    auto h = onEndDrag;
    for (auto& f : h)
        if (f) f();
    runCalls(onEndDragCalls);
}

void ScrollView::update() {
    RectTransform* c = content.get();
    // During a drag the pointer alone places the content.
    if (!c || dragging_) return;
    float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    Vec2 pos = c->anchoredPosition;
    Vec2 off = movementType == MovementType::Unrestricted ? Vec2{} : boundsOffset(pos);
    for (int axis = 0; axis < 2; ++axis) {
        float& v = axis == 0 ? velocity.x : velocity.y;
        float& p = axis == 0 ? pos.x : pos.y;
        float o = axis == 0 ? off.x : off.y;
        bool on = axis == 0 ? horizontal : vertical;
        if (!on) {
            v = 0;
            continue;
        }
        if (movementType == MovementType::Elastic && o != 0) {
            // Spring back over about `elasticity` seconds.
            float k = std::min(1.0f, dt / std::max(elasticity, 1e-3f));
            p += o * k;
            v = 0;
        } else if (inertia) {
            // decelerationRate is the share of speed left after one second, and the power makes it
            // independent of the frame rate: 0.25 leaves half after half a second.
            v *= std::pow(decelerationRate, dt);
            // The decay alone would never reach zero, so anything below 1 unit per second counts
            // as rest.
            if (std::abs(v) < 1) v = 0;
            p += v * dt;
        } else {
            v = 0;
        }
    }
    // Measured again because inertia has moved the content since the first check.
    if (movementType == MovementType::Clamped) pos = pos + boundsOffset(pos);
    c->anchoredPosition = pos;
}

// ---------------------------------------------------------------- PanelAnimator

void PanelAnimator::fields(FieldVisitor& f) {
    f.field("effect", effect, kEffects);
    f.field("duration", duration);
    f.field("playOnEnable", playOnEnable);
    f.field("useRealTime", useRealTime);
}

void PanelAnimator::onEnable() {
    if (playOnEnable) play();
}

// The trigger's name is ignored; any trigger replays the effect.
void PanelAnimator::setTrigger(const std::string&) { play(); }

void PanelAnimator::play() {
    t_ = 0;
    playing_ = effect != Effect::None;
}

void PanelAnimator::update() {
    if (!playing_) return;
    t_ += useRealTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (t_ >= duration) {
        // Time stops exactly at the end, so a finished panel keeps its final pose.
        t_ = duration;
        playing_ = false;
    }
}

float PanelAnimator::normalizedTime() const { return duration > 0 ? std::clamp(t_ / duration, 0.0f, 1.0f) : 1; }

float PanelAnimator::alpha() const {
    float k = normalizedTime();
    switch (effect) {
        case Effect::Fade:
        case Effect::PopFade:
        case Effect::SlideUp: return k;
        // Fully opaque after a third of the duration, so the bounce is seen at full strength.
        case Effect::PopIn: return std::min(1.0f, k * 3);
        default: return 1;
    }
}

Vec2 PanelAnimator::scale() const {
    float k = normalizedTime();
    float s = 1;
    switch (effect) {
        // Starts at 0.3 and passes full size before settling: about 1.06 halfway.
        case Effect::PopIn: s = 0.3f + 0.7f * easeOutBack(k); break;
        case Effect::PopFade: s = 0.8f + 0.2f * easeOutBack(k); break;
        // Starts and ends at 1, with about 1.175 halfway; the last factor makes the swell die
        // away.
        case Effect::Punch: s = 1 + 0.35f * std::sin(k * 3.14159265f) * (1 - k); break;
        default: break;
    }
    return {s, s};
}

Vec2 PanelAnimator::offset() const {
    if (effect != Effect::SlideUp) return {};
    float k = normalizedTime();
    float e = 1 - (1 - k) * (1 - k);
    // Starts 80 units below its place and slows as it arrives: 20 units below at half time.
    return {0, -80 * (1 - e)};
}

// ---------------------------------------------------------------- AlphaTween

void AlphaTween::fields(FieldVisitor& f) {
    f.field("from", from);
    f.field("to", to);
    f.field("duration", duration);
    f.field("delay", delay);
    f.field("style", style, kStyles);
    f.field("ignoreTimeScale", ignoreTimeScale);
    f.list("onFinished", onFinishedCalls);
}

void AlphaTween::onEnable() {
    // Only the first enable starts from the beginning. Later ones, such as those from
    // playForward() and playReverse(), carry on from the current factor.
    if (!began_) {
        began_ = true;
        delayLeft_ = delay;
        factor_ = forward_ ? 0 : 1;
        value_ = from + (to - from) * factor_;
        apply();
    }
}

// Returns to the start of the current direction and waits the delay again. Neither the direction
// nor the enabled state changes.
void AlphaTween::resetToBeginning() {
    factor_ = forward_ ? 0 : 1;
    delayLeft_ = delay;
    began_ = true;
    value_ = from + (to - from) * factor_;
    apply();
}

void AlphaTween::playForward() {
    forward_ = true;
    // Set before enabling, or a first onEnable() would throw away the current factor. The same
    // holds in playReverse().
    began_ = true;
    setEnabled(true);
}

void AlphaTween::playReverse() {
    forward_ = false;
    began_ = true;
    setEnabled(true);
}

void AlphaTween::sample(float k) {
    factor_ = std::clamp(k, 0.0f, 1.0f);
    value_ = from + (to - from) * factor_;
    apply();
}

// Writes to a sprite in the world, if there is one. Interface objects need nothing here, because
// layout reads value() and multiplies it in.
void AlphaTween::apply() {
    if (auto* sr = getComponent<SpriteRenderer>()) sr->color.a = std::clamp(value_, 0.0f, 1.0f);
}

void AlphaTween::update() {
    float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // The part of the frame after the delay ran out is used for the fade: with 0.010 s left
        // and a frame of 0.016 s, 0.006 s go on.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    float step = duration > 0 ? dt / duration : 1;
    float k = factor_ + (forward_ ? step : -step);
    bool finished = false;
    switch (style) {
        case Style::Once:
            if (k >= 1 || k <= 0) {
                k = std::clamp(k, 0.0f, 1.0f);
                finished = true;
            }
            break;
        case Style::Loop:
            // Wraps and keeps the overshoot: 1.3 becomes 0.3 going forward, and -0.3 becomes 0.7
            // going back.
            if (forward_ && k > 1) k -= std::floor(k);
            if (!forward_ && k < 0) k += 1 + std::floor(-k);
            break;
        case Style::PingPong:
            if (k > 1) {
                // Reflects at the end instead of stopping there: 1.2 becomes 0.8, now running
                // backwards.
                k = 2 - k;
                forward_ = false;
            } else if (k < 0) {
                k = -k;
                forward_ = true;
            }
            break;
    }
    sample(k);
    if (finished) {
        // Disabled before the listeners run, so a listener can start the tween again with
        // playReverse() and have it stay enabled.
        setEnabled(false);
        auto h = onFinished;
        for (auto& f : h)
            if (f) f();
        runCalls(onFinishedCalls);
    }
}

// ---------------------------------------------------------------- layout

namespace ui {

// `out` may be one of the inputs, since it is written after both have been read. Without an
// overlap it gets zero size, so a clip built from it shows nothing; rectangles that only touch
// give false.
bool intersect(const Rect& a, const Rect& b, Rect& out) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    out = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    return x1 > x0 && y1 > y0;
}

namespace {
void applyModifiers(GameObject* obj, Node& n, Vec2 pivotPoint) {
    Vec2 scale = obj->localScale();
    Vec2 offset{};
    if (auto* g = obj->getComponent<CanvasGroup>()) {
        n.alpha *= g->alpha;
        // Flags are only ever cleared on the way down, so a child cannot undo what a group above
        // has switched off.
        if (!g->interactable) n.interactable = false;
        if (!g->blocksRaycasts) n.blocksRaycasts = false;
    }
    if (auto* a = obj->getComponent<PanelAnimator>()) {
        n.alpha *= a->alpha();
        Vec2 s = a->scale();
        scale = {scale.x * s.x, scale.y * s.y};
        offset = offset + a->offset();
    }
    if (auto* t = obj->getComponent<AlphaTween>()) n.alpha *= std::clamp(t->value(), 0.0f, 1.0f);
    if (!(scale == Vec2{1, 1}) || !(offset == Vec2{})) {
        // The shift keeps the pivot point still while the rest scales around it: at pivot 100 and
        // scale 2, 100 stays at 100 and 110 goes to 120.
        Map local{scale, pivotPoint - Vec2{pivotPoint.x * scale.x, pivotPoint.y * scale.y} + offset};
        n.map = n.map.then(local);
    }
}
}  // namespace

// Canvas space has its origin in the lower left corner. The canvas object's own scale is left out
// on purpose of the arithmetic: canvasToScreen() applies it later.
Node rootNode(Canvas* canvas) {
    Node n;
    n.object = canvas->gameObject();
    Vec2 size = canvas->size();
    n.rect = {0, 0, size.x, size.y};
    // The root's own scale is the screen's (or the world placement's): only
    // alpha and animation apply, about the centre.
    if (auto* g = n.object->getComponent<CanvasGroup>()) {
        n.alpha *= g->alpha;
        if (!g->interactable) n.interactable = false;
        if (!g->blocksRaycasts) n.blocksRaycasts = false;
    }
    Vec2 c = n.rect.center();
    Vec2 scale{1, 1}, offset{};
    if (auto* a = n.object->getComponent<PanelAnimator>()) {
        n.alpha *= a->alpha();
        scale = a->scale();
        offset = a->offset();
    }
    if (auto* t = n.object->getComponent<AlphaTween>()) n.alpha *= std::clamp(t->value(), 0.0f, 1.0f);
    n.map = Map{scale, c - Vec2{c.x * scale.x, c.y * scale.y} + offset};
    return n;
}

// Starts as a copy of the parent, which is how alpha, flags, map and clip are inherited. A child
// without a RectTransform keeps the parent's rectangle and scales about its centre.
Node childNode(const Node& parent, GameObject* child) {
    Node n = parent;
    n.object = child;
    Vec2 pivotPoint = parent.rect.center();
    if (auto* rt = child->getComponent<RectTransform>()) {
        const Rect& pr = parent.rect;
        Vec2 aMin{pr.x + rt->anchorMin.x * pr.width, pr.y + rt->anchorMin.y * pr.height};
        Vec2 aMax{pr.x + rt->anchorMax.x * pr.width, pr.y + rt->anchorMax.y * pr.height};
        // sizeDelta is added to the span between the anchors. In a parent 200 wide, both anchors
        // at 0.5, sizeDelta 50 and pivot 0.5 put the pivot at 100 and the rectangle from 75 to
        // 125.
        Vec2 size = (aMax - aMin) + rt->sizeDelta;
        pivotPoint = Vec2{aMin.x + (aMax.x - aMin.x) * rt->pivot.x, aMin.y + (aMax.y - aMin.y) * rt->pivot.y} +
                     rt->anchoredPosition;
        n.rect = {pivotPoint.x - size.x * rt->pivot.x, pivotPoint.y - size.y * rt->pivot.y, size.x, size.y};
    }
    applyModifiers(child, n, pivotPoint);
    if (auto* sv = child->getComponent<ScrollView>(); sv && sv->mask) {
        Rect r = n.canvasRect();
        // A mask inside another can only narrow the visible area.
        if (n.hasClip) intersect(n.clip, r, n.clip);
        else n.clip = r;
        n.hasClip = true;
    }
    return n;
}

// Rebuilds the whole chain above the object, so its cost grows with depth. Active state is not
// looked at: hidden objects are laid out too. `out` and `canvasOut` are untouched on failure.
bool nodeOf(const GameObject* obj, Node& out, Canvas** canvasOut) {
    std::vector<GameObject*> chain;
    for (GameObject* o = const_cast<GameObject*>(obj); o; o = o->parent()) chain.push_back(o);
    // The outermost canvas is the root.
    int rootIdx = -1;
    for (int i = static_cast<int>(chain.size()) - 1; i >= 0; --i)
        if (chain[i]->getComponent<Canvas>()) {
            rootIdx = i;
            break;
        }
    if (rootIdx < 0) return false;
    Canvas* canvas = chain[rootIdx]->getComponent<Canvas>();
    Node n = rootNode(canvas);
    // rootNode() does not set a clip, so a scroll view on the canvas object is handled here.
    // walk() repeats this step, and the two must agree for drawing and measuring to match.
    if (auto* sv = chain[rootIdx]->getComponent<ScrollView>(); sv && sv->mask) {
        n.clip = n.canvasRect();
        n.hasClip = true;
    }
    // From the root down, because each node needs the finished node of its parent.
    for (int i = rootIdx - 1; i >= 0; --i) n = childNode(n, chain[i]);
    out = n;
    if (canvasOut) *canvasOut = canvas;
    return true;
}

std::vector<Canvas*> rootCanvases() {
    std::vector<Canvas*> out;
    Engine* e = Engine::get();
    if (!e) return out;
    for (auto* c : e->findObjectsOfType<Canvas>(false))
        if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
    // World-space canvases draw with the world, before the screen ones.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        // Back to front. raycast() goes through the same list from the end, and the stable sort
        // keeps equal canvases in the order they were found.
        bool wa = a->renderMode == Canvas::RenderMode::WorldSpace, wb = b->renderMode == Canvas::RenderMode::WorldSpace;
        if (wa != wb) return wa;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

namespace {
// Visits a parent before its children and the children in order, which is the drawing order. When
// the visitor returns false, the whole subtree is skipped.
void walkNode(const Node& n, const std::function<bool(const Node&)>& visit) {
    if (!visit(n)) return;
    // Copy: a visitor may not change the tree, but be safe against reentrancy.
    auto kids = n.object->children();
    for (GameObject* ch : kids) {
        if (!ch->activeSelf() || ch->destroyed()) continue;
        walkNode(childNode(n, ch), visit);
    }
}
}  // namespace

void walk(Canvas* canvas, const std::function<bool(const Node&)>& visit) {
    Node n = rootNode(canvas);
    if (auto* sv = canvas->gameObject()->getComponent<ScrollView>(); sv && sv->mask) {
        n.clip = n.canvasRect();
        n.hasClip = true;
    }
    walkNode(n, visit);
}

}  // namespace ui

// ---------------------------------------------------------------- pointer dispatch

class UiDispatch {
public:
    struct Hit {
        GameObject* object = nullptr;
        Canvas* canvas = nullptr;
    };

    static bool isTarget(GameObject* o) {
        for (auto& c : o->components()) {
            if (!c->enabled()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c.get())) {
                if (g->raycastTarget) return true;
                // A graphic that ignores presses does not settle the matter: a button on the same
                // object still makes it a target.
                continue;
            }
            if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Slider*>(c.get()) ||
                dynamic_cast<ScrollView*>(c.get()) || dynamic_cast<Joystick*>(c.get()))
                return true;
        }
        return false;
    }

    // Tries the canvases from the topmost down and stops at the first with a hit, so a canvas in
    // front hides those behind it only where it has a target.
    static Hit raycast(Vec2 screen) {
        auto canvases = ui::rootCanvases();
        for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
            Canvas* c = *it;
            Vec2 p = c->screenToCanvas(screen);
            GameObject* top = nullptr;
            ui::walk(c, [&](const ui::Node& n) {
                // The whole subtree can be skipped, since children inherit the cleared flag.
                if (!n.blocksRaycasts) return false;
                Rect r = n.canvasRect();
                bool inside = r.contains(p) && (!n.hasClip || n.clip.contains(p));
                if (inside && isTarget(n.object)) top = n.object;  // later in drawing order wins
                // Goes on even when the point is outside, because a child may reach beyond its
                // parent.
                return true;
            });
            if (top) return {top, c};
        }
        return {};
    }

    template <class T> static T* handlerUp(GameObject* o) {
        for (; o; o = o->parent())
            if (auto* t = o->getComponent<T>(); t && t->isActiveAndEnabled()) return t;
        return nullptr;
    }

    // The component that takes a press on `o`: the nearest button, slider or joystick.
    static Component* pressHandler(GameObject* o) {
        // A button that is not interactable is still returned, so it absorbs the press instead of
        // letting it through to a widget above it in the tree.
        for (; o; o = o->parent())
            for (auto& c : o->components()) {
                if (!c->isActiveAndEnabled()) continue;
                if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Slider*>(c.get()) ||
                    dynamic_cast<Joystick*>(c.get()))
                    return c.get();
            }
        return nullptr;
    }

    static void sliderAt(Slider* s, Vec2 screen) {
        if (!s->isInteractable()) return;
        // The track is the fill part's parent when there is one, else the slider.
        GameObject* trackObj = s->gameObject();
        // The fill part changes size with the value, so measuring on it would make the slider
        // chase itself; its parent stays put.
        if (auto* fr = s->fillRect.get(); fr && fr->gameObject()->parent()) trackObj = fr->gameObject()->parent();
        ui::Node n;
        Canvas* c = nullptr;
        if (!ui::nodeOf(trackObj, n, &c) || !c) return;
        Rect r = n.canvasRect();
        Vec2 p = c->screenToCanvas(screen);
        float t = 0;
        switch (s->direction) {
            // On a track from 100 to 300, a press at 150 gives 0.25. Points beyond the ends are
            // clamped by setNormalizedValue(), and a track without width gives 0.
            case Slider::Direction::LeftToRight: t = r.width > 0 ? (p.x - r.x) / r.width : 0; break;
            case Slider::Direction::RightToLeft: t = r.width > 0 ? 1 - (p.x - r.x) / r.width : 0; break;
            case Slider::Direction::BottomToTop: t = r.height > 0 ? (p.y - r.y) / r.height : 0; break;
            case Slider::Direction::TopToBottom: t = r.height > 0 ? 1 - (p.y - r.y) / r.height : 0; break;
        }
        s->setNormalizedValue(t);
    }

    static Vec2 canvasPoint(Component* c, Vec2 screen) {
        Canvas* cv = nullptr;
        ui::Node n;
        if (c && ui::nodeOf(c->gameObject(), n, &cv) && cv) return cv->screenToCanvas(screen);
        return screen;
    }

    // One pointer's press, from down to up.
    struct Press {
        bool active = false;
        // Held as references and read again at each step, because a handler may remove the widget
        // while the press is going on.
        Ref<Component> handler;     // button, slider or joystick
        Ref<ScrollView> scroll;     // drag candidate
        Vec2 start, last;
        bool dragging = false;
        int pointerId = 0;
    };

    static void down(Press& pr, Vec2 screen, int pointerId) {
        pr = Press{};
        pr.active = true;
        pr.start = pr.last = screen;
        pr.pointerId = pointerId;
        Hit h = raycast(screen);
        // The press stays active without a handler, so sliding onto a button afterwards does not
        // press it.
        if (!h.object) return;
        Component* handler = pressHandler(h.object);
        pr.handler = Ref<Component>(handler);
        pr.scroll = Ref<ScrollView>(handlerUp<ScrollView>(h.object));
        if (auto* b = dynamic_cast<Button*>(handler)) {
            if (b->isInteractable()) b->pressed_ = true;
        } else if (auto* s = dynamic_cast<Slider*>(handler)) {
            // Gives up the scroll view, or dragging the knob inside a list would move the list as
            // well.
            pr.scroll.reset();
            sliderAt(s, screen);
        } else if (auto* j = dynamic_cast<Joystick*>(handler)) {
            pr.scroll.reset();
            j->pointerDown(pointerId, screen);
        }
    }

    static void move(Press& pr, Vec2 screen) {
        if (!pr.active) return;
        Component* handler = pr.handler.get();
        if (auto* s = dynamic_cast<Slider*>(handler)) {
            // A still pointer must not set the value again, or it would override a change made by
            // code during the press.
            if (!(screen == pr.last)) sliderAt(s, screen);
        } else if (auto* j = dynamic_cast<Joystick*>(handler)) {
            j->pointerMove(pr.pointerId, screen);
        } else if (ScrollView* sv = pr.scroll.get()) {
            constexpr float kDragThreshold = 10;  // pixels
            // Until the pointer has gone 10 pixels from its start, the press can still end as a
            // click.
            if (!pr.dragging && (screen - pr.start).length() >= kDragThreshold && sv->isActiveAndEnabled()) {
                pr.dragging = true;
                // A drag takes the press away from the button under it.
                if (auto* b = dynamic_cast<Button*>(handler)) b->pressed_ = false;
                // Without a handler, up() finds no button to click.
                pr.handler.reset();
                // Begins at the point of the press and not at the current one, so the content
                // catches up with the distance spent on the threshold.
                sv->beginDrag(canvasPoint(sv, pr.start));
            }
            if (pr.dragging) sv->drag(canvasPoint(sv, screen));
        }
        pr.last = screen;
    }

    // Returns the button that clicked, if any.
    static Button* up(Press& pr, Vec2 screen) {
        Button* clicked = nullptr;
        if (!pr.active) return nullptr;
        // The release position counts as a last move, so a quick flick with no frame in between
        // still drags.
        move(pr, screen);
        Component* handler = pr.handler.get();
        if (auto* b = dynamic_cast<Button*>(handler)) {
            bool wasPressed = b->pressed_;
            b->pressed_ = false;
            // Released over the same button (it may have been hidden meanwhile).
            Hit h = raycast(screen);
            // The hit is tested afresh: sliding off the button, or something opening on top of it,
            // cancels the click.
            if (wasPressed && h.object && pressHandler(h.object) == b && b->isActiveAndEnabled() &&
                b->isInteractable()) {
                clicked = b;
                b->click();
            }
        } else if (auto* j = dynamic_cast<Joystick*>(handler)) {
            j->pointerUp(pr.pointerId);
        }
        if (pr.dragging)
            if (ScrollView* sv = pr.scroll.get()) sv->endDrag();
        pr = Press{};
        return clicked;
    }

    static UiDispatch& get() {
        static UiDispatch d;
        return d;
    }

    Press primary;
    // True while the primary press is open, that is, between its down() and its up().
    bool prevHeld = false;
    std::int64_t frame = -1;
    // Set once a press has been opened in the current `frame`.
    bool sawDown = false;
    std::map<int, Press> touches;
};

// Goes through the same press and release as a real pointer, at the centre of the object, so a
// button that is covered, disabled or clipped there gives false. It uses a Press of its own and
// leaves the real pointer's alone.
bool Ui::click(GameObject* obj) {
    if (!obj || !obj->activeInHierarchy()) return false;
    Button* b = obj->getComponent<Button>();
    if (!b) b = obj->getComponentInChildren<Button>();
    ui::Node n;
    Canvas* c = nullptr;
    if (!ui::nodeOf(obj, n, &c) || !c) return false;
    Vec2 centre = c->canvasToScreen(n.canvasRect().center());
    UiDispatch::Press pr;
    UiDispatch::down(pr, centre, 100);
    Button* clicked = UiDispatch::up(pr, centre);
    return clicked && clicked == b;
}

GameObject* Ui::raycast(Vec2 screen) { return UiDispatch::raycast(screen).object; }

bool Ui::pointerOverUi() {
    auto& d = UiDispatch::get();
    // While a press lasts, the place where it began decides, so a drag that starts on the
    // interface and leaves it still belongs to the interface.
    if (d.primary.active) return d.primary.handler.get() || d.primary.scroll.get() || raycast(d.primary.start);
    return raycast(Input::pointerPosition()) != nullptr;
}

void Ui::processPointer() {
    auto& d = UiDispatch::get();
    if (d.frame != Time::frameCount()) {
        d.frame = Time::frameCount();
        d.sawDown = false;
    }
    bool held = Input::pointerHeld();
    Vec2 pos = Input::pointerPosition();
    // The second case catches a press that began and ended between two calls: the pointer is no
    // longer held, yet down() runs here and up() below, so the click is not lost. sawDown keeps a
    // further call in the same frame from clicking twice.
    if (!d.prevHeld && (held || (Input::pointerDown() && !d.sawDown))) {
        d.sawDown = true;
        UiDispatch::down(d.primary, pos, 0);
        d.prevHeld = true;
    }
    if (d.prevHeld && held) UiDispatch::move(d.primary, pos);
    if (d.prevHeld && !held) {
        UiDispatch::up(d.primary, pos);
        d.prevHeld = false;
    }
}

void Ui::touch(int id, bool held, Vec2 screen) {
    auto& d = UiDispatch::get();
    auto it = d.touches.find(id);
    if (held) {
        if (it == d.touches.end()) {
            UiDispatch::Press pr;
            UiDispatch::down(pr, screen, id);
            // Extra fingers steer joysticks only.
            if (!dynamic_cast<Joystick*>(pr.handler.get())) {
                // No release will follow for this finger, so the pressed look that down() gave the
                // button is taken back.
                if (auto* b = dynamic_cast<Button*>(pr.handler.get())) b->pressed_ = false;
                // The finger is not remembered, so its next call starts anew where it is by then,
                // and sliding onto a joystick still takes hold of it.
                return;
            }
            d.touches[id] = pr;
        } else {
            UiDispatch::move(it->second, screen);
        }
    } else if (it != d.touches.end()) {
        UiDispatch::up(it->second, screen);
        d.touches.erase(it);
    }
}

// A full copy of the pointer state, open presses included. restoreState() casts it back, so it
// must be given only what this returned; null leaves the state as it is.
std::shared_ptr<const void> Ui::saveState() { return std::make_shared<UiDispatch>(UiDispatch::get()); }

void Ui::restoreState(const std::shared_ptr<const void>& state) {
    if (state) UiDispatch::get() = *static_cast<const UiDispatch*>(state.get());
}

// Forgets the open presses without passing a release on to their widgets.
void Ui::reset() {
    auto& d = UiDispatch::get();
    d.primary = {};
    d.prevHeld = false;
    d.frame = -1;
    d.sawDown = false;
    d.touches.clear();
}

}  // namespace brunthe
