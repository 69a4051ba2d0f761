#pragma once
// The felt blow's ports.
//
// Declared here and provided by later folders (the match folder; the Sandbox's
// SandboxFraming until it exists):
//   FightRosterView     the enemy fighters the camera frames
//   ReadyCountdownPort  the HUD's ready countdown, started by the opening zoom
//
// Provided here, for every later caller (match, menus, offers) and for the
// managers of this folder among themselves:
//   SlowMotionControl, FightCameraControl, MenuCameraPort, CoinTextPort,
//   MusicPort, SoundEffectsPort, AudioSwitchPort, and the pools' own ports.
// The fighters reach this folder only through FighterPorts.h.
#include <string>
#include <vector>

#include "Engine.h"
#include "Math.h"

namespace brunthe {

class GameObject;

// ---- provided by the match folder

class FightRosterView {
public:
    virtual ~FightRosterView() = default;
    // The level's enemy fighters (their main bodies), in roster order, as the
    // camera starts; the camera frames each one's centre point.
    virtual std::vector<GameObject*> framedEnemies() = 0;
};

class ReadyCountdownPort {
public:
    virtual ~ReadyCountdownPort() = default;
    // "3", "2", "1", "GO!"; at its end the match runs (time scale restored,
    // SlowMotionControl::setCamstart(false)).
    virtual void startCountReady() = 0;
};

// ---- provided by this folder

class SlowMotionControl {
public:
    virtual ~SlowMotionControl() = default;
    virtual void startCamZoom() = 0;              // the opening zoom; starts the ready countdown at once
    virtual void setCamstart(bool on) = 0;        // false once the countdown is over
    virtual void SetCamNormal() = 0;              // camera size 14 at once (pause, win, loss)
    virtual float normalTimeScale() const = 0;    // the time scale of a running match
    virtual void setLookedPlayer(bool inView) = 0;  // the fight camera's in-view judgement
};

class FightCameraControl {
public:
    virtual ~FightCameraControl() = default;
    // New enemies enter: a glide at once, the framed list replaced by the first
    // `value` points of `points` at the end of the frame.
    virtual void addNewEnemies(int value, std::vector<GameObject*> points) = 0;
    virtual void slowCam() = 0;                       // a glide
    virtual GameObject* followPoint() const = 0;      // the player's "FollowPoint"
};

class MenuCameraPort {
public:
    virtual ~MenuCameraPort() = default;
    virtual void PlayEffect(int index) = 0;  // fly to point `index`, then jump back
};

class CoinTextPort {
public:
    virtual ~CoinTextPort() = default;
    virtual void playEffect(Vec2 pos, const std::string& txt) = 0;  // the coins an enemy earned
};

class MusicPort {
public:
    virtual ~MusicPort() = default;
    virtual void playClipBG() = 0;  // background music, when music is on
    virtual void PlayClip() = 0;    // the match-start clip, when music is on
    virtual void stopMusic() = 0;
};

class SoundEffectsPort {
public:
    virtual ~SoundEffectsPort() = default;
    virtual void playClipDame() = 0;
    virtual void playClipHit() = 0;  // skipped while the last one still plays
    virtual void playClip_Dead() = 0;
    // A match's jingle ("win", "lose"); by default a player without one stays silent.
    virtual void playJingle(const std::string& /*clip*/) {}
};

class AudioSwitchPort {
public:
    virtual ~AudioSwitchPort() = default;
    virtual void changeInfo() = 0;  // re-reads "MUSIC", "SOUND", "VIBRATION" and applies them
};

// The pools, reached by the fighters' HitEffectsPort through HitEffectsRelay.
class HitSmokePort {
public:
    virtual ~HitSmokePort() = default;
    virtual void playEffect(Vec2 pos) = 0;
};
class HitCirclePort {
public:
    virtual ~HitCirclePort() = default;
    virtual void playHit(Vec2 pos) = 0;
};
class DeathCirclePort {
public:
    virtual ~DeathCirclePort() = default;
    virtual void play(Vec2 pos) = 0;
};
class SkillTextPort {
public:
    virtual ~SkillTextPort() = default;
    virtual void playEffect(Vec2 pos, const std::string& txt) = 0;
};

}  // namespace brunthe
