// The endless match on the clock: the "EndlessMode" scene under autoplay,
// headless, with 4, 8, 16 and 32 living enemies (the spawner brings them out of
// its pool one at a time, every death is replaced as in the game, the player
// cannot fall), the time of every frame set against the time spent inside
// Box2D's world step in the same frames; then a 10-minute endless run in a
// process of its own for its peak memory; last, a crowd of 32 in the widened
// Sandbox arena (sandbox_bench's), for the contacts per step of the same number
// of fighters standing apart.
//
//   endless_bench [--seconds S] [--seed N] [benchmark flags]
//       S seconds of real time measured per run once the crowd is out (default 30)
//   endless_bench --memory-run MINUTES      only the long run, its peak memory and kills
//
// Closing lines: per N "endless N x real time: R" (simulated seconds per wall
// second) and "endless N frame/raw physics: Q", then the growth exponents in N
// of the frame cost and of the raw physics cost (CPU and world-step seconds per
// simulated second), "endless 10-minute run peak memory: M MB", and
// "endless/crowd 32 contacts per step: R" (the endless match's 32 against the
// widened Sandbox's, the kinds of contact of each on the lines before).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
#include "ContactTally.h"
#include "EndlessModeManager.h"
#include "Engine.h"
#include "Files.h"
#include "FreshRun.h"
#include "HealthScript.h"
#include "Input.h"
#include "Phone.h"
#include "Physics.h"
#include "PhysicsWorld.h"
#include "RunConfig.h"
#include "SandboxCrowd.h"
#include "SimulatedPhone.h"
#include "Store.h"
#include "Systems.h"
#include "Time.h"
#include "ZkManager.h"

using namespace brunthe;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr double kOpening = 5.0;     // the automatic opening and its countdown, frozen
constexpr double kSpawnGap = 0.4;    // between two fighters sent to fill the crowd
constexpr double kSettle = 2.0;      // after the crowd is out, before the clock runs
constexpr int kSpare = 160;          // pool fighters beyond the crowd, for the replacements

