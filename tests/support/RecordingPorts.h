/*
 * Stands in for the rest of the game around the fighters: one object answers for eight ports, and
 * its action calls do nothing but append a Call to one shared list. Because nothing really slows,
 * plays or shows, a test judges a fight by that list, through count, of, flags, texts and names.
 * The two mode questions are answered from public fields instead and leave no entry.
 */
#pragma once
// Provides every port the fighters call, on the running engine, and records
// the calls in order ("slowOnHit", "hitCircle", ...). The values the match
// controller gives (boxing, versus) are set by the test.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "FighterPorts.h"
#include "Math.h"
#include "Time.h"

namespace brunthe::test {

class RecordingPorts : public SlowMotionPort,
                       public FightCameraPort,
                       public HitEffectsPort,
                       public BlowFeelPort,
                       public FightSoundsPort,
                       public MatchControllerPort,
                       public MatchHudPort,
                       public RosterPort {
public:
    // One shape for all ports: an override fills only the fields its arguments need and the rest
    // keep their defaults, so a zero or false may simply mean "not given".
    struct Call {
        std::string name;
        Vec2 at{0, 0};
        std::string text;
        float value = 0;
        bool on = false;
        // A bare pointer that does not keep the object alive; compare it, but do not follow it
        // once the object may be gone.
        GameObject* target = nullptr;
        double realTime = 0;  // when it came
    };

    // The explicit template argument turns `this` into a pointer to that one base, so each port
    // needs its own line. The recorder must stay at its address while the engine can call it.
    explicit RecordingPorts(Engine& engine) {
        Ports& p = engine.ports();
        p.provide<SlowMotionPort>(this, life_);
        p.provide<FightCameraPort>(this, life_);
        p.provide<HitEffectsPort>(this, life_);
        p.provide<BlowFeelPort>(this, life_);
        p.provide<FightSoundsPort>(this, life_);
        p.provide<MatchControllerPort>(this, life_);
        p.provide<MatchHudPort>(this, life_);
        p.provide<RosterPort>(this, life_);
    }

    // Read afresh on each query, so a test may change them in the middle of a fight.
    bool boxer = false;
    bool solo = false;
    std::vector<Call> calls;

    // Names are matched exactly with the strings given to rec() below; a misspelt one gives 0 here
    // and an empty list from the others, not an error.
    int count(const std::string& name) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
    }
    std::vector<Call> of(const std::string& name) const {
        std::vector<Call> out;
        for (auto& c : calls)
            if (c.name == name) out.push_back(c);
        return out;
    }
    // Useful only for calls that set `on`: showPauseButton(false) and then (true) gives {false,
    // true}, while a call without a flag reads false.
    std::vector<bool> flags(const std::string& name) const {
        std::vector<bool> out;
        for (auto& c : calls)
            if (c.name == name) out.push_back(c.on);
        return out;
    }
    std::vector<std::string> texts(const std::string& name) const {
        std::vector<std::string> out;
        for (auto& c : calls)
            if (c.name == name) out.push_back(c.text);
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& c : calls) out.push_back(c.name);
        return out;
    }

    void slowOnHit() override { rec("slowOnHit"); }
    void slowOnDeath() override { rec("slowOnDeath"); }
    void setSlowing(bool on) override { rec("setSlowing").on = on; }
    void removeTarget(GameObject* t) override { rec("removeTarget").target = t; }
    void reviveStyle() override { rec("reviveStyle"); }
    void hitCircle(Vec2 at) override { rec("hitCircle").at = at; }
    void hitSmoke(Vec2 at) override { rec("hitSmoke").at = at; }
    void skillText(Vec2 at, const std::string& text) override {
        auto& c = rec("skillText");
        c.at = at;
        c.text = text;
    }
    void deathEffect(Vec2 at) override { rec("deathEffect").at = at; }
    void blowFelt(float force) override { rec("blowFelt").value = force; }
    // The sound is kept by name, so texts("playClipDame") can be compared with plain strings.
    void playClipDame(BlowSound kind) override { rec("playClipDame").text = blowSoundName(kind); }
    void playClipDead() override { rec("playClipDead"); }
    bool modeBoxer() const override { return boxer; }
    bool twoPlayerSolo() const override { return solo; }
    void onLose() override { rec("onLose"); }
    void setTextSoloMode(const std::string& winner) override { rec("setTextSoloMode").text = winner; }
    void setTextOnLose() override { rec("setTextOnLose"); }
    void showPauseButton(bool on) override { rec("showPauseButton").on = on; }
    void showGuiPlay(bool on) override { rec("showGuiPlay").on = on; }
    void removeEnemy(Vec2 at) override { rec("removeEnemy").at = at; }
    void endlessGetEnemy() override { rec("endlessGetEnemy"); }

private:
    // The reference points into `calls` and may dangle after the next push_back, so callers must
    // fill in their fields before anything else is recorded.
    Call& rec(const char* name) {
        Call c;
        c.name = name;
        c.realTime = Time::unscaledTime();
        calls.push_back(c);
        return calls.back();
    }
    // Initialised before the constructor's body runs, so the one token is ready for all eight
    // provide calls.
    LifeToken life_ = std::make_shared<char>();
};

}  // namespace brunthe::test
