// The whole game on the clock: a Sandbox fight under autoplay, headless, with
// the time of every frame set against the time spent inside Box2D's world
// step in the same run; then crowds of 2 to 32 enemies in a widened arena.
//
//   sandbox_bench [--seconds S] [--seed N] [benchmark flags]   the benchmarks (60 s fights, seed 1)
//   sandbox_bench --quality SEEDS SECONDS                      fight quality over seeds 1..SEEDS
//
// Every standard --benchmark_* flag works (repetitions, filter, min time,
// output formats). Closing lines: "sandbox x real time: R" (simulated seconds
// per wall second), "game frame/raw physics: Q", the peak resident memory, and
// per crowd size N "crowd N x real time: R" and "crowd N frame/raw physics: Q",
// then the growth exponent of the frame cost (CPU seconds) in N. Before the
// Sandbox's closing lines: its game seconds and physics steps per simulated
// second, and the same fight with blows and deaths asking for no slow motion.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BadLogic.h"
#include "BenchMain.h"
#include "Boot.h"
#include "Phone.h"
#include "SimulatedPhone.h"
#include "ZkManager.h"
#include "Engine.h"
#include "FightObserver.h"
#include "FighterPorts.h"
#include "Files.h"
#include "FreshRun.h"
#include "Input.h"
#include "Physics.h"
#include "PhysicsWorld.h"
#include "RunConfig.h"
#include "SandboxCrowd.h"
#include "Store.h"
#include "Systems.h"
#include "Time.h"

using namespace brunthe;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    double simulated = 0;    // seconds of real time inside the game
    double gameTime = 0;     // seconds of game time (slowed by slow motion, stopped while frozen)
    double wall = 0;         // wall seconds of all frames
    double cpu = 0;          // CPU seconds of all frames
    double physicsWall = 0;  // wall seconds inside b2World::Step
    double collide = 0, solve = 0, solveTOI = 0, broadphase = 0;  // parts of it
    double contacts = 0, touching = 0, bodies = 0;  // summed over steps
    long steps = 0;
    test::FightReport report;
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// One fight of `seconds` of real time; `crowd` > 0 puts that many enemies in the
// widened arena; without `slowMotion` blows and deaths find no slow motion to
// ask for (the frozen opening stays).
Run runFight(unsigned seed, double seconds, bool observe, int crowd = 0, bool slowMotion = true) {
    // A fresh data folder, first-run defaults and the boot of the scene, as the
    // headless runner does for `--autoplay --scene Sandbox --data-dir NEW`.
    bench::FreshRun fresh("sandbox_bench", seed);
    Run run;
    {
        Engine engine;
        Systems systems(engine, true);
        Zk::resetServicesForNewRun();
        Zk::SimulatedPhone phone(false);
        Phone::setTransport(&phone);
        engine.addSystem(&phone);
        if (crowd > 0)
            engine.sceneLoaded.push_back([&engine, crowd](const std::string& name) {
                if (name == "Sandbox") bench::addCrowd(engine, crowd);
            });
        bootScene("Sandbox");
        if (!engine.loadSceneNow("Sandbox")) {
            std::fprintf(stderr, "sandbox_bench: the Sandbox scene does not load\n");
            std::exit(1);
        }
        std::unique_ptr<test::FightObserver> watch;
        if (observe) watch = std::make_unique<test::FightObserver>(engine);
        PhysicsSystem* physics = PhysicsSystem::current();
        const double dt = 1.0 / 60.0;
        const long frames = static_cast<long>(seconds / dt + 0.5);
        for (long f = 0; f < frames; ++f) {
            // Each load of the Sandbox provides slow motion again.
            if (!slowMotion)
                if (auto* s = engine.ports().get<SlowMotionPort>()) engine.ports().withdraw(s);
            std::uint64_t steps = physics->stepCount();
            double c0 = cpuSeconds();
            auto t0 = Clock::now();
            engine.frame(dt);
            auto t1 = Clock::now();
            run.cpu += cpuSeconds() - c0;
            run.wall += std::chrono::duration<double>(t1 - t0).count();
            // Box2D times its own step; a frame holds at most one step at 60 Hz and 50 Hz physics.
            std::uint64_t taken = physics->stepCount() - steps;
            if (taken) {
                const b2Profile& p = physics->world().world.GetProfile();
                run.physicsWall += taken * p.step / 1000.0;
                run.collide += taken * p.collide / 1000.0;
                run.solve += taken * p.solve / 1000.0;
                run.solveTOI += taken * p.solveTOI / 1000.0;
                run.broadphase += taken * p.broadphase / 1000.0;
                b2World& world = physics->world().world;
                run.steps += static_cast<long>(taken);
                run.contacts += taken * world.GetContactCount();
                run.bodies += taken * world.GetBodyCount();
                for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
                    run.touching += taken * c->IsTouching();
            }
            if (watch) watch->afterFrame();
        }
        run.simulated = Time::unscaledTime();
        run.gameTime = Time::time();
        if (watch) run.report = watch->report;
        watch.reset();
        engine.removeSystem(&phone);
    }
    return run;
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // kB on Linux
}

