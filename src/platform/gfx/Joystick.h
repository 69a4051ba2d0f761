#pragma once
// The floating on-screen joystick and the desktop devices that feed the same axes.
//
// A Joystick sits on a UI rectangle (its touch area, e.g. the left half of the
// screen). A press inside the area puts the stick's base under the finger
// (floating) and the knob follows the finger within `radius`; while held it
// publishes horizontalAxis/verticalAxis in -1..1 (offset / radius, per
// component); released, both read 0. The two joystick layouts are two
// placements of this component (two areas, one shown at a time).
//
// Desktop: WASD feeds "Horizontal"/"Vertical", the arrow keys
// "Horizontal2"/"Vertical2"; game controller 1 feeds player one's axes and
// controller 2 player two's (left stick or d-pad). Each device writes its own
// Input source, so they add up with the joystick and the runner's script.
#include <string>

#include "Math.h"
#include "Object.h"

namespace brunthe {

class Joystick : public Component {
    BRUNTHE_COMPONENT(Joystick)
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float radius = 110;          // canvas units of knob travel for a full axis
    float deadZone = 0.05f;      // axis magnitudes below this read 0
    bool floating = true;        // the base jumps to where the press began
    Vec2 restPosition{0.5f, 0.35f};  // where the base waits, as a fraction of the area
    float baseSize = 240, knobSize = 110;  // canvas units
    Color baseColor{1, 1, 1, 0.35f};
    Color knobColor{1, 1, 1, 0.8f};
    std::string baseSprite = "ring";
    std::string knobSprite = "circle";
    bool visible = true;

    void fields(FieldVisitor& f) override;
    void onDisable() override;

    Vec2 value() const { return value_; }
    bool held() const { return pointer_ >= 0; }
    // Base and knob centres in the canvas units of the root canvas.
    Vec2 baseCanvasPosition() const;
    Vec2 knobCanvasPosition() const;
    // The Input source this joystick writes.
    std::string source() const;

    // Pointer path (called by the UI dispatcher with screen pixels).
    void pointerDown(int pointerId, Vec2 screen);
    void pointerMove(int pointerId, Vec2 screen);
    void pointerUp(int pointerId);

private:
    void publish();
    Vec2 toCanvas(Vec2 screen) const;
    Vec2 value_;
    Vec2 base_, knob_;  // canvas units, relative to the area's rect origin
    bool hasBase_ = false;
    int pointer_ = -1;
};

// Keys of the desktop keyboard that steer fighters (the SDL event pump and tests write them).
enum class DeviceKey { W, A, S, D, Up, Down, Left, Right, Count };

class InputDevices {
public:
    static void setKey(DeviceKey key, bool held);
    // A game controller's stick for player 1 or 2, each component in -1..1.
    static void setPad(int player, Vec2 stick);
    static void reset();
    // Which steering keys are held, to go back to a moment of the run (the
    // axes they feed are Input's).
    struct State {
        bool keys[static_cast<int>(DeviceKey::Count)];
    };
    static State save();
    static void restore(const State& s);
};

}  // namespace brunthe
