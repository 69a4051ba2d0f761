// Buttons and sliders: the controls a press acts on.

#include <algorithm>
#include <cmath>

#include "Ui.h"
#include "Engine.h"
#include "Events.h"
#include "Log.h"
#include "Registry.h"
#include "UiLayout.h"

namespace brunthe {

// Turns presses and value changes into callbacks. Button.click checks that the button may act,
// then announces the click to the event log, the signal, the code handlers and finally the calls
// set up as data. Slider keeps value_ within its bounds, and place() turns it into anchors on the
// fill and handle parts, which the layout later reads. Both controls are blocked by a CanvasGroup
// on their own object or on an ancestor.
BRUNTHE_REGISTER_COMPONENT(Button);
BRUNTHE_REGISTER_COMPONENT(Slider);

namespace {

constexpr const char* kDirections[] = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};

}  // namespace

// ---------------------------------------------------------------- Button

void Button::fields(FieldVisitor& f) {
    f.field("interactable", interactable);
    f.list("onClick", onClickCalls);
    f.field("normalColor", normalColor);
    f.field("pressedColor", pressedColor);
    f.field("disabledColor", disabledColor);
    f.field("dimContent", dimContent);
}

void Button::start() {
    // Reports a misspelt method name at start instead of at the first press; the button itself
    // stays usable.
    for (auto& c : onClickCalls)
        if (!UiActions::has(c.method))
            Log::error("Button " + gameObject()->path() + ": onClick names an unknown method " + c.method);
}

bool Button::isInteractable() const {
    if (!interactable) return false;
    // The walk starts at the button's own object, and one non-interactable group anywhere up the
    // chain is enough to block it.
    for (GameObject* o = gameObject(); o; o = o->parent())
        if (auto* g = o->getComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

void Button::click() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    Events::emit("ui_click", {{"path", gameObject()->path()}});
    signal(ButtonClicked{gameObject()});
    auto handlers = onClick;  // a handler may add or clear listeners
    for (auto& h : handlers)
        if (h) h();
    UiCall::invokeAll(onClickCalls);
}

Color Button::tint() const {
    // Disabled wins over pressed, so a button blocked in the middle of a press shows
    // disabledColor.
    if (!isInteractable()) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

// ---------------------------------------------------------------- Slider

void Slider::fields(FieldVisitor& f) {
    f.field("minValue", minValue);
    f.field("maxValue", maxValue);
    // The stored "value" is initialValue_, which awake clamps into value_. Both setters write it
    // back, so the field follows the live value.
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
    // The bounds may be given in reverse, and std::clamp needs the lower one first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    initialValue_ = value_;
    place();
}

void Slider::setValue(float v) {
    float nv = clampValue(v);
    // Stopping on an unchanged value ends the recursion when a handler sets the slider to the
    // value it already has. The comparison uses the clamped and rounded value, so with
    // wholeNumbers a move from 2 to 2.3 notifies nobody.
    if (nv == value_) return;
    value_ = nv;
    initialValue_ = value_;
    place();
    auto handlers = onValueChanged;
    for (auto& h : handlers)
        if (h) h(value_);
    UiCall::invokeAll(onValueChangedCalls);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Reversed bounds work too, as both signs flip: from 10 to 0, a value of 2.5 gives -7.5 / -10
    // = 0.75.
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
    if (auto* fr = fillRect.get()) {
        if (vert) {
            // With t = 0.25 a reversed fill spans 0.75 to 1 and a normal one 0 to 0.25. The
            // anchors of the other axis are left as they were.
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

}  // namespace brunthe
