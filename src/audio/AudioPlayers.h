#pragma once
// The game's audio players: background music, the sound-effect player that
// outlives scene loads (one per run), and the switcher that mutes the sources
// under it by the stored options. Their clips are made by the game itself
// (platform/gfx/ClipBuilder.h). Later folders call them through their
// Instance; the fighters, built before this folder, through FightSoundsPort.
#include <string>
#include <vector>

#include "FighterPorts.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class AudioSource;

class MusicManager : public Component {
    BRUNTHE_COMPONENT(MusicManager)
public:
    static inline Ref<MusicManager> Instance;  // the newest

    std::vector<std::string> clipsBG;
    Ref<AudioSource> adCountTime;  // the match-start clip
    Ref<AudioSource> admusicBG;

    void fields(FieldVisitor& f) override;
    void awake() override { Instance = this; }

    void playClipBG();  // background music, when music is on
    void PlayClip();    // the match-start clip, when music is on
    void stopMusic();
    // The background music held and taken up again (pause), whatever the options.
    void pauseBG();
    void playBG();
    // 0 .. n-2 (the last clip of the list is never chosen); 0 for a single clip.
    int randomIndex() const;
};

class SoundManager : public Component {
    BRUNTHE_COMPONENT(SoundManager)
public:
    // The one of the run: taken as it registers, before anything of its scene wakes,
    // so that a second one in the same scene already finds it.
    static inline Ref<SoundManager> Instance;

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

    void playClipDame();
    // A blow's clip by what dealt it, played as playClipDame() plays the fist's.
    void playClipBlow(BlowSound kind);
    // Coins and buttons ring on the hit source, once each, so that no blow cuts them off.
    void playClipCoin();
    void playClipButton();
    void playClipHit();  // skipped while the last one still plays
    void playClip_Dead();
    void playJingle(const std::string& clip);  // a match's jingle ("win", "lose")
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

class MusicAndSoundMan : public Component {
    BRUNTHE_COMPONENT(MusicAndSoundMan)
public:
    static inline Ref<MusicAndSoundMan> Instance;  // the newest

    std::vector<Ref<AudioSource>> AD;
    bool isMusic = false;
    bool isSound = false;

    void awake() override { Instance = this; }
    void onEnable() override;
    void changeInfo();  // re-reads "MUSIC", "SOUND", "VIBRATION" and applies them
};

}  // namespace brunthe
