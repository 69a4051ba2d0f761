#pragma once
// A stand-in for the person at the joystick, for soak runs, demos and
// benchmarks. It plays the player's fighter through the same named axes the
// joystick publishes (source "autoplay"), and touches nothing else.
//
// Far from the nearest living enemy it closes in, wandering a little so that
// fights differ from seed to seed, and round the enemy's fists and feet when
// they lie on the way. Close to it, every few hundredths of a second it tries a
// fan of stick positions on a rough model of the ragdoll (the stick's angle
// spins the body, its length pushes it, gravity pulls) and takes the one whose
// predicted pose brings a fist or foot closest to the enemy's head or trunk
// while keeping its own head and trunk off the enemy's fists and feet. All the
// time it keeps every part off the spikes.
//
// A fight makes no progress when nobody is hurt for `stallTime`, or when the
// fighter has been knocked back nearly all the time for `lockTime` without a
// blow on the enemy (limbs caught in the enemy's, clashing). It then breaks
// away towards the middle of the arena for `breakTime` of steering (knocked
// back, the stick does nothing, so that time does not count) and comes in
// again. Each change of what it does is an "autoplay" event.
//
// On with the run flag --autoplay; F2 toggles it in the window.
#include <cstdint>
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Tags.h"

namespace brunthe {

class HealthScript;
class MovementScript;
class SwapColorOnHit;

class AutoPlay : public Component {
    BRUNTHE_COMPONENT(AutoPlay)
public:
    bool active = false;
    float maxWeave = 35.0f;     // degrees of wandering off the straight line while closing in
    float weaveMin = 0.4f;      // seconds of real time between changes of the offset
    float weaveMax = 1.4f;
    float engageRange = 6.5f;   // centre to centre: this close, blows are aimed
    float lookAhead = 0.25f;    // seconds of motion predicted for each stick position tried
    float thinkEvery = 0.05f;   // seconds of real time between choices while engaged
    float guard = 0.8f;         // weight of keeping the own head and trunk off the enemy's fists and feet
    float spikeMargin = 1.6f;   // parts come no closer to the spikes than this
    // Near the spikes a knock-back throws the fighter onto them, and there it is
    // pushed again and again: enemies are met farther from them than this.
    float spikeZone = 9.0f;
    // With a single enemy about, the driver closes in on a point this far beyond
    // the enemy's head (away from its feet), where its fists and feet reach least.
    float flank = 2.5f;
    float stallTime = 4.0f;     // real seconds with nobody hurt: the fight is stuck
    float lockTime = 2.0f;      // real seconds knocked back with no blow landed: the fighters are locked
    float breakTime = 1.2f;     // real seconds of steering away from a stuck fight
    float pressAfter = 40.0f;   // real seconds into a fight: from then on the head goes for the enemy's head
    // The tag of the fighters it fights (a versus player one fights the "Player" side).
    std::string enemyTag = tags::kEnemy;
    // Its wandering draws from a chance of its own, not the game's: in an online
    // match it plays one side only, and the two sides' games must draw alike.
    static inline bool ownChance = false;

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
    // What the driver does in the latest frame: "idle", "close in", "aim", "break away".
    const char* mode() const { return mode_; }

private:
    float chance(float lo, float hi);
    std::uint64_t chanceState_ = 0x9e3779b97f4a7c15ull;
    struct Parts {
        std::vector<Ref<SwapColorOnHit>> attack;  // fists and feet
        std::vector<Ref<SwapColorOnHit>> target;  // parts a blow hurts: head, trunk, upper arms
    };
    GameObject* nearestLivingEnemy(Vec2 from);
    static Parts partsOf(GameObject* fighter);
    Vec2 closeIn(Vec2 from, Vec2 to);
    Vec2 detour(Vec2 from, Vec2 to);
    Vec2 flankPoint(GameObject* enemy, Vec2 centre);
    std::vector<GameObject*> otherEnemies(Vec2 from, float within);
    Vec2 aim();
    // aim()'s stages: the points it weighs a stick against, and the weighing.
    struct AimPlan;
    void gatherEnemyPoints(AimPlan& plan);
    void gatherOwnPoints(AimPlan& plan);
    float aimCost(const AimPlan& plan, Vec2 stick) const;
    Vec2 offSpikes(Vec2 stick);
    // Where a part can touch (at most kPoints places); returns how many.
    static constexpr int kPoints = 3;
    static int pointsOf(SwapColorOnHit* s, Vec2 (&out)[kPoints]);
    // A spike strip's box as this frame finds it (they lie unrotated).
    struct SpikeBox {
        Vec2 centre, half;
    };
    void measureSpikes();
    static float distanceToBox(Vec2 p, const SpikeBox& box);
    bool stalled(HealthScript* enemy);
    void publish(Vec2 v);
    void setMode(const char* m);

    Ref<HealthScript> health_;
    Ref<MovementScript> movement_;
    Parts own_;
    Ref<GameObject> target_;
    Parts enemy_;
    std::vector<Ref<GameObject>> enemies_;  // looked up again every few tenths of a second
    // Their health scripts, as found while no object's components changed.
    std::vector<HealthScript*> enemyHealth_;
    std::uint64_t enemyHealthVersion_ = ~std::uint64_t{0};
    HealthScript* healthOf(size_t enemy);
    HealthScript* nearestHealth_ = nullptr;  // of the enemy nearestLivingEnemy found last
    std::vector<Ref<GameObject>> spikes_;
    std::vector<SpikeBox> spikeBoxes_;  // the living ones of spikes_, measured once a frame
    std::vector<Vec2> ownPoints_;       // scratch of offSpikes
    double nextLookup_ = 0;
    Vec2 axes_;
    float weave_ = 0;
    double nextWeave_ = 0;
    double nextThink_ = 0;
    Vec2 choice_;
    // The stuck-fight watch: damage on both sides when it last changed.
    int seenDame_ = -1, seenEnemyDame_ = -1;
    double lastProgress_ = 0, lastBlow_ = 0;
    float pinned_ = 0;      // share of the last seconds spent knocked back
    float breakLeft_ = 0;   // seconds of steering left in the break
    double breakUntil_ = -1;
    double startedAt_ = 0;
    Vec2 breakDir_;
    const char* mode_ = "idle";
};

}  // namespace brunthe
