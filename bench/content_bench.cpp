// Loading a scene of many root objects: file read, parse, building and handing
// the objects to the engine. Linear loading shows as a 100k/10k ratio near 10.
//
// Prints "load 10k objects: S s", "load 100k objects: S s" and, last,
// "load 100k/10k: R" (the best of three loads of each).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Content.h"
#include "Engine.h"
#include "Files.h"
#include "Log.h"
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

double bestLoad(const std::string& scene) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        Content::clearCache();
        Time::reset();
        Engine engine;
        auto t0 = std::chrono::steady_clock::now();
        bool ok = engine.loadSceneNow(scene);
        auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            std::fprintf(stderr, "content_bench: %s did not load\n", scene.c_str());
            return -1;
        }
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    Log::setSink({});
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    fs::path dir = fs::temp_directory_path() / ("content-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::copy_file(fs::path(BRUNTHE_SOURCE_CONTENT) / "layers.json", dir / "layers.json");
    std::ofstream(dir / "scenes.json") << R"({"scenes": ["Small", "Big"]})";
    writeScene(dir, "Small", 10000);
    writeScene(dir, "Big", 100000);
    Files::setContentFolder(dir.string());

    double small = bestLoad("Small");
    double big = bestLoad("Big");
    fs::remove_all(dir);
    if (small <= 0 || big <= 0) return 1;
    std::printf("load 10k objects: %.3f s\n", small);
    std::printf("load 100k objects: %.3f s\n", big);
    std::printf("load 100k/10k: %.1f\n", big / small);
    return 0;
}
