// Two minutes of game time at 60 frames per second with the player steered at
// random, knocked back, pushed by its own side and floated now and then: the
// ragdolls never produce a NaN, never come apart, and stay inside the arena.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "LocomotionWorld.h"

namespace brunthe::test {
namespace {

// Inner faces of the arena's walls, floor and ceiling.
constexpr float kArenaX = 13.0f, kArenaY = 8.0f;
// Bodies are discrete: a fast part sinks into a wall for the step it hits it,
// at most by what it travels in a step (Box2D caps that at 2 units), and is
// pushed back out within a few steps; the arena's walls are 6 thick, so no part
// passes through one.
constexpr float kDeepestSink = 2.5f;
// How far a body may stay sunk into a wall, and for how many frames at most beyond that.
constexpr float kPenetration = 0.35f;
constexpr int kSunkFrames = 6;
// A limb caught between the main body and a wall may open its joint for a
// moment; it closes again once the fighter is left alone.
constexpr float kMomentaryGap = 1.0f, kRestGap = 0.1f;
// Rest pose: the feet are 4.9 from the main body; a limb at full stretch of its
// joints stays within the figure's own height.
constexpr float kMaxPartDistance = 6.5f;

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

struct Weld {
    Ref<FixedJoint2D> joint;
    Vec2 localOnConnected;  // where the part's origin sits in the connected body's frame
};

struct Figures {
    float partDistance = 0, outside = 0, stretch = 0;
    int nanFrames = 0, scenes = 1, sunkFrames = 0;
};

// Fighters whose locomotion runs (a fallen fighter goes limp and falls apart on purpose).
std::vector<MovementScript*> liveFighters(Engine& engine) {
    std::vector<MovementScript*> out;
    for (auto* f : engine.findObjectsOfType<MovementScript>())
        if (f->enabled() && f->rigi2d) out.push_back(f);
    return out;
}

std::vector<Weld> restWelds(Engine& engine) {
    std::vector<Weld> welds;
    for (auto* f : liveFighters(engine))
        for (auto* j : f->gameObject()->getComponentsInChildren<FixedJoint2D>())
            if (auto* cb = j->connectedBody())
                welds.push_back({j, cb->gameObject()->inverseTransformPoint(j->gameObject()->position())});
    return welds;
}

void soak(const std::string& scene) {
    LocomotionWorld a(scene);
    ASSERT_TRUE(a.loaded && a.m);
    Engine& engine = *a.w.engine;
    a.frames(1);
    int sceneId = engine.sceneId();
    std::vector<Weld> welds = restWelds(engine);

    Random::seed(20261223);
    Figures worst;
    const int frames = 120 * 60;
    float nextStick = 0, nextPush = 2.0f, nextSameSide = 5.0f, nextFloat = 9.0f;
    std::map<const Rigidbody2D*, int> sunk;  // frames in a row each part has been sunk deeper than kPenetration
    for (int i = 0; i < frames; ++i) {
        float t = i / 60.0f;
        // A fight scene may start over once its fight is decided.
        if (engine.sceneId() != sceneId) {
            sceneId = engine.sceneId();
            welds = restWelds(engine);
            ++worst.scenes;
        }
        a.use(engine.find("Player"));
        if (t >= nextStick) {
            if (Random::value() < 0.15f) {
                a.steer(0, 0);
            } else {
                float ang = Random::range(-180.0f, 180.0f) * kDeg2Rad, mag = Random::range(0.3f, 1.0f);
                a.steer(std::cos(ang) * mag, std::sin(ang) * mag);
            }
            nextStick = t + Random::range(0.15f, 1.2f);
        }
        if (a.m && t >= nextPush) {
            float ang = Random::range(-180.0f, 180.0f) * kDeg2Rad;
            a.m->add_force({std::cos(ang), std::sin(ang)});
            nextPush = t + Random::range(0.1f, 4.0f);
        }
        if (a.m && t >= nextSameSide) {
            a.m->add_force_FixAI({Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f)});
            nextSameSide = t + Random::range(0.3f, 6.0f);
        }
        if (a.m && t >= nextFloat) {
            a.m->blocked = true;
            nextFloat = t + Random::range(2.0f, 12.0f);
        }
        a.frames(1);

        bool nan = false;
        for (auto* f : liveFighters(engine)) {
            Rigidbody2D* main = f->rigi2d.get();
            for (auto* b : f->gameObject()->getComponentsInChildren<Rigidbody2D>()) {
                Vec2 p = b->position(), c = b->worldCenterOfMass();
                if (!finite(p) || !finite(c) || !finite(b->velocity()) || !std::isfinite(b->rotation())) {
                    nan = true;
                    continue;
                }
                worst.partDistance = std::max(worst.partDistance, Vec2::distance(c, main->worldCenterOfMass()));
                // A part's origin is the joined end of its collider; the main body's origin is
                // only the head's rest place, held by the joints rather than by a collider.
                float depth = 0;
                for (Vec2 q : {p, c}) {
                    if (b == main && q == p) continue;
                    depth = std::max({depth, std::fabs(q.x) - kArenaX, std::fabs(q.y) - kArenaY});
                }
                worst.outside = std::max(worst.outside, depth);
                int& frames = sunk[b];
                frames = depth > kPenetration ? frames + 1 : 0;
                worst.sunkFrames = std::max(worst.sunkFrames, frames);
            }
        }
        for (auto& w : welds) {
            FixedJoint2D* j = w.joint.get();
            Rigidbody2D* cb = j ? j->connectedBody() : nullptr;
            if (!cb || !j->enabled()) continue;
            worst.stretch = std::max(
                worst.stretch, Vec2::distance(cb->gameObject()->transformPoint(w.localOnConnected), j->gameObject()->position()));
        }
        worst.nanFrames += nan;
    }
    // Left alone, every joint closes again.
    a.steer(0, 0);
    a.seconds(3.0);
    float restGap = 0;
    if (engine.sceneId() == sceneId)
        for (auto& w : welds) {
            FixedJoint2D* j = w.joint.get();
            Rigidbody2D* cb = j ? j->connectedBody() : nullptr;
            auto* owner = j ? j->gameObject()->getComponentInParent<MovementScript>() : nullptr;
            if (!cb || !j->enabled() || !owner || !owner->enabled()) continue;
            restGap = std::max(restGap, Vec2::distance(cb->gameObject()->transformPoint(w.localOnConnected),
                                                       j->gameObject()->position()));
        }
    std::printf("[ soak %s ] 120 s, %d scene run(s): farthest part %.2f from its main body, deepest outside the arena %.2f "
                "(%d frames beyond %.2f), widest joint gap %.2f, %.3f after 3 s at rest\n",
                scene.c_str(), worst.scenes, worst.partDistance, worst.outside, worst.sunkFrames, kPenetration,
                worst.stretch, restGap);
    EXPECT_EQ(worst.nanFrames, 0);
    EXPECT_LT(worst.partDistance, kMaxPartDistance);
    EXPECT_LT(worst.outside, kDeepestSink);
    EXPECT_LE(worst.sunkFrames, kSunkFrames);
    EXPECT_LT(worst.stretch, kMomentaryGap);
    EXPECT_LT(restGap, kRestGap);
}

TEST(SoakLocomotion, PlayerAloneInTheArena) { soak("Arena"); }
TEST(SoakLocomotion, PlayerAmongTheSandboxFighters) { soak("Sandbox"); }

}  // namespace
}  // namespace brunthe::test
