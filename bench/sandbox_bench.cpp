// The whole game on the clock: a Sandbox fight under autoplay, headless, with
// the time of every frame set against the time spent inside Box2D's world
// step in the same run.
//
//   sandbox_bench [--seconds S] [--seed N]      the benchmark (default 60 s, seed 1)
//   sandbox_bench --quality SEEDS SECONDS       fight quality over seeds 1..SEEDS
//
// Prints "sandbox x real time: R" (simulated seconds per wall second), "game
// frame/raw physics: Q" and the peak resident memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <filesystem>

#include "BadLogic.h"
#include "Boot.h"
#include "Phone.h"
#include "SimulatedPhone.h"
#include "ZkManager.h"
#include "Engine.h"
#include "FightObserver.h"
#include "Files.h"
#include "Input.h"
#include "Log.h"
#include "Physics.h"
#include "PhysicsWorld.h"
#include "RunConfig.h"
#include "Store.h"
#include "Systems.h"
#include "Time.h"

using namespace brunthe;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    double simulated = 0;    // seconds of real time inside the game
    double wall = 0;         // wall seconds of all frames
    double physicsWall = 0;  // wall seconds inside b2World::Step
    double collide = 0, solve = 0, solveTOI = 0, broadphase = 0;  // parts of it
    double contacts = 0, touching = 0, bodies = 0;  // summed over steps
    long steps = 0;
    test::FightReport report;
};

Run runFight(unsigned seed, double seconds, bool observe) {
    Time::reset();
    Input::reset();
    Random::seed(seed);
    BadLogic::resetDefaults();
    RunConfig::set("autoplay");
    RunConfig::headless = true;
    // A fresh data folder, first-run defaults and the boot of the scene, as the
    // headless runner does for `--autoplay --scene Sandbox --data-dir NEW`.
    char folder[] = "/tmp/sandbox_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "sandbox_bench: no temporary folder\n");
        std::exit(1);
    }
    Files::setDataFolder(folder);
    Store::open(folder);
    Run run;
    Engine engine;
    Systems systems(engine, true);
    Zk::resetServicesForNewRun();
    Zk::SimulatedPhone phone(false);
    Phone::setTransport(&phone);
    engine.addSystem(&phone);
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
        std::uint64_t steps = physics->stepCount();
        auto t0 = Clock::now();
        engine.frame(dt);
        auto t1 = Clock::now();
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
            for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) run.touching += taken * c->IsTouching();
        }
        if (watch) watch->afterFrame();
    }
    engine.removeSystem(&phone);
    run.simulated = Time::unscaledTime();
    if (watch) run.report = watch->report;
    watch.reset();
    Store::close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return run;
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // kB on Linux
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int quality(int seeds, double seconds) {
    std::vector<double> playerBlows, enemyBlows, deaths, firstDeath;
    int bad = 0, checked = 0, cut = 0, wins = 0, losses = 0;
    std::printf("seed  enemy-dame  player-dame  enemy-deaths  first-death  result  fall-apart ok/cut/bad\n");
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
        std::printf("%4d  %10d  %11d  %12d  %11s  %6s  %d/%d/%d%s\n", s, q.enemyDame, q.playerDame, q.enemyDeaths,
                    first, q.result.empty() ? "-" : q.result.c_str(), q.fallApartChecked, q.fallApartCut, q.fallApartBad,
                    q.nonFinite ? "  NaN!" : "");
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
    std::printf("dead enemies: %d fell apart and were cleared 4 s later, %d were still falling when the Sandbox "
                "restarted, %d went wrong\n", checked, cut, bad);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Log::setSink({});
    if (!std::getenv("BRUNTHE_CONTENT")) Files::setContentFolder(BRUNTHE_SOURCE_CONTENT);
    double seconds = 60;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (a == "--quality" && i + 2 < argc) {
            int seeds = std::atoi(argv[i + 1]);
            return quality(seeds, std::atof(argv[i + 2]));
        } else {
            std::fprintf(stderr, "usage: sandbox_bench [--seconds S] [--seed N] | --quality SEEDS SECONDS\n");
            return 2;
        }
    }
    // The same fight several times; the median run stands for the figure (a busy
    // machine slows single runs).
    const int repeats = 5;
    std::vector<Run> runs;
    for (int i = 0; i < repeats; ++i) runs.push_back(runFight(seed, seconds, false));
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    const Run& r = runs[repeats / 2];
    std::printf("sandbox fight: %.0f s simulated in %.3f s wall (median of %d), %.3f s inside the physics world step\n",
                r.simulated, r.wall, repeats, r.physicsWall);
    std::printf("world step: collide %.3f s, solve %.3f s, continuous %.3f s, broad phase %.3f s\n", r.collide,
                r.solve, r.solveTOI, r.broadphase);
    if (r.steps)
        std::printf("per step: %.0f bodies, %.0f contacts, %.0f of them touching\n", r.bodies / r.steps,
                    r.contacts / r.steps, r.touching / r.steps);
    std::printf("peak memory: %.1f MB\n", peakMegabytes());
    std::printf("sandbox x real time: %.0f\n", r.simulated / r.wall);
    std::printf("game frame/raw physics: %.2f\n", r.wall / std::max(r.physicsWall, 1e-9));
    return 0;
}
