#pragma once
// What the fighters need of the managers built after this folder: slow motion,
// the fight camera, hit effects, fight sounds, the match controller, the HUD
// and the roster with its spawners. Each manager provides its port on the
// engine while it lives (Component::providePorts); a missing port does nothing,
// as a missing manager does. Reach one with port<SlowMotionPort>().
//
// Providers are registered before any component of the same scene wakes, so a
// value they give (the boxing flag) reads the same in awake() whatever the
// order of the scene file.
#include <string>

#include "Engine.h"
#include "Math.h"

namespace brunthe {

class GameObject;

class SlowMotionPort {
public:
    virtual ~SlowMotionPort() = default;
    virtual void slowOnHit() = 0;        // a damaging blow slows the world briefly
    virtual void slowOnDeath() = 0;      // the death variant
    virtual void setSlowing(bool on) = 0;  // slow motion allowed or blocked
};

class FightCameraPort {
public:
    virtual ~FightCameraPort() = default;
    virtual void removeTarget(GameObject* target) = 0;  // a dead fighter's point leaves the framing
    virtual void reviveStyle() = 0;  // the revived player is framed alone again
};

class HitEffectsPort {
public:
    virtual ~HitEffectsPort() = default;
    virtual void hitCircle(Vec2 at) = 0;
    virtual void hitSmoke(Vec2 at) = 0;
    virtual void skillText(Vec2 at, const std::string& text) = 0;
    virtual void deathEffect(Vec2 at) = 0;  // the large circle of a fighter falling apart
};

// What a blow that hurts sounds like: the fist's thump (fists, gloves, heads,
// bodies), the kick's deeper whump (legs) or the clang of something hard
// (weapons, spikes, saw blades, bullets).
enum class BlowSound { Fist, Leg, Weapon };
BlowSound blowSoundOf(const std::string& attackKind);
const char* blowSoundName(BlowSound s);  // "fist", "leg", "weapon"

// How hard a landed blow feels (camera shake, vibration): its damage times how
// fast the two parts met, from half at a touch (1.5 units/s or less) to three
// times at 9 units/s or more; most blows land at 1 to 4 units/s.
// Only the presentation reads it; the hit rules never do.
float blowForce(int amount, float impactSpeed);
inline constexpr float kHardBlowForce = 3.0f;  // from here a blow is a hard one

class BlowFeelPort {
public:
    virtual ~BlowFeelPort() = default;
    virtual void blowFelt(float force) = 0;  // a blow of that force landed
};

class FightSoundsPort {
public:
    virtual ~FightSoundsPort() = default;
    virtual void playClipDame(BlowSound kind) = 0;  // a blow that hurts
    virtual void playClipDead() = 0;                // a fighter dies
};

class MatchControllerPort {
public:
    virtual ~MatchControllerPort() = default;
    virtual bool modeBoxer() const = 0;      // a boxing match
    virtual bool twoPlayerSolo() const = 0;  // a two-player versus match
    virtual void onLose() = 0;               // the player lost: the lose screen
};

class MatchHudPort {
public:
    virtual ~MatchHudPort() = default;
    virtual void setTextSoloMode(const std::string& winner) = 0;  // versus banner
    virtual void setTextOnLose() = 0;
    virtual void showPauseButton(bool on) = 0;
    virtual void showGuiPlay(bool on) = 0;
};

class RosterPort {
public:
    virtual ~RosterPort() = default;
    virtual void removeEnemy(Vec2 at) = 0;  // an enemy of the level died there
    virtual void endlessGetEnemy() = 0;     // an endless enemy died: bring the next
};

// A boxing match: read at use, or in awake() and later.
inline bool modeBoxerNow() {
    auto* m = port<MatchControllerPort>();
    return m && m->modeBoxer();
}

// Signals (Engine::ports().connect / signal()): facts that missions, boards
// and boosters count.
struct FighterDied {
    GameObject* fighter = nullptr;
    bool isPlayer = false;
};
struct BlowLanded {
    GameObject* part = nullptr;  // the part that was hurt
    bool onPlayer = false;       // the hurt part is on the player's side
    int amount = 0;
};

} // namespace brunthe
