// Loading a scene of many root objects: file read, parse, building and handing
// the objects to the engine. Linear loading shows as a 100k/10k ratio near 10.
//
// Closes with "load 10k objects: S s", "load 100k objects: S s" and, last,
// "load 100k/10k: R" (medians of the repetitions; standard benchmark flags given
// on the command line win over the defaults).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchMain.h"
#include "Content.h"
#include "Engine.h"
#include "Files.h"
#include "Time.h"

using namespace brunthe;
namespace fs = std::filesystem;

namespace {

void writeScene(const fs::path& dir, const std::string& name, int objects) {
    std::ofstream out(dir / "scenes" / (name + ".json"));
    out << "{\"objects\": [\n";
    for (int i = 0; i < objects; ++i)
        out << (i ? ",\n" : "") << "{\"name\": \"O" << i << "\", \"tag\": \"Prop\", \"position\": [" << i % 100 << ", "
            << i / 100 << "], \"rotation\": 15, \"scale\": [1, 2]}";
    out << "\n]}\n";
}

// Only the load is timed: the engine is made before and unloads after.
void BM_Load(benchmark::State& state, const char* scene) {
    for (auto _ : state) {
        Content::clearCache();
        Time::reset();
        Engine engine;
        auto t0 = std::chrono::steady_clock::now();
        bool ok = engine.loadSceneNow(scene);
        auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("the scene did not load");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the output is read by scripts
    double small = 0, big = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.error_occurred) continue;
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // A single repetition has no aggregates: its own time is the figure.
            if (!median && r.run_type != Run::RT_Iteration) continue;
            double s = r.GetAdjustedRealTime() / 1e3;  // reported in ms
            if (r.benchmark_name().rfind("BM_Load10k", 0) == 0 && (median || small == 0)) small = s;
            if (r.benchmark_name().rfind("BM_Load100k", 0) == 0 && (median || big == 0)) big = s;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    int done = brunthe::bench::BenchStart(
                   "content_bench", {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"})
                   .start(argc, argv);
    if (done >= 0) return done;

    fs::path dir = fs::temp_directory_path() / ("content-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::copy_file(fs::path(BRUNTHE_SOURCE_CONTENT) / "layers.json", dir / "layers.json");
    std::ofstream(dir / "scenes.json") << R"({"scenes": ["Small", "Big"]})";
    writeScene(dir, "Small", 10000);
    writeScene(dir, "Big", 100000);
    Files::setContentFolder(dir.string());

    benchmark::RegisterBenchmark("BM_Load10k", BM_Load, "Small")
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Load100k", BM_Load, "Big")
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    MedianReporter reporter;
    brunthe::bench::runBenchmarks(&reporter);
    fs::remove_all(dir);
    if (reporter.small <= 0 || reporter.big <= 0) {
        std::fprintf(stderr, "content_bench: a load did not run\n");
        return 1;
    }
    std::printf("load 10k objects: %.3f s\n", reporter.small);
    std::printf("load 100k objects: %.3f s\n", reporter.big);
    brunthe::bench::printRatio("load 100k/10k", reporter.big, reporter.small, 1);
    return 0;
}
