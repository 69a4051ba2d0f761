#pragma once
// The game's audio players: background music, the sound-effect player that
// outlives scene loads (one per run), and the switcher that mutes the sources
// under it by the stored options. Their clips are made by the game itself
// (platform/gfx/ClipBuilder.h).
#include <string>
#include <vector>

#include "CameraPorts.h"
#include "FighterPorts.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class AudioSource;

class MusicManager : public Component, public MusicPort {
    BRUNTHE_COMPONENT(MusicManager)
public:
    std::vector<std::string> clipsBG;
    Ref<AudioSource> adCountTime;  // the match-start clip
    Ref<AudioSource> admusicBG;

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& p) override { p.provide<MusicPort>(this, lifeToken()); }

    void playClipBG() override;
    void PlayClip() override;
    void stopMusic() override;
    // 0 .. n-2 (the last clip of the list is never chosen); 0 for a single clip.
    int randomIndex() const;
};

class SoundManager : public Component, public SoundEffectsPort {
    BRUNTHE_COMPONENT(SoundManager)
public:
    Ref<AudioSource> Audio_Dame;
    Ref<AudioSource> Audio_Hit;
    std::string clipHit = "hit";
    std::string clipDame = "punch";
    std::string clipDead_Player = "death";
    std::string clipKick = "kick";          // a leg's blow
    std::string clipWeapon = "weapon_hit";  // a weapon's, a spike's or a bullet's
    std::string clipCoin = "coin";          // the balance grew
    std::string clipButton = "button";      // any button pressed

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& p) override;
    void awake() override;

    void playClipDame() override;
    // A blow's clip by what dealt it, played as playClipDame() plays the fist's.
    void playClipBlow(BlowSound kind);
    // Coins and buttons ring on the hit source, once each, so that no blow cuts them off.
    void playClipCoin();
    void playClipButton();
    void playClipHit() override;
    void playClip_Dead() override;
    void playJingle(const std::string& clip) override;
    // A second player that arrived with a later scene removes itself.
    bool duplicate() const { return duplicate_; }

private:
    struct FighterSide : FightSoundsPort {
        SoundManager* s;
        explicit FighterSide(SoundManager* owner) : s(owner) {}
        void playClipDame(BlowSound kind) override { s->playClipBlow(kind); }
        void playClipDead() override { s->playClip_Dead(); }
    } fighterSide_{this};
    bool duplicate_ = false;
};

class MusicAndSoundMan : public Component, public AudioSwitchPort {
    BRUNTHE_COMPONENT(MusicAndSoundMan)
public:
    std::vector<Ref<AudioSource>> AD;
    bool isMusic = false;
    bool isSound = false;

    void providePorts(Ports& p) override { p.provide<AudioSwitchPort>(this, lifeToken()); }
    void onEnable() override;
    void changeInfo() override;
};

}  // namespace brunthe
