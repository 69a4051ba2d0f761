// What an online match costs the network and how much input delay it takes:
// two lockstep sessions in one room of the relay in memory, each message
// reaching the other side a set time after it left (half the round trip),
// play a minute of frames at 60 a second, each side pumping the room every
// millisecond and running its next frame when it is due and both sticks are
// there. For round trips of 0, 40 and 120 ms it prints the bytes each player
// sends a second, the input delay the sessions settle on (frames), and the
// time frames waited for the other side.
//
//   online_bench [--seconds S] [benchmark flags]     (60 s of play)
//
// Closing lines, per round trip R: "R ms: bytes/s per player", "R ms: delay
// frames", "R ms: frames held (ms per s)"; the benchmark itself times a frame's
// lockstep work (both sides, no waiting).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "BenchMain.h"
#include "Lockstep.h"
#include "MemoryRoom.h"

using namespace brunthe;

namespace {

double gSeconds = 60;

struct Room {
    memoryroom::Server server;
    double now = 0;
    std::unique_ptr<LockstepSession> one, two;

    explicit Room(double roundTripMs) {
        server.clock = &now;
        server.latency = roundTripMs / 2000.0;
        auto connect = [this](const std::string& code, std::string&) { return server.connect(code); };
        LockstepSession::Settings s;
        s.build = "bench";
        s.token = "one";
        one = std::make_unique<LockstepSession>(connect, s);
        s.token = "two";
        two = std::make_unique<LockstepSession>(connect, s);
        one->create({{"seed", "1"}});
        for (int i = 0; i < 2000 && one->side() == 0; ++i) step();
        two->join(one->code());
        for (int i = 0; i < 2000 && two->phase() != LockstepSession::Phase::Playing; ++i) step();
    }
    void step() {
        now += 0.001;
        one->pump(now);
        two->pump(now);
    }
};

struct Figures {
    double bytesPerSecond = 0, heldMsPerSecond = 0;
    int delay = 0;
};

Figures play(double roundTripMs, double seconds) {
    Room r(roundTripMs);
    const double start = r.now;
    std::uint32_t frames[2] = {0, 0};
    double held = 0;
    const std::uint32_t total = static_cast<std::uint32_t>(std::llround(seconds * 60));
    while (frames[0] < total || frames[1] < total) {
        r.step();
        LockstepSession* sides[2] = {r.one.get(), r.two.get()};
        for (int i = 0; i < 2; ++i) {
            std::uint32_t& f = frames[i];
            if (f >= total || r.now - start < f / 60.0) continue;  // not due yet
            float t = static_cast<float>(f) * 0.05f;
            sides[i]->sendLocal(f, StickInput::of(std::sin(t + i), std::cos(t)));
            if (sides[i]->ready(f)) ++f;
            else if (i == 0) held += 0.001;
        }
    }
    Figures out;
    double elapsed = r.now - start;
    out.bytesPerSecond = (r.one->bytesSent() + r.two->bytesSent()) / 2.0 / elapsed;
    out.heldMsPerSecond = held * 1000 / elapsed;
    out.delay = r.one->delayFrames();
    return out;
}

void BM_LockstepFrame(benchmark::State& state) {
    Room r(0);
    std::uint32_t f = 0;
    for (auto _ : state) {
        r.one->sendLocal(f, StickInput::of(0.5f, -0.5f));
        r.two->sendLocal(f, StickInput::of(-0.5f, 0.5f));
        r.now += 1.0 / 60;
        r.one->pump(r.now);
        r.two->pump(r.now);
        benchmark::DoNotOptimize(r.one->ready(f) && r.two->ready(f));
        ++f;
    }
}
BENCHMARK(BM_LockstepFrame)->Iterations(20000);

}  // namespace

int main(int argc, char** argv) {
    int done = bench::BenchStart("online_bench", {}).seconds(gSeconds).start(argc, argv);
    if (done >= 0) return done;
    bench::runBenchmarks();
    for (double rtt : {0.0, 40.0, 120.0}) {
        Figures f = play(rtt, gSeconds);
        std::string at = std::to_string(static_cast<int>(rtt)) + " ms";
        bench::printRatio(at + ": bytes/s per player", f.bytesPerSecond, 1, 0);
        bench::printRatio(at + ": delay frames", f.delay, 1, 0);
        bench::printRatio(at + ": frames held (ms per s)", f.heldMsPerSecond, 1, 1);
    }
    return 0;
}
