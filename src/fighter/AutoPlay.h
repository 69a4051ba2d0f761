#pragma once
// A stand-in for the person at the joystick, for soak runs, demos and
// benchmarks: it steers the player's fighter towards the nearest living enemy
// through the same named axes the joystick publishes (source "autoplay"), with
// a wandering offset so that fights differ from seed to seed. On with the
// run flag --autoplay; F2 toggles it in the window. It touches nothing else.
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class HealthScript;

class AutoPlay : public Component {
    BRUNTHE_COMPONENT(AutoPlay)
public:
    bool active = false;
    float maxWeave = 35.0f;     // degrees of wandering off the straight line
    float weaveMin = 0.4f;      // seconds of real time between changes of the offset
    float weaveMax = 1.4f;
    float closeRange = 1.2f;    // this close, the fighter circles round the target instead of pressing in

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;
    void onDisable() override;

    void setActive(bool on);
    // Forgets a toggle made with F2 (tests).
    static void forgetToggle();
    // The toggle as it stands: -1 none chosen, 0 off, 1 on (to go back to a moment of the run).
    static int toggle();
    static void setToggle(int state);
    // The enemy steered at in the latest frame (none: no living enemy).
    GameObject* target() const { return target_.get(); }
    Vec2 axes() const { return axes_; }

private:
    GameObject* nearestLivingEnemy(Vec2 from);
    void publish(Vec2 v);
    Ref<HealthScript> health_;
    Ref<GameObject> target_;
    std::vector<Ref<GameObject>> enemies_;  // looked up again every few tenths of a second
    double nextLookup_ = 0;
    Vec2 axes_;
    float weave_ = 0;
    double nextWeave_ = 0;
    float circleSign_ = 1;
};

}  // namespace brunthe
