// What keeping a run's inputs costs a frame. A Sandbox fight under autoplay,
// headless, played as a window plays it: every frame its own time step (a
// little jitter around 1/60 s) and a pointer that moves every frame (a finger
// on the joystick), plus a scripted steer every 0.2 s. The same fight runs with
// the tape recording and without, in alternating order, and the frame costs are
// set against each other; then the tape's own work for such a frame alone.
//
//   recording_bench [--seconds S] [benchmark flags]     (60 s fights)
//
// Closing lines: "frame with recording: A us", "frame without recording: B us",
// "recording on/off frame cost: R", "recording alone per frame: N ns",
// "tape per minute of window play: K kB".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BadLogic.h"
#include "BenchMain.h"
#include "Boot.h"
#include "Engine.h"
#include "Files.h"
#include "FreshRun.h"
#include "Input.h"
#include "InputTape.h"
#include "Phone.h"
#include "RunConfig.h"
#include "ScriptedInput.h"
#include "SimulatedPhone.h"
#include "Store.h"
#include "Systems.h"
#include "Time.h"
#include "ZkManager.h"

using namespace brunthe;
using Clock = std::chrono::steady_clock;

namespace {

double gSeconds = 60;

// A window's frame times: 1/60 s give or take a little, the same every run.
double frameStep(long f) { return 1.0 / 60.0 + 0.0004 * std::sin(static_cast<double>(f) * 0.7); }

std::string steering(double seconds) {
    std::string s = "[";
    for (int i = 0; i * 0.2 < seconds; ++i) {
        double a = i * 0.9;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s{\"t\": %.2f, \"axes\": {\"Horizontal\": %.3f, \"Vertical\": %.3f}}",
                      i ? ", " : "", i * 0.2, std::cos(a), std::sin(a));
        s += buf;
    }
    return s + "]";
}

struct Fight {
    double wall = 0;
    long frames = 0;
    std::size_t tapeBytes = 0;
};

Fight runFight(double seconds, bool record) {
    bench::FreshRun fresh("recording_bench", 1);
    Fight fight;
    {
        Engine engine;
        Systems systems(engine, true);
        ScriptedInput script;
        std::string error;
        if (!script.loadText(steering(seconds), error)) {
            std::fprintf(stderr, "recording_bench: %s\n", error.c_str());
            std::exit(1);
        }
        engine.addSystem(&script);
        Zk::resetServicesForNewRun();
        Zk::SimulatedPhone phone(false);
        Phone::setTransport(&phone);
        engine.addSystem(&phone);
        InputTape tape;
        if (record) InputTape::setActive(&tape);
        bootScene("Sandbox");
        if (!engine.loadSceneNow("Sandbox")) {
            std::fprintf(stderr, "recording_bench: the Sandbox scene does not load\n");
            std::exit(1);
        }
        const long frames = static_cast<long>(seconds * 60 + 0.5);
        const Vec2 screen = Input::screenSize();
        for (long f = 0; f < frames; ++f) {
            double dt = frameStep(f);
            // The finger the devices would report this frame (both ways: the
            // game gets it; only the recording run notes it).
            TapeInput finger = TapeInput::of(TapeInput::Kind::Pointer, true, 0,
                                             screen.x * (0.2f + 0.05f * std::sin(f * 0.05f)),
                                             screen.y * (0.6f + 0.05f * std::cos(f * 0.05f)));
            auto t0 = Clock::now();
            if (record) {
                tape.beginFrame(dt);
                tape.note(finger);
            }
            Input::setPointer(finger.held, {finger.x, finger.y});
            engine.frame(dt);
            fight.wall += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        fight.frames = frames;
        fight.tapeBytes = tape.bytes();
        InputTape::setActive(nullptr);
        engine.removeSystem(&phone);
        engine.removeSystem(&script);
    }
    return fight;
}

std::vector<double> gOn, gOff;  // wall seconds per frame, one per fight
std::size_t gBytesPerMinute = 0;
double gTapeNs = 0;

void BM_FrameWithAndWithoutRecording(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        // Alternating order, so a machine that slows down mid-run weighs on both.
        bool onFirst = round++ % 2 == 0;
        Fight a = runFight(gSeconds, onFirst);
        Fight b = runFight(gSeconds, !onFirst);
        const Fight& on = onFirst ? a : b;
        const Fight& off = onFirst ? b : a;
        gOn.push_back(on.wall / on.frames);
        gOff.push_back(off.wall / off.frames);
        gBytesPerMinute = static_cast<std::size_t>(on.tapeBytes / (gSeconds / 60.0));
        state.SetIterationTime(on.wall + off.wall);
    }
    state.counters["on/off"] = gOn.back() / std::max(gOff.back(), 1e-12);
}

// The tape's own work for one window frame: a new step and one pointer input.
void BM_TapeFrame(benchmark::State& state) {
    InputTape tape;
    long f = 0;
    for (auto _ : state) {
        tape.beginFrame(frameStep(f));
        tape.note(TapeInput::of(TapeInput::Kind::Pointer, true, 0, static_cast<float>(f % 1280), 300));
        ++f;
        // An hour's match at most, as the runner keeps.
        if (tape.frameCount() >= 216000) {
            state.PauseTiming();
            tape.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

using bench::median;

class TapeReporter : public benchmark::ConsoleReporter {
public:
    TapeReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.benchmark_name().rfind("tape_frame", 0) == 0 && r.run_type == Run::RT_Iteration && r.iterations > 0)
                gTapeNs = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int done = bench::BenchStart("recording_bench", {"--benchmark_repetitions=5"}).seconds(gSeconds).start(argc, argv);
    if (done >= 0) return done;
    benchmark::RegisterBenchmark("frame_with_and_without_recording", BM_FrameWithAndWithoutRecording)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tape_frame", BM_TapeFrame)->Unit(benchmark::kNanosecond);
    TapeReporter reporter;
    bench::runBenchmarks(&reporter);

    if (!gOn.empty()) {
        double on = median(gOn), off = median(gOff);
        std::printf("fights: %zu pairs of %.0f s\n", gOn.size(), gSeconds);
        std::printf("frame with recording: %.1f us\n", on * 1e6);
        std::printf("frame without recording: %.1f us\n", off * 1e6);
        bench::printRatio("recording on/off frame cost", on, off, 3);
    }
    if (gTapeNs > 0) std::printf("recording alone per frame: %.0f ns\n", gTapeNs);
    std::printf("tape per minute of window play: %.0f kB\n", gBytesPerMinute / 1024.0);
    return 0;
}
