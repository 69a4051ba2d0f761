#pragma once
// Small pieces of the match screens' content: the screen events of the
// runner's log, the faint joystick at rest, and the ready flag of the revive
// video that the rewarded-video offers keep once they exist.
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Joystick;

// Marks a screen ("mission", "pause", "end", "revive", "tutorial") whose
// showing and hiding the event log reports.
class ScreenWatch : public Component {
    BRUNTHE_COMPONENT(ScreenWatch)
public:
    std::string screenName;
    void fields(FieldVisitor& f) override;
};

// Reports every change of a watched screen's visibility once per frame, so a
// screen shown and hidden again while the scene sets up reports nothing.
class ScreenEventsWatcher : public Component {
    BRUNTHE_COMPONENT(ScreenEventsWatcher)
public:
    void lateUpdate() override;

private:
    struct Seen {
        Ref<ScreenWatch> watch;
        std::string name;
        bool visible = false;
    };
    void findWatches();
    std::vector<Seen> seen_;
    size_t objectsAtSearch_ = 0;
    double nextSearch_ = 0;
};

// The joystick shows faintly while nobody touches it.
class JoystickIdleFade : public Component {
    BRUNTHE_COMPONENT(JoystickIdleFade)
public:
    Ref<Joystick> joystick;
    float idleAlpha = 0.25f;  // share of the colours' alpha at rest
    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

private:
    Color base_, knob_;
    bool known_ = false;
};

// Lays its active children out in one row, centred, so a row of buttons with
// one hidden (the end screen's "next" after a defeat) stays balanced.
class CentreRow : public Component {
    BRUNTHE_COMPONENT(CentreRow)
public:
    float gap = 20;  // canvas units between neighbours
    void fields(FieldVisitor& f) override;
    void lateUpdate() override;
    void layout();
};

// Asks the ad service whether a rewarded video is ready when the match
// starts, and sets the run's flag for it ("level_fail_mfzs" -> Sta.isResur).
class AdReadyFlag : public Component {
    BRUNTHE_COMPONENT(AdReadyFlag)
public:
    std::string position = "level_fail_mfzs";
    void fields(FieldVisitor& f) override;
    void start() override;
};

}  // namespace brunthe
