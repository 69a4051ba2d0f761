// The content loader on damaged files. The first byte picks the file the rest
// becomes: 0 a scene, 1 a template (used by a scene), 2 layers.json, 3 the build
// list. A copy of the real content/ is the rest of the folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Content.h"
#include "Engine.h"
#include "Files.h"
#include "Log.h"
#include "Physics.h"

using namespace brunthe;
namespace fs = std::filesystem;

namespace {

// The folder this run made, removed at exit (outlives the exit handler).
fs::path made;

// Everything in the static initialiser runs once per process, on the first input; later inputs
// reuse the same copy. The process id in the name keeps fuzzers running side by side out of each
// other's files.
fs::path folder() {
    static fs::path dir = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("brunthe-content-fuzz-" + std::to_string(::getpid()));
        // An earlier process may have had the same id and left its folder behind; fs::copy without
        // an overwrite option fails on files that already exist.
        fs::remove_all(d);
        fs::copy(BRUNTHE_SOURCE_CONTENT, d, fs::copy_options::recursive);
        fs::create_directories(d / "templates" / "fuzz");
        Files::setContentFolder(d.string());
        Log::setSink({});
        made = d;
        // The handler is a plain function pointer, so its lambda can capture nothing and has to
        // reach the path through the namespace-scope variable.
        std::atexit([] { fs::remove_all(made); });
        return d;
    }();
    return dir;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before a
// loader opens it. A size of 0 leaves an empty file.
void write(const fs::path& file, const uint8_t* data, size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

void buildScene(Engine& engine, const std::string& name) {
    std::string error;
    const nlohmann::json* doc = Content::loadJson("scenes/" + name + ".json", error);
    if (!doc) return;
    // The const operator[] may not be used with a missing key, so contains() has to come first.
    if (doc->is_object() && doc->contains("physics")) PhysicsSystem::checkSettings((*doc)["physics"], error);
    std::vector<GameObject*> roots;
    // Roots of a successful build belong to the caller, so they are deleted here.
    if (Content::buildScene(engine, name, *doc, roots, error))
        for (auto* r : roots) delete r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fs::path dir = folder();
    const int kind = data[0] % 4;
    ++data;
    --size;
    // One process runs many inputs over the same file names, so content kept from the last input
    // must go before the files change.
    Content::clearCache();
    // Restore what the previous input replaced.
    static const std::string layers = *Files::readText((fs::path(BRUNTHE_SOURCE_CONTENT) / "layers.json").string());
    std::ofstream(dir / "layers.json", std::ios::trunc) << layers;
    std::ofstream(dir / "scenes.json", std::ios::trunc) << R"({"scenes": ["Fuzz", "Demo"]})";
    std::ofstream(dir / "scenes" / "Fuzz.json", std::ios::trunc)
        << R"({"objects": [{"name": "T", "template": "fuzz/t"}, {"name": "P", "template": "fighters/player"}]})";
    std::ofstream(dir / "templates" / "fuzz" / "t.json", std::ios::trunc) << R"({"root": {"name": "R"}})";

    Engine engine;
    switch (kind) {
        case 0: write(dir / "scenes" / "Fuzz.json", data, size); break;
        case 1: write(dir / "templates" / "fuzz" / "t.json", data, size); break;
        case 2: write(dir / "layers.json", data, size); break;
        case 3: write(dir / "scenes.json", data, size); break;
    }
    // The build list needs no scene: its names are looked up, those that pass isSafeName only, and
    // the run ends here.
    if (kind == 3) {
        for (auto& name : engine.buildList())
            if (Content::isSafeName(name)) engine.buildIndexOf(name);
        return 0;
    }
    if (kind == 2) {
        for (int i = 0; i < 32; ++i) Content::layerByName(Content::layerName(i));
        Content::layerByName("Player1");
    }
    // The template is built on its own first, then once more through the scene below, whose first
    // object uses it.
    if (kind == 1) {
        std::string error;
        if (GameObject* t = Content::buildTemplate(engine, "fuzz/t", error)) delete t;
    }
    buildScene(engine, "Fuzz");
    return 0;
}
