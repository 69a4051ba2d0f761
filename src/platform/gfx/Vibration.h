#pragma once
// Device vibration: a short rumble on every connected game controller; nothing
// when none is connected. Each call is counted and logged as a "vibrate" event.
namespace brunthe {

class Vibration {
public:
    static void vibrate();
    static int count();  // calls so far (tests)
    static void resetCount();
    // While muted a call does nothing (a match replayed silently).
    static void setMuted(bool muted);
};

}  // namespace brunthe
