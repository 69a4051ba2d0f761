// A promotion tile's video: the cost of one frame (read, decode, convert to
// RGBA) of the shipped 160x160 clip, on the thread that decodes it, and the
// heap one playing tile holds (its reader, decoder and frames ahead, and the
// frame in its sprite).
//
// Closes with "decode cpu ms/frame", "frames decoded per cpu second" and "one
// playing tile heap KiB".
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <ctime>
#include <string>

#include "Background.h"
#include "BenchMain.h"
#include "Files.h"
#include "Sprites.h"
#include "VideoClip.h"
#include "VideoReader.h"

using namespace brunthe;

namespace {

std::string clipPath() { return Files::join(Files::contentFolder(), "promo/videos/rope_racer.mp4"); }

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double gCpuPerFrame = 0;

void BM_DecodeFrame(benchmark::State& state) {
    VideoReader reader;
    std::string why;
    if (!reader.openFile(clipPath(), why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    VideoFrame frame;
    long frames = 0;
    double cpu0 = threadCpuSeconds();
    for (auto _ : state) {
        VideoReader::Step step = reader.next(frame, why);
        if (step == VideoReader::Step::End) {
            if (!reader.rewind(why) || reader.next(frame, why) != VideoReader::Step::Frame) step = VideoReader::Step::Failed;
            else step = VideoReader::Step::Frame;
        }
        if (step != VideoReader::Step::Frame) {
            state.SkipWithError(why.c_str());
            return;
        }
        benchmark::DoNotOptimize(frame.pixels.data());
        ++frames;
    }
    gCpuPerFrame = frames ? (threadCpuSeconds() - cpu0) / frames : 0;
    state.counters["px"] = frame.width * frame.height;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

// A clip played for two seconds of 1/60 s frames, settled as the headless runner is.
double playingTileHeapKiB() {
    background::setSettled(true);
    Sprites::add("bench/video", 1, 1, {0});
    std::size_t before = heapInUse();
    double kib = 0;
    {
        VideoClip clip(clipPath(), "bench/video");
        for (int i = 0; i < 120; ++i) clip.advance(1.0 / 60);
        if (clip.state() == VideoClip::State::Playing) kib = (static_cast<double>(heapInUse()) - before) / 1024;
    }
    background::setSettled(false);
    return kib;
}

}  // namespace

BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    int done = bench::BenchStart("video_bench", {}).start(argc, argv);
    if (done >= 0) return done;
    bench::runBenchmarks();
    bench::printRatio("decode cpu ms/frame", gCpuPerFrame * 1e3, 1, 3);
    bench::printRatio("frames decoded per cpu second", 1, gCpuPerFrame, 0);
    bench::printRatio("one playing tile heap KiB", playingTileHeapKiB(), 1, 0);
    return 0;
}