struct Run {
    double simulated = 0;    // measured seconds of real time inside the game
    double wall = 0, cpu = 0;
    double physicsWall = 0;  // wall seconds inside b2World::Step
    double livingSum = 0;    // living enemies summed over measured frames
    long frames = 0;
    double contacts = 0, bodies = 0;
    long steps = 0;
    bench::ContactTally tally;
    int kills = 0;           // the endless counter at the end
    bool filled = false;     // the crowd reached its size
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

int livingEnemies(Engine& engine) {
    int n = 0;
    for (GameObject* e : engine.findAllWithTag("Enemy"))
        if (auto* h = e->getComponent<HealthScript>(); h && !h->deathed) ++n;
    return n;
}

// One endless match of `seconds` measured seconds with `crowd` living enemies
// (0: the scene as it is, one at a time, for `seconds` in all).
Run runEndless(unsigned seed, double seconds, int crowd) {
    bench::FreshRun fresh("endless_bench", seed);
    Run run;
    {
        Engine engine;
        Systems systems(engine, true);
        Zk::resetServicesForNewRun();
        Zk::SimulatedPhone phone(false);
        Phone::setTransport(&phone);
        engine.addSystem(&phone);
        engine.sceneLoaded.push_back([&engine, crowd](const std::string& name) {
            if (name != "EndlessMode") return;
            // The player stands to the end, so the crowd fights for the whole run.
            if (GameObject* p = engine.findWithTag("Player"))
                if (auto* h = p->getComponent<HealthScript>()) h->health = 1000000;
            if (crowd > 0)
                if (auto* s = engine.findObjectOfType<EndlessModeManager>()) s->maxEnemy = crowd + kSpare;
        });
        bootScene("EndlessMode");
        if (!engine.loadSceneNow("EndlessMode")) {
            std::fprintf(stderr, "endless_bench: the EndlessMode scene does not load\n");
            std::exit(1);
        }
        PhysicsSystem* physics = PhysicsSystem::current();
        double measureFrom = crowd > 0 ? -1 : 0;  // set once the crowd is out
        double nextSpawn = kOpening;
        const double deadline = kOpening + crowd * kSpawnGap * 3 + 10;
        for (long f = 0;; ++f) {
            const double now = Time::unscaledTime();
            if (measureFrom >= 0 && now >= measureFrom + seconds) break;
            if (crowd > 0 && measureFrom < 0) {
                int living = livingEnemies(engine);
                if (living >= crowd || now >= deadline) {
                    run.filled = living >= crowd;
                    measureFrom = now + kSettle;
                } else if (now >= nextSpawn) {
                    EndlessModeManager* s = EndlessModeManager::Instance_.get();
                    GameObject* p = engine.findWithTag("Player");
                    if (s && p) s->_GetEnemy(p->position());
                    nextSpawn = now + kSpawnGap;
                }
            }
            const bool measured = measureFrom >= 0 && now >= measureFrom;
            std::uint64_t steps = physics->stepCount();
            double c0 = cpuSeconds();
            auto t0 = Clock::now();
            engine.frame(kDt);
            auto t1 = Clock::now();
            if (!measured) continue;
            run.cpu += cpuSeconds() - c0;
            run.wall += std::chrono::duration<double>(t1 - t0).count();
            run.simulated += kDt;
            run.frames += 1;
            run.livingSum += livingEnemies(engine);
            std::uint64_t taken = physics->stepCount() - steps;
            if (taken) {
                b2World& world = physics->world().world;
                run.physicsWall += taken * world.GetProfile().step / 1000.0;
                run.steps += static_cast<long>(taken);
                run.contacts += taken * world.GetContactCount();
                run.bodies += taken * world.GetBodyCount();
                run.tally.count(world, static_cast<long>(taken));
            }
        }
        if (auto* s = EndlessModeManager::Instance_.get()) run.kills = s->count;
        engine.removeSystem(&phone);
    }
    return run;
}

// The contacts of `crowd` enemies standing apart: the Sandbox's arena widened
// with the crowd in a row (as sandbox_bench's crowds), the same seconds after
// the same settling.
bench::ContactTally crowdContacts(unsigned seed, double seconds, int crowd) {
    bench::FreshRun fresh("endless_bench", seed);
    bench::ContactTally tally;
    Engine engine;
    Systems systems(engine, true);
    Zk::resetServicesForNewRun();
    Zk::SimulatedPhone phone(false);
    Phone::setTransport(&phone);
    engine.addSystem(&phone);
    engine.sceneLoaded.push_back([&engine, crowd](const std::string& name) {
        if (name == "Sandbox") bench::addCrowd(engine, crowd);
    });
    bootScene("Sandbox");
    if (!engine.loadSceneNow("Sandbox")) {
        std::fprintf(stderr, "endless_bench: the Sandbox scene does not load\n");
        std::exit(1);
    }
    PhysicsSystem* physics = PhysicsSystem::current();
    const double from = kOpening + kSettle;
    while (Time::unscaledTime() < from + seconds) {
        const bool measured = Time::unscaledTime() >= from;
        std::uint64_t steps = physics->stepCount();
        engine.frame(kDt);
        if (std::uint64_t taken = physics->stepCount() - steps; taken && measured)
            tally.count(physics->world().world, static_cast<long>(taken));
    }
    engine.removeSystem(&phone);
    return tally;
}

std::map<int, std::vector<Run>> gRuns;
double gSeconds = 30;
unsigned gSeed = 1;

void BM_Endless(benchmark::State& state) {
    const int crowd = static_cast<int>(state.range(0));
    double simulated = 0, wall = 0, physicsWall = 0;
    for (auto _ : state) {
        Run r = runEndless(gSeed, gSeconds, crowd);
        state.SetIterationTime(r.wall);
        simulated += r.simulated;
        wall += r.wall;
        physicsWall += r.physicsWall;
        gRuns[crowd].push_back(r);
    }
    state.counters["x_real_time"] = simulated / std::max(wall, 1e-9);
    state.counters["frame/physics"] = wall / std::max(physicsWall, 1e-9);
}

const Run& medianRun(std::vector<Run>& runs) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    return runs[(runs.size() - 1) / 2];
}