using bench::median;

// Every fight the benchmarks ran, by crowd size (0: the plain Sandbox), for the
// closing lines; the Sandbox's fights without slow motion apart.
std::map<int, std::vector<Run>> gRuns;
std::vector<Run> gRunsNoSlowMotion;
double gSeconds = 60;
unsigned gSeed = 1;

void fights(benchmark::State& state, int crowd, bool slowMotion, std::vector<Run>& out) {
    double simulated = 0, wall = 0, physicsWall = 0;
    for (auto _ : state) {
        Run r = runFight(gSeed, gSeconds, false, crowd, slowMotion);
        state.SetIterationTime(r.wall);
        simulated += r.simulated;
        wall += r.wall;
        physicsWall += r.physicsWall;
        out.push_back(r);
    }
    state.counters["x_real_time"] = simulated / std::max(wall, 1e-9);
    state.counters["frame/physics"] = wall / std::max(physicsWall, 1e-9);
}

void BM_Fight(benchmark::State& state) {
    const int crowd = static_cast<int>(state.range(0));
    fights(state, crowd, true, gRuns[crowd]);
}

void BM_FightNoSlowMotion(benchmark::State& state) { fights(state, 0, false, gRunsNoSlowMotion); }

// The median fight by wall time stands for the figures (a busy machine slows single runs).
const Run& medianRun(std::vector<Run>& runs) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    return runs[(runs.size() - 1) / 2];
}

double perSimulated(const Run& r, double v) { return v / std::max(r.simulated, 1e-9); }

void printSandbox(std::vector<Run>& runs, std::vector<Run>& withoutSlowMotion) {
    const Run& r = medianRun(runs);
    std::printf("sandbox fight: %.0f s simulated in %.3f s wall (median of %zu), %.3f s inside the physics world step\n",
                r.simulated, r.wall, runs.size(), r.physicsWall);
    std::printf("world step: collide %.3f s, solve %.3f s, continuous %.3f s, broad phase %.3f s\n", r.collide,
                r.solve, r.solveTOI, r.broadphase);
    if (r.steps)
        std::printf("per step: %.0f bodies, %.0f contacts, %.0f of them touching\n", r.bodies / r.steps,
                    r.contacts / r.steps, r.touching / r.steps);
    std::printf("game seconds per simulated second: %.2f (frozen openings and slow motion)\n",
                perSimulated(r, r.gameTime));
    std::printf("physics steps per simulated second: %.1f\n", perSimulated(r, static_cast<double>(r.steps)));
    if (!withoutSlowMotion.empty()) {
        const Run& p = medianRun(withoutSlowMotion);
        std::printf("without slow motion: sandbox x real time %.0f, game frame/raw physics %.2f, game seconds per "
                    "simulated second %.2f, physics steps per simulated second %.1f\n",
                    p.simulated / p.wall, p.wall / std::max(p.physicsWall, 1e-9), perSimulated(p, p.gameTime),
                    perSimulated(p, static_cast<double>(p.steps)));
    }
    bench::printRatio("sandbox x real time", r.simulated, r.wall, 0);
    bench::printRatio("game frame/raw physics", r.wall, r.physicsWall, 2);
}

void printCrowds() {
    std::vector<double> logN, logCost;
    double cost2 = 0, cost32 = 0;
    for (auto& [n, runs] : gRuns) {
        if (n == 0 || runs.empty()) continue;
        const Run& r = medianRun(runs);
        std::vector<double> cpu;
        for (auto& x : runs) cpu.push_back(x.cpu / x.simulated);
        double cost = median(cpu);  // CPU seconds per simulated second
        std::printf("crowd %d: %.0f s simulated in %.3f s wall, %.3f s CPU, %.3f s inside the physics world step "
                    "(continuous %.3f s), %.0f bodies and %.0f contacts per step\n",
                    n, r.simulated, r.wall, r.cpu, r.physicsWall, r.solveTOI, r.steps ? r.bodies / r.steps : 0.0,
                    r.steps ? r.contacts / r.steps : 0.0);
        bench::printRatio("crowd " + std::to_string(n) + " x real time", r.simulated, r.wall, 0);
        bench::printRatio("crowd " + std::to_string(n) + " frame/raw physics", r.wall, r.physicsWall, 2);
        logN.push_back(std::log(n));
        logCost.push_back(std::log(cost));
        if (n == 2) cost2 = cost;
        if (n == 32) cost32 = cost;
    }
    if (logN.size() >= 2) {
        // Least-squares slope of log cost against log N.
        double mx = 0, my = 0;
        for (size_t i = 0; i < logN.size(); ++i) mx += logN[i], my += logCost[i];
        mx /= logN.size();
        my /= logN.size();
        double sxy = 0, sxx = 0;
        for (size_t i = 0; i < logN.size(); ++i) {
            sxy += (logN[i] - mx) * (logCost[i] - my);
            sxx += (logN[i] - mx) * (logN[i] - mx);
        }
        std::printf("crowd frame cost growth exponent: %.2f\n", sxy / sxx);
    }
    if (cost2 > 0 && cost32 > 0) std::printf("crowd 32/2 frame cost (CPU): %.1f\n", cost32 / cost2);
}

