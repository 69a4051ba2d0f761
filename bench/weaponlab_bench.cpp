// The WeaponLab on the clock: a fight with every kind of weapon lying about,
// under autoplay, headless, with the time of every frame set against the time
// spent inside Box2D's world step in the same run.
//
//   weaponlab_bench [--seconds S] [--seed N] [benchmark flags]   the benchmark (a 60 s fight, seed 1)
//   weaponlab_bench --quality SEEDS SECONDS                      what the weapons did over seeds 1..SEEDS
//
// Every standard --benchmark_* flag works. Closing lines: "weaponlab x real
// time: R" (simulated seconds per wall second) and "weaponlab frame/raw
// physics: Q", measured as the Sandbox bench measures its fight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BadLogic.h"
#include "BenchMain.h"
#include "Boot.h"
#include "Engine.h"
#include "Events.h"
#include "Files.h"
#include "FreshRun.h"
#include "Firearms.h"
#include "Input.h"
#include "Phone.h"
#include "Physics.h"
#include "PhysicsWorld.h"
#include "RunConfig.h"
#include "SimulatedPhone.h"
#include "StickWeaponScript.h"
#include "Store.h"
#include "Systems.h"
#include "Time.h"
#include "ZkManager.h"

using namespace brunthe;
using Clock = std::chrono::steady_clock;

namespace {

// Inner faces of the WeaponLab's outer walls, floor and ceiling. A weapon
// pressed into a face goes a little way in and is pushed back; one more than
// kEscape in counts as out (strict: the walls are 6 thick).
constexpr float kArenaX = 13.0f, kArenaY = 8.0f, kEscape = 1.0f;

struct Quality {
    int pickups = 0;
    std::map<std::string, int> drops;        // by cause
    std::map<std::string, int> weaponHits;   // damage events by weapon kind
    int shots = 0, shotsWithoutBullet = 0;
    int escaped = 0;                         // weapon or flying bullet outside the arena (frames)
    float deepest = 0;                       // furthest any of them went past an inner face
    float strongestPull = 0;                 // largest reaction force of a weld seen after a frame
    std::string firstEscape;
    bool nonFinite = false;
};

struct Run {
    double simulated = 0, wall = 0, physicsWall = 0;
    double solve = 0, solveTOI = 0;  // parts of the physics step
    Quality q;
};

bool isWeaponKind(const std::string& k) {
    static const char* const kinds[] = {"STICK", "BATON", "DAGGER", "NUNCHAKU", "AXE", "刀砍", "PISTOL", "MAC10", "BULLET"};
    for (auto* w : kinds)
        if (k == w) return true;
    return false;
}

// How far past the arena's inner faces a point is (0 inside).
float beyond(Vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 1e9f;
    return std::max({0.0f, std::fabs(p.x) - kArenaX, std::fabs(p.y) - kArenaY});
}

Run runLab(unsigned seed, double seconds, bool observe) {
    bench::FreshRun fresh("weaponlab_bench", seed);
    Run run;
    Quality& q = run.q;
    {
        // The boot of the scene as the headless runner does it, phone side included.
        Engine engine;
        Systems systems(engine, true);
        Zk::resetServicesForNewRun();
        Zk::SimulatedPhone phone(false);
        Phone::setTransport(&phone);
        engine.addSystem(&phone);
        bootScene("WeaponLab");
        if (!engine.loadSceneNow("WeaponLab")) {
            std::fprintf(stderr, "weaponlab_bench: the WeaponLab scene does not load\n");
            std::exit(1);
        }
        if (observe)
            Events::setListener([&q](const nlohmann::json& e) {
                const std::string ev = e.value("ev", "");
                if (ev == "pickup") ++q.pickups;
                if (ev == "drop") ++q.drops[e.value("cause", "")];
                if (ev == "shot") {
                    ++q.shots;
                    if (!e.value("bullet", false)) ++q.shotsWithoutBullet;
                }
                if (ev == "damage") {
                    std::string k = e.value("kind", "");
                    if (isWeaponKind(k)) ++q.weaponHits[k];
                }
            });
        PhysicsSystem* physics = PhysicsSystem::current();
        const double dt = 1.0 / 60.0;
        const long frames = static_cast<long>(seconds / dt + 0.5);
        for (long f = 0; f < frames; ++f) {
            std::uint64_t steps = physics->stepCount();
            auto t0 = Clock::now();
            engine.frame(dt);
            auto t1 = Clock::now();
            run.wall += std::chrono::duration<double>(t1 - t0).count();
            if (std::uint64_t taken = physics->stepCount() - steps) {
                const b2Profile& p = physics->world().world.GetProfile();
                run.physicsWall += taken * p.step / 1000.0;
                run.solve += taken * p.solve / 1000.0;
                run.solveTOI += taken * p.solveTOI / 1000.0;
            }
            if (!observe) continue;
            auto check = [&q](GameObject* o) {
                Vec2 p = o->position();
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) q.nonFinite = true;
                float b = beyond(p);
                q.deepest = std::max(q.deepest, b);
                if (b > kEscape) {
                    if (!q.escaped)
                        q.firstEscape = o->name + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") t=" +
                                        std::to_string(Time::unscaledTime());
                    ++q.escaped;
                }
            };
            for (auto* w : engine.findObjectsOfType<StickWeaponScript>()) {
                check(w->gameObject());
                if (w->used && w->fixedJoint2D)
                    q.strongestPull = std::max(q.strongestPull, w->fixedJoint2D->reactionForce().length());
            }
            for (auto* b : engine.findObjectsOfType<BulletPistol>())
                if (b->shooted) check(b->gameObject());
            for (auto* rb : engine.findObjectsOfType<Rigidbody2D>()) {
                Vec2 p = rb->position(), v = rb->velocity();
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(v.x) || !std::isfinite(v.y))
                    q.nonFinite = true;
            }
        }
        run.simulated = Time::unscaledTime();
        Events::setListener({});
        engine.removeSystem(&phone);
    }
    return run;
}

