#pragma once
// Input state, sampled once at the start of every frame. Devices (pointer,
// keyboard, controllers, the on-screen joystick, the runner's scripted actions)
// write into it; game code reads it.
#include <functional>
#include <map>
#include <string>

#include "Math.h"

namespace brunthe {

class GameObject;

// F2 toggles the autoplay driver of the player's fighter in the window;
// Backspace and Return edit and send what is typed (a room's code).
enum class Key { Escape, Space, F2, Backspace, Return, Count };

class Input {
public:
    // Named axes in -1..1 ("Horizontal", "Vertical", "Horizontal2", "Vertical2").
    // Every source writes its own value; the axis reads their sum, clamped to -1..1.
    static float getAxis(const std::string& name);
    static void setAxis(const std::string& source, const std::string& name, float value);
    static void clearSource(const std::string& source);
    // The devices' sum for an axis, whatever the lockstep sets.
    static float deviceAxis(const std::string& name);
    // An online match's sticks for the frame: while on, "Horizontal"/"Vertical"
    // read player one's and "Horizontal2"/"Vertical2" player two's, the devices
    // of this side still writing their own values (deviceAxis).
    static void setLockstepSticks(bool on, Vec2 playerOne = {}, Vec2 playerTwo = {});
    static bool lockstep() { return lockstep_; }

    // Primary pointer, in screen pixels (y down).
    static bool pointerHeld() { return pointerHeld_; }
    static bool pointerDown() { return pointerDown_; }  // pressed this frame
    static bool pointerUp() { return pointerUp_; }      // released this frame
    static Vec2 pointerPosition() { return pointerPos_; }
    static void setPointer(bool held, Vec2 screenPos);

    static bool getKeyDown(Key k);  // pressed this frame
    static bool getKey(Key k);      // held
    static void setKey(Key k, bool held);

    // Letters typed on a keyboard this frame, in order, as capitals A-Z (the
    // keyboard's layout and shift already applied; anything else is not kept).
    static const std::string& lettersTyped() { return letters_; }
    static void typeLetter(char c);

    // Screen size in pixels (window or offscreen target).
    static Vec2 screenSize() { return screen_; }
    static void setScreenSize(Vec2 s) { screen_ = s; }

    // Presses a button object through the UI's own pointer path (set by the UI system;
    // the runner's "click" action uses it). False when the object cannot be clicked.
    static std::function<bool(GameObject*)> clickHandler;

    // Called by the engine at the start of a frame: edges of the previous frame end.
    static void beginFrame();
    static void reset();

    // Everything the game reads, at once (a replay of a match starts from it).
    struct State {
        std::map<std::string, std::map<std::string, float>> axes;
        bool pointerHeld, pointerDown, pointerUp;
        Vec2 pointerPos, screen;
        bool keys[static_cast<int>(Key::Count)], keysDown[static_cast<int>(Key::Count)];
        std::string letters;
        bool lockstep = false;
        Vec2 sticks[2];
    };
    static State save();
    static void restore(const State& s);

private:
    static std::map<std::string, std::map<std::string, float>> axes_;
    static bool pointerHeld_, pointerDown_, pointerUp_;
    static Vec2 pointerPos_, screen_;
    static std::string letters_;
    static bool lockstep_;
    static Vec2 sticks_[2];
    static bool keys_[static_cast<int>(Key::Count)],
        keysDown_[static_cast<int>(Key::Count)];
};

} // namespace brunthe