int quality(int seeds, double seconds) {
    std::vector<double> playerBlows, enemyBlows, deaths, firstDeath;
    int bad = 0, checked = 0, cut = 0, wins = 0, losses = 0;
    float deepest = 0;
    std::printf("seed  enemy-dame  player-dame  enemy-deaths  first-death  result  fall-apart ok/cut/bad  outside\n");
    for (int s = 1; s <= seeds; ++s) {
        Run r = runFight(static_cast<unsigned>(s), seconds, true);
        const auto& q = r.report;
        playerBlows.push_back(q.playerDame);
        enemyBlows.push_back(q.enemyDame);
        deaths.push_back(q.enemyDeaths);
        // A fight without an enemy death counts as later than any.
        firstDeath.push_back(q.firstEnemyDeath < 0 ? 1e9 : q.firstEnemyDeath);
        bad += q.fallApartBad;
        checked += q.fallApartChecked;
        cut += q.fallApartCut;
        wins += q.result == "win";
        losses += q.result == "lose";
        char first[32];
        if (q.firstEnemyDeath < 0)
            std::snprintf(first, sizeof first, "none");
        else
            std::snprintf(first, sizeof first, "%.1f s", q.firstEnemyDeath);
        deepest = std::max(deepest, q.deepestOutside);
        std::printf("%4d  %10d  %11d  %12d  %11s  %6s  %d/%d/%d  %.2f%s\n", s, q.enemyDame, q.playerDame, q.enemyDeaths,
                    first, q.result.empty() ? "-" : q.result.c_str(), q.fallApartChecked, q.fallApartCut, q.fallApartBad,
                    q.deepestOutside, q.nonFinite ? "  NaN!" : "");
        for (auto& n : q.notes) std::printf("      %s\n", n.c_str());
    }
    std::sort(firstDeath.begin(), firstDeath.end());
    double medFirst = median(firstDeath);
    std::printf("median enemy dame: %.1f, median player dame: %.1f, median enemy deaths: %.1f\n", median(enemyBlows),
                median(playerBlows), median(deaths));
    if (medFirst >= 1e9)
        std::printf("median time to the first enemy death: none\n");
    else
        std::printf("median time to the first enemy death: %.1f s (min %.1f, max %s)\n", medFirst, firstDeath.front(),
                    firstDeath.back() >= 1e9 ? "none" : std::to_string(firstDeath.back()).c_str());
    std::printf("fights won: %d, lost: %d, undecided: %d\n", wins, losses, seeds - wins - losses);
    std::printf("deepest a body went past the arena's inner faces: %.2f\n", deepest);
    std::printf("dead enemies: %d fell apart and were cleared 4 s later, %d were still falling when the Sandbox "
                "restarted, %d went wrong\n", checked, cut, bad);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchStart start("sandbox_bench",
                            {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"});
    start.seconds(gSeconds).seed(gSeed).mode("--quality", {"SEEDS", "SECONDS"}, [](char** v) {
        return quality(std::atoi(v[0]), std::atof(v[1]));
    });
    if (int done = start.start(argc, argv); done >= 0) return done;

    // One fight is one iteration; the library repeats it as its flags say.
    benchmark::RegisterBenchmark("sandbox_fight", BM_Fight)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sandbox_fight_no_slow_motion", BM_FightNoSlowMotion)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    auto* crowd = benchmark::RegisterBenchmark("crowd", BM_Fight)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (int c : {2, 4, 8, 16, 32}) crowd->Arg(c);
    bench::runBenchmarks();

    printCrowds();
    std::printf("peak memory: %.1f MB\n", peakMegabytes());
    if (!gRuns[0].empty()) printSandbox(gRuns[0], gRunsNoSlowMotion);
    return 0;
}
