#pragma once
// Pooled hit effects and floating texts. No object is made during a fight:
// each pool is filled when the level starts; playing an effect takes the first
// idle (switched-off) member, places it and switches it on, and the member
// switches itself off when done. A request with no idle member is dropped.
#include <optional>
#include <string>
#include <vector>

#include "FighterPorts.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class ParticleSystem;
class PanelAnimator;
class Text;

// One pool per particle-effect kind; `pref` names the template.
class CreateObjectPooling : public Component {
    BRUNTHE_COMPONENT(CreateObjectPooling)
public:
    std::string pref;
    std::vector<Ref<GameObject>> objectsPool;
    int maxnumOb = 5;

    void fields(FieldVisitor& f) override;
    void awake() override;
    // Plays one idle member at pos; false when every member is busy.
    bool _ChooseEffect(Vec2 pos);
    Ref<GameObject> lastPlayed;  // the member the latest successful call played

};

// On every particle-effect template: the member switches itself off once its
// particles are done, and clears them when switched off.
class HitControl : public Component {
    BRUNTHE_COMPONENT(HitControl)
public:
    Ref<ParticleSystem> pars;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void update() override;
    void onDisable() override;
};

class HitSmokeManager : public Component {
    BRUNTHE_COMPONENT(HitSmokeManager)
public:
    static inline Ref<HitSmokeManager> Instance;  // the newest

    Ref<CreateObjectPooling> ob;
    Vec2 posLate;  // where the last smoke was played

    void fields(FieldVisitor& f) override;
    void awake() override { Instance = this; }
    // Only more than 1 unit from the last smoke: a puff and the hit sound.
    void playEffect(Vec2 pos);
};

// How much larger a hit effect is drawn so that it reads on a phone's screen:
// enough for `baseSize` world units to take `minShare` of a view `viewHeight`
// high, at least `least` times as made and at most 2.5 times.
float readableScale(float baseSize, float minShare, float viewHeight, float least = 1);

class HitCircleManager : public Component {
    BRUNTHE_COMPONENT(HitCircleManager)
public:
    static inline Ref<HitCircleManager> Instance;  // the newest

    Ref<CreateObjectPooling> ob;

    void fields(FieldVisitor& f) override;
    void awake() override { Instance = this; }
    void playHit(Vec2 pos);
};

// The large circle of a fighter falling apart.
class HitCircleBMan : public Component {
    BRUNTHE_COMPONENT(HitCircleBMan)
public:
    static inline Ref<HitCircleBMan> Instance;  // the newest

    Ref<CreateObjectPooling> ob;

    void fields(FieldVisitor& f) override;
    void awake() override { Instance = this; }
    void play(Vec2 pos);
};

// A pool of floating texts: shown at once they stack down by half a unit per slot.
class FloatingTextPool : public Component {
public:
    std::string pref;
    std::vector<Ref<GameObject>> Gos;
    int maxNum = 5;

    void fields(FieldVisitor& f) override;
    void start() override;
    bool show(Vec2 pos, const std::string& txt, const char* kind);
};

class SkillTextManager : public FloatingTextPool {
    BRUNTHE_COMPONENT(SkillTextManager)
public:
    static inline Ref<SkillTextManager> Instance;  // the newest

    void awake() override { Instance = this; }
    void playEffect(Vec2 pos, const std::string& txt) { show(pos, txt, "skilltext"); }
};

// The coins an enemy earned.
class TextCoinManager : public FloatingTextPool {
    BRUNTHE_COMPONENT(TextCoinManager)
public:
    static inline Ref<TextCoinManager> Instance;  // the newest

    void awake() override { Instance = this; }
    void playEffect(Vec2 pos, const std::string& txt) { show(pos, txt, "cointext"); }
};

// On every text template: shows the text for 1 s of game time (slow motion
// lengthens it), then switches the object off, ready for the next use.
class TitleSkillEffect : public Component {
    BRUNTHE_COMPONENT(TitleSkillEffect)
public:
    Ref<Text> txtTitle;
    Ref<PanelAnimator> anim;

    void fields(FieldVisitor& f) override;
    void SetText(const std::string& text);
    // Drawn large enough to read on a phone (readableScale). The object keeps
    // its place; the drawn text of pool slot `slot` moves down by what it grew,
    // so the texts of a stack stay apart.
    void readable(size_t slot);
    // Every frame it shows: never under the match's top bar (a blow near the
    // ceiling puts its text lower, just below the bar; the texts of a stack
    // keep their order and gaps).
    void lateUpdate() override;
    // How far down a text whose top is at `top` goes to stay below the top
    // bar of a view drawn `viewTop` high and `viewHeight` tall (0: it is clear).
    static float belowTopBar(float top, float viewTop, float viewHeight);

private:
    std::optional<Vec2> baseScale_, basePlace_;  // the text's own scale and place, as made
    float slotDrop_ = 0;  // how far below the first slot's place this one was shown
    Seq life();
};

// The fighters' one door to the pools: their HitEffectsPort, passed on to
// whichever pool managers the scene has.
class HitEffectsRelay : public Component, public HitEffectsPort {
    BRUNTHE_COMPONENT(HitEffectsRelay)
public:
    void providePorts(Ports& p) override { p.provide<HitEffectsPort>(this, lifeToken()); }
    void hitCircle(Vec2 at) override;
    void hitSmoke(Vec2 at) override;
    void skillText(Vec2 at, const std::string& text) override;
    void deathEffect(Vec2 at) override;
};

}  // namespace brunthe
