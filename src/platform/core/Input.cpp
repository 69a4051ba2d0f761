/*
 * Holds the input state as statics shared by the whole game: devices write it through the setters,
 * game code reads it through the getters. Held states last until a setter changes them, while the
 * pressed, released and typed records collect until beginFrame() clears them, so that call has to
 * come before the new frame's device input. save() and restore() copy the state out and back.
 */
#include "Input.h"

#include <algorithm>

namespace brunthe {

// Axis name first, then source, so that one device can be cleared without touching the others.
std::map<std::string, std::map<std::string, float>> Input::axes_;
std::function<bool(GameObject*)> Input::clickHandler;
bool Input::pointerHeld_ = false, Input::pointerDown_ = false, Input::pointerUp_ = false;
Vec2 Input::pointerPos_, Input::screen_{1280, 720};
std::string Input::letters_;
bool Input::keys_[static_cast<int>(Key::Count)] = {};
bool Input::keysDown_[static_cast<int>(Key::Count)] = {};

bool Input::lockstep_ = false;
Vec2 Input::sticks_[2];

// Lockstep overrides just these four names; other axes still read the devices.
float Input::getAxis(const std::string& name) {
    if (lockstep_) {
        if (name == "Horizontal") return sticks_[0].x;
        if (name == "Vertical") return sticks_[0].y;
        if (name == "Horizontal2") return sticks_[1].x;
        if (name == "Vertical2") return sticks_[1].y;
    }
    return deviceAxis(name);
}

void Input::setLockstepSticks(bool on, Vec2 playerOne, Vec2 playerTwo) {
    lockstep_ = on;
    sticks_[0] = on ? playerOne : Vec2{};
    sticks_[1] = on ? playerTwo : Vec2{};
}

// Opposite sources cancel and equal ones saturate: 1 and -0.4 give 0.6, 0.8 and 0.7 give 1. An
// unknown axis reads 0.
float Input::deviceAxis(const std::string& name) {
    auto it = axes_.find(name);
    if (it == axes_.end()) return 0;
    float sum = 0;
    for (auto& [src, v] : it->second) sum += v;
    return std::clamp(sum, -1.0f, 1.0f);
}

void Input::setAxis(const std::string& source, const std::string& name, float value) {
    axes_[name][source] = std::clamp(value, -1.0f, 1.0f);
}

void Input::clearSource(const std::string& source) {
    for (auto& [name, m] : axes_) m.erase(source);
}

void Input::setPointer(bool held, Vec2 pos) {
    // A press and release inside one frame still shows as a press.
    if (held && !pointerHeld_) pointerDown_ = true;
    // Both edges can be set in one frame, since neither clears the other.
    if (!held && pointerHeld_) pointerUp_ = true;
    pointerHeld_ = held;
    pointerPos_ = pos;
}

bool Input::getKeyDown(Key k) { return keysDown_[static_cast<int>(k)]; }
bool Input::getKey(Key k) { return keys_[static_cast<int>(k)]; }
void Input::setKey(Key k, bool held) {
    int i = static_cast<int>(k);
    // Only the change from up to down counts, so a keyboard's repeats while the key is held give
    // no new press.
    if (held && !keys_[i]) keysDown_[i] = true;
    keys_[i] = held;
}

void Input::typeLetter(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Beyond 64 letters in a frame the rest are dropped.
    if (c >= 'A' && c <= 'Z' && letters_.size() < 64) letters_ += c;
}

void Input::beginFrame() {
    // Edges seen by the frame that just ended are cleared before new device input arrives.
    pointerDown_ = pointerUp_ = false;
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) keysDown_[i] = false;
    letters_.clear();
}

Input::State Input::save() {
    // The values follow the order of State's members, so a member added there needs its place here
    // and a line in restore(). The key arrays start empty and are filled below.
    State s{axes_, pointerHeld_, pointerDown_, pointerUp_, pointerPos_, screen_, {}, {}, letters_, lockstep_, {sticks_[0], sticks_[1]}};
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        s.keys[i] = keys_[i];
        s.keysDown[i] = keysDown_[i];
    }
    return s;
}

void Input::restore(const State& s) {
    axes_ = s.axes;
    pointerHeld_ = s.pointerHeld;
    pointerDown_ = s.pointerDown;
    pointerUp_ = s.pointerUp;
    pointerPos_ = s.pointerPos;
    screen_ = s.screen;
    letters_ = s.letters;
    lockstep_ = s.lockstep;
    sticks_[0] = s.sticks[0];
    sticks_[1] = s.sticks[1];
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        keys_[i] = s.keys[i];
        keysDown_[i] = s.keysDown[i];
    }
}

// The screen size and clickHandler stay as they are.
void Input::reset() {
    axes_.clear();
    setLockstepSticks(false);
    pointerHeld_ = pointerDown_ = pointerUp_ = false;
    pointerPos_ = {};
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) keys_[i] = keysDown_[i] = false;
    letters_.clear();
}

}  // namespace brunthe