int quality(int seeds, double seconds) {
    int withPickup = 0, knocked = 0, escaped = 0, nan = 0;
    float deepest = 0;
    std::map<std::string, int> hits;
    std::printf("seed  pickups  drops joint/death/release  shots (empty)  max pull  weapon hits\n");
    for (int s = 1; s <= seeds; ++s) {
        Quality q = runLab(static_cast<unsigned>(s), seconds, true).q;
        withPickup += q.pickups > 0;
        knocked += q.drops["joint"];
        escaped += q.escaped > 0;
        nan += q.nonFinite;
        deepest = std::max(deepest, q.deepest);
        std::string h;
        for (auto& [k, n] : q.weaponHits) {
            h += k + " " + std::to_string(n) + "  ";
            hits[k] += n;
        }
        std::printf("%4d  %7d  %5d/%d/%d  %11d (%d)  %5.0f  %s%s%s\n", s, q.pickups, q.drops["joint"], q.drops["death"],
                    q.drops["release"], q.shots, q.shotsWithoutBullet, q.strongestPull, h.c_str(), q.nonFinite ? "  NaN!" : "",
                    q.escaped ? ("  out: " + q.firstEscape).c_str() : "");
    }
    std::printf("seeds with a weapon taken up: %d of %d\n", withPickup, seeds);
    std::printf("weapons knocked out of a hand (joint broken): %d\n", knocked);
    std::string h;
    for (auto& [k, n] : hits) h += k + " " + std::to_string(n) + "  ";
    std::printf("weapon hits in damage events: %s\n", h.c_str());
    std::printf("seeds with a weapon or bullet outside the arena: %d (deepest into a wall or floor: %.2f); seeds with NaN: %d\n",
                escaped, deepest, nan);
    return 0;
}

std::vector<Run> gRuns;
double gSeconds = 60;
unsigned gSeed = 1;

void BM_WeaponLab(benchmark::State& state) {
    double simulated = 0, wall = 0, physicsWall = 0;
    for (auto _ : state) {
        Run r = runLab(gSeed, gSeconds, false);
        state.SetIterationTime(r.wall);
        simulated += r.simulated;
        wall += r.wall;
        physicsWall += r.physicsWall;
        gRuns.push_back(r);
    }
    state.counters["x_real_time"] = simulated / std::max(wall, 1e-9);
    state.counters["frame/physics"] = wall / std::max(physicsWall, 1e-9);
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchStart start("weaponlab_bench",
                            {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"});
    start.seconds(gSeconds).seed(gSeed).mode("--quality", {"SEEDS", "SECONDS"}, [](char** v) {
        return quality(std::atoi(v[0]), std::atof(v[1]));
    });
    if (int done = start.start(argc, argv); done >= 0) return done;

    // One fight is one iteration; the library repeats it as its flags say.
    benchmark::RegisterBenchmark("weaponlab_fight", BM_WeaponLab)->UseManualTime()->Unit(benchmark::kMillisecond);
    bench::runBenchmarks();
    if (gRuns.empty()) return 0;

    // The median fight by wall time stands for the figures (a busy machine slows single runs).
    std::sort(gRuns.begin(), gRuns.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    const Run& r = gRuns[(gRuns.size() - 1) / 2];
    std::printf("weaponlab fight: %.0f s simulated in %.3f s wall (median of %zu), %.3f s inside the physics world step\n",
                r.simulated, r.wall, gRuns.size(), r.physicsWall);
    std::printf("world step: solve %.3f s, continuous %.3f s\n", r.solve, r.solveTOI);
    bench::printRatio("weaponlab x real time", r.simulated, r.wall, 0);
    bench::printRatio("weaponlab frame/raw physics", r.wall, r.physicsWall, 2);
    return 0;
}