double slope(const std::vector<double>& x, const std::vector<double>& y) {
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
    mx /= x.size();
    my /= x.size();
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

void printCrowds() {
    std::vector<double> logN, logFrame, logPhysics;
    for (auto& [n, runs] : gRuns) {
        if (runs.empty()) continue;
        const Run& r = medianRun(runs);
        std::vector<double> cpu, phys;
        for (auto& x : runs) {
            cpu.push_back(x.cpu / x.simulated);
            phys.push_back(x.physicsWall / x.simulated);
        }
        std::printf("endless %d: %.0f s measured in %.3f s wall, %.3f s CPU, %.3f s inside the physics world step; "
                    "%.1f living enemies, %.0f bodies and %.0f contacts per step%s\n",
                    n, r.simulated, r.wall, r.cpu, r.physicsWall, r.frames ? r.livingSum / r.frames : 0.0,
                    r.steps ? r.bodies / r.steps : 0.0, r.steps ? r.contacts / r.steps : 0.0,
                    r.filled ? "" : " (the crowd never reached its size)");
        r.tally.print("endless " + std::to_string(n));
        bench::printRatio("endless " + std::to_string(n) + " x real time", r.simulated, r.wall, 0);
        bench::printRatio("endless " + std::to_string(n) + " frame/raw physics", r.wall, r.physicsWall, 2);
        logN.push_back(std::log(n));
        logFrame.push_back(std::log(bench::median(cpu)));
        logPhysics.push_back(std::log(bench::median(phys)));
    }
    if (logN.size() >= 2) {
        std::printf("endless frame cost growth exponent: %.2f\n", slope(logN, logFrame));
        std::printf("endless raw physics growth exponent: %.2f\n", slope(logN, logPhysics));
    }
}

// Ten minutes of the endless scene as it is (one enemy at a time, the player
// standing to the end); the long run of the closing lines runs in a child
// process, so the crowds above do not count in its peak memory.
void memoryRun(double minutes, bool ownMemory) {
    Run r = runEndless(gSeed, minutes * 60, 0);
    std::printf("endless %.0f-minute run: %d kills\n", minutes, r.kills);
    if (ownMemory) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        std::printf("endless %.0f-minute run peak memory: %.1f MB\n", minutes, u.ru_maxrss / 1024.0);
    }
}

void printLongRun() {
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0) {
        std::printf("endless 10-minute run: no child process\n");
        return;
    }
    if (child == 0) {
        memoryRun(10, false);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    std::printf("endless 10-minute run peak memory: %.1f MB\n", u.ru_maxrss / 1024.0);
}

void printContactsAgainstCrowd(int n) {
    auto it = gRuns.find(n);
    if (it == gRuns.end() || it->second.empty()) return;
    const Run& r = medianRun(it->second);
    bench::ContactTally crowd = crowdContacts(gSeed, gSeconds, n);
    crowd.print("crowd " + std::to_string(n));
    bench::printRatio("endless/crowd " + std::to_string(n) + " contacts per step", r.tally.perStep(), crowd.perStep(),
                      2);
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchStart start("endless_bench", {"--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"});
    start.seconds(gSeconds).seed(gSeed).mode("--memory-run", {"MINUTES"}, [](char** v) {
        double minutes = std::atof(v[0]);
        if (!(minutes > 0)) return -1;
        memoryRun(minutes, true);
        return 0;
    });
    if (int done = start.start(argc, argv); done >= 0) return done;

    auto* b = benchmark::RegisterBenchmark("endless", BM_Endless)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (int c : {4, 8, 16, 32}) b->Arg(c);
    bench::runBenchmarks();

    printCrowds();
    printLongRun();
    printContactsAgainstCrowd(32);
    return 0;
}
