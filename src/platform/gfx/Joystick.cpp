/*
 * Turns one pointer's drag into two axis values and desktop key or controller state into the same
 * kind of values, handing them to Input under a separate source name per device. For the joystick,
 * a press claims the pointer and fixes the base, moves recompute knob and value, and release or
 * disabling frees the pointer. Geometry is in canvas units, so screen positions are converted
 * first. Key state is shared by the whole process.
 */
#include "Joystick.h"

#include <algorithm>
#include <cmath>

#include "Input.h"
#include "Registry.h"
#include "Ui.h"
#include "UiLayout.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(Joystick);

void Joystick::fields(FieldVisitor& f) {
    f.field("horizontalAxis", horizontalAxis);
    f.field("verticalAxis", verticalAxis);
    f.field("radius", radius);
    f.field("deadZone", deadZone);
    f.field("floating", floating);
    f.field("restPosition", restPosition);
    f.field("baseSize", baseSize);
    f.field("knobSize", knobSize);
    f.field("baseColor", baseColor);
    f.field("knobColor", knobColor);
    f.field("baseSprite", baseSprite);
    f.field("knobSprite", knobSprite);
    f.field("visible", visible);
}

std::string Joystick::source() const { return "joystick:" + gameObject()->path(); }

// Forgetting the pointer makes later moves of a finger still down ignored, and clearing the source
// keeps a stick disabled mid-press from steering on.
void Joystick::onDisable() {
    pointer_ = -1;
    value_ = {};
    hasBase_ = false;
    Input::clearSource(source());
}

Vec2 Joystick::toCanvas(Vec2 screen) const {
    ui::Node n;
    Canvas* c = nullptr;
    if (!ui::nodeOf(gameObject(), n, &c) || !c) return {};
    return c->screenToCanvas(screen);
}

// While held, the base stays where the press fixed it. Otherwise it is a fraction of the area: x
// 0, width 640 and restPosition.x 0.5 give 320.
Vec2 Joystick::baseCanvasPosition() const {
    if (hasBase_) return base_;
    ui::Node n;
    if (!ui::nodeOf(gameObject(), n)) return {};
    Rect r = n.canvasRect();
    return {r.x + r.width * restPosition.x, r.y + r.height * restPosition.y};
}

Vec2 Joystick::knobCanvasPosition() const { return held() ? knob_ : baseCanvasPosition(); }

// A second finger is ignored while one holds the stick. pointer_ and base_ must be set before
// pointerMove, which checks the id and measures from the base.
void Joystick::pointerDown(int pointerId, Vec2 screen) {
    if (pointer_ >= 0 || !isActiveAndEnabled()) return;
    pointer_ = pointerId;
    Vec2 p = toCanvas(screen);
    base_ = floating ? p : baseCanvasPosition();
    hasBase_ = true;
    pointerMove(pointerId, screen);
}

void Joystick::pointerMove(int pointerId, Vec2 screen) {
    if (pointerId != pointer_) return;
    Vec2 d = toCanvas(screen) - base_;
    float len = d.length();
    // With radius 110, a drag of 165 to the right is scaled by 2/3 to 110, giving axis 1.
    if (radius > 0 && len > radius) d = d * (radius / len);
    knob_ = base_ + d;
    Vec2 v = radius > 0 ? d / radius : Vec2{};
    // The knob still shows the small offset: 5 units of 110 is about 0.045, below the default
    // 0.05, so both axes read 0.
    if (v.length() < deadZone) v = {};
    value_ = {std::clamp(v.x, -1.0f, 1.0f), std::clamp(v.y, -1.0f, 1.0f)};
    publish();
}

void Joystick::pointerUp(int pointerId) {
    if (pointerId != pointer_) return;
    pointer_ = -1;
    value_ = {};
    hasBase_ = false;  // the base goes back to its resting place
    publish();
}

void Joystick::publish() {
    std::string src = source();
    Input::setAxis(src, horizontalAxis, value_.x);
    Input::setAxis(src, verticalAxis, value_.y);
}

// ---------------------------------------------------------------- desktop devices

namespace {
bool keys[static_cast<int>(DeviceKey::Count)] = {};

// Opposite keys held together cancel to 0.
float axisOf(DeviceKey plus, DeviceKey minus) {
    return (keys[static_cast<int>(plus)] ? 1.0f : 0.0f) - (keys[static_cast<int>(minus)] ? 1.0f : 0.0f);
}
}  // namespace

void InputDevices::setKey(DeviceKey key, bool held) {
    keys[static_cast<int>(key)] = held;
    Input::setAxis("keyboard1", "Horizontal", axisOf(DeviceKey::D, DeviceKey::A));
    Input::setAxis("keyboard1", "Vertical", axisOf(DeviceKey::W, DeviceKey::S));
    Input::setAxis("keyboard2", "Horizontal2", axisOf(DeviceKey::Right, DeviceKey::Left));
    Input::setAxis("keyboard2", "Vertical2", axisOf(DeviceKey::Up, DeviceKey::Down));
}

// Other player numbers are ignored.
void InputDevices::setPad(int player, Vec2 stick) {
    if (player == 1) {
        Input::setAxis("pad1", "Horizontal", stick.x);
        Input::setAxis("pad1", "Vertical", stick.y);
    } else if (player == 2) {
        Input::setAxis("pad2", "Horizontal2", stick.x);
        Input::setAxis("pad2", "Vertical2", stick.y);
    }
}

InputDevices::State InputDevices::save() {
    State s{};
    for (int i = 0; i < static_cast<int>(DeviceKey::Count); ++i) s.keys[i] = keys[i];
    return s;
}

// Publishes nothing; the next setKey recomputes all four axes from the restored keys.
void InputDevices::restore(const State& s) {
    for (int i = 0; i < static_cast<int>(DeviceKey::Count); ++i) keys[i] = s.keys[i];
}

void InputDevices::reset() {
    for (auto& k : keys) k = false;
    for (const char* s : {"keyboard1", "keyboard2", "pad1", "pad2"}) Input::clearSource(s);
}

}  // namespace brunthe
