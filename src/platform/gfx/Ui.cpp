/*
 * Implements the layout and content-binding half of the screen UI: canvases and their unit
 * conversions, anchored rectangles, canvas groups, images, keyed texts, and calls that content
 * binds to UI events. Such a call goes from UiCall to UiActions, which finds the bound action in
 * one registry and runs it on a matching component of the target. Positions pass through
 * ui::nodeOf, which supplies an object's rectangle, its map to canvas units, its clip and its
 * alpha; the Canvas then turns canvas units into screen pixels or back. When there is no node, the
 * queries return neutral values instead of failing.
 */
#include "Ui.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Camera.h"
#include "Engine.h"
#include "Input.h"
#include "Log.h"
#include "Registry.h"
#include "Sprites.h"
#include "Texts.h"
#include "UiLayout.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(Canvas);
BRUNTHE_REGISTER_COMPONENT(RectTransform);
BRUNTHE_REGISTER_COMPONENT(CanvasGroup);
BRUNTHE_REGISTER_COMPONENT(Image);
BRUNTHE_REGISTER_COMPONENT(Text);

namespace {

// The names stand in the order of Canvas::RenderMode's enumerators; the two tables below follow
// TextAnchor and Image::Type the same way. Keep them in step when an enumerator is added or moved.
constexpr const char* kRenderModes[] = {"ScreenSpace", "WorldSpace"};
constexpr const char* kTextAnchors[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr const char* kImageTypes[] = {"Simple", "Sliced", "Filled"};

// The map is a function-local static, built on the first call. The BRUNTHE_UI_ACTION macros call
// add() from static initialisers of other source files, whose order is unspecified, so a plain
// global map might not exist yet at that point.
std::map<std::string, UiActions::Action>& actions() {
    static std::map<std::string, UiActions::Action> m = [] {
        std::map<std::string, UiActions::Action> b;
        return b;
    }();
    return m;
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

void UiCall::invokeAll(const std::vector<UiCall>& calls) {
    // A handler may change the list (a panel rebuilt); run a copy.
    auto copy = calls;
    // Each result is ignored, so a call that fails does not keep the later ones from running.
    for (auto& c : copy) c.invoke();
}

// Adding a name again replaces its action. The constant true result gives the macros a value to
// initialise their static bool with, which is what makes the registration run.
bool UiActions::add(const std::string& name, Action action) {
    actions()[name] = std::move(action);
    return true;
}

// The two built-ins are handled by name inside invoke() and have no registry entry, so they are
// tested separately here.
bool UiActions::has(const std::string& name) {
    if (name == "GameObject.setActive" || name == "GameObject.toggleActive") return true;
    return actions().count(name) != 0;
}

// Built-ins act on the object itself. For other names the part before the first dot selects the
// component: "GUIManager.click_Pause" runs on the first component of the target whose typeName()
// is "GUIManager". That match is what makes the static_cast in the macros valid.
bool UiActions::invoke(GameObject* target, const std::string& name, const std::string& argument) {
    if (!target) return false;
    if (name == "GameObject.setActive") {
        // Anything other than "true" or "1", an empty argument included, deactivates the object.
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
            // Leaves the loop at once: the action may have changed the object's component list, so
            // the iteration must not go on.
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

// Blends the width and height ratios as logarithms, so that twice as large and half as large weigh
// the same. With a 1280x720 reference on a 2560x720 screen, lw is 1 and lh is 0: match 0 gives 2,
// match 1 gives 1, match 0.5 gives about 1.41. Sizes of zero or less return 1, which keeps log2
// and the divisions in size() defined.
float Canvas::scaleFactor() const {
    Vec2 screen = Input::screenSize();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float lw = std::log2(screen.x / referenceResolution.x);
    float lh = std::log2(screen.y / referenceResolution.y);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, lw + (lh - lw) * m);
}

Vec2 Canvas::size() const {
    if (renderMode == RenderMode::WorldSpace) {
        if (auto* rt = getComponent<RectTransform>()) return rt->sizeDelta;
        return referenceResolution;
    }
    float sf = scaleFactor();
    Vec2 screen = Input::screenSize();
    return {screen.x / sf, screen.y / sf};
}

bool Canvas::isRoot() const {
    // The walk starts at the parent, so the canvas does not count itself.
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
    // The pivot lands on the object's position. With size 200x100, a centred pivot, 0.01 world
    // units per unit and scale 1, the point (200, 50) lies 1 world unit to the right of the
    // object.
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
    // Undoes canvasToWorld. An axis scaled to zero has no inverse, so it yields the pivot's
    // coordinate instead of dividing by zero.
    return {(kx != 0 ? d.x / kx : 0) + size.x * pivot.x, (ky != 0 ? d.y / ky : 0) + size.y * pivot.y};
}
}  // namespace

Vec2 Canvas::canvasToScreen(Vec2 p) const {
    if (renderMode == RenderMode::WorldSpace) {
        Camera* cam = Camera::main();
        if (!cam) return {};
        return cam->worldToScreenPoint(canvasToWorld(*this, p));
    }
    float sf = scaleFactor();
    // Canvas y runs up and screen y down, hence the flip: at scale 2 on a screen 1440 high, canvas
    // y 100 becomes 1440 - 200 = 1240.
    return {p.x * sf, Input::screenSize().y - p.y * sf};
}

Vec2 Canvas::screenToCanvas(Vec2 s) const {
    if (renderMode == RenderMode::WorldSpace) {
        Camera* cam = Camera::main();
        if (!cam) return {};
        // A pointer meets what is drawn: the world's drawing shift included.
        return worldToCanvas(*this, cam->screenToWorldPoint(s) + cam->drawShift);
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
// Without a parent node the zero rectangle makes the anchors' span vanish, so rect() is then sized
// by sizeDelta alone.
Rect parentRectOf(const RectTransform& rt) {
    ui::Node n;
    GameObject* p = rt.gameObject()->parent();
    if (p && ui::nodeOf(p, n)) return n.rect;
    return {0, 0, 0, 0};
}
}  // namespace

// Both offsets are derived from anchoredPosition and sizeDelta, not stored. Position (10, 0), size
// (100, 40) and a centred pivot give offsetMin (-40, -20) and offsetMax (60, 20).
Vec2 RectTransform::offsetMin() const {
    return anchoredPosition - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}
Vec2 RectTransform::offsetMax() const {
    return anchoredPosition + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
}
// Moves one corner and keeps offsetMax where it is, by changing size and position together. In the
// example above, setting x from -40 to -50 gives d = -10, width 110 and position 5, so the right
// offset stays 5 + 55 = 60. setOffsetMax mirrors this.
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
void RectTransform::stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    setOffsetMin({left, bottom});
    // Insets point inwards while offsetMax grows outwards, hence the signs. Insets of 10 left and
    // right give a sizeDelta.x of -20, so a parent 800 wide yields a width of 780.
    setOffsetMax({-right, -top});
}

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
    Vec2 a = c->canvasToScreen(r.min()), b = c->canvasToScreen(r.max());
    // The y flip can turn the minimum corner into the larger screen y, so the corners are sorted
    // again.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool RectTransform::insideClip() const {
    ui::Node n;
    if (!ui::nodeOf(gameObject(), n)) return false;
    Rect shown;
    return !n.hasClip || ui::intersect(n.canvasRect(), n.clip, shown);
}

Vec2 RectTransform::screenPosition() const {
    ui::Node n;
    Canvas* c = nullptr;
    if (!ui::nodeOf(gameObject(), n, &c) || !c) return {};
    Vec2 p{n.rect.x + n.rect.width * pivot.x, n.rect.y + n.rect.height * pivot.y};
    return c->canvasToScreen(n.map.apply(p));
}

void RectTransform::setScreenPosition(Vec2 screen) {
    ui::Node n;
    Canvas* c = nullptr;
    if (!ui::nodeOf(gameObject(), n, &c) || !c) return;
    // Work in the parent's local units: the shift of the pivot there is the
    // shift of anchoredPosition.
    ui::Node pn;
    GameObject* p = gameObject()->parent();
    if (!p || !ui::nodeOf(p, pn)) return;
    // Mapping back through the parent undoes its scale and placement; a difference taken in pixels
    // would move the object by the wrong amount.
    Vec2 target = pn.map.inverse(c->screenToCanvas(screen));
    Vec2 now{n.rect.x + n.rect.width * pivot.x, n.rect.y + n.rect.height * pivot.y};
    anchoredPosition = anchoredPosition + (target - now);
}

// Keeps climbing after a hit, so the outermost canvas wins, in agreement with Canvas::isRoot().
Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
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
    f.field("rotation", rotation);
}

void Text::fields(FieldVisitor& f) {
    f.field("text", text);
    f.field("key", key);
    // Runs after both text and key are visited, so on first load a keyed text's looked-up string
    // replaces the literal one.
    refresh();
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

void Text::setKey(const std::string& k) {
    key = k;
    // Without this reset, a new key under an unchanged language would meet refresh()'s early
    // return and keep the old text.
    keyGeneration_ = -1;
    refresh();
}

void Text::refresh() {
    if (key.empty() || keyGeneration_ == Texts::generation()) return;
    text = Texts::get(key);
    keyGeneration_ = Texts::generation();
}

void Text::refreshAll() {
    if (Engine* e = Engine::get())
        for (Text* t : e->findObjectsOfType<Text>()) t->refresh();
}

}  // namespace brunthe
