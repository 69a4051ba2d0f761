#pragma once
// A recording of a run (--record FILE, --replay FILE): what makes the run and,
// frame by frame, its time step and every input that reached the game.
//
//   {"recording": 1, "version": "0.1.0 (abc123456789)", "scene": "Sandbox",
//    "seed": 7, "dt": 0.016666666666666666,       null: the window's own frame times
//    "window": false, "screen": [1280, 720],
//    "flags": [["autoplay"], ["ads", "fail"], ["date", "2026-03-01"]],
//    "store": {"COIN": {"kind": "int", "value": 40}, ...},   the store as the run found it
//    "frames": [
//      {"dt": 0.016666666666666666, "n": 120},     120 frames without input
//      {"dt": 0.016666666666666666, "in": [["pointer", true, 640, 360], ["script", "axes", {"Horizontal": 1}]]},
//      ...]}
//
// Inputs: ["pointer", held, x, y] (screen pixels), ["key", "escape"|"space"|"f2", held],
// ["steer", "w"|"a"|"s"|"d"|"up"|"down"|"left"|"right", held], ["pad", 1|2, x, y],
// ["touch", finger, held, x, y], ["screen", width, height], ["release"],
// ["ready", n] (the nth result of background work first seen done, Background.h),
// ["script", kind, value] (a part of a scripted action, checked as the script's are).
//
// A recording is outside input: it is read with the nesting limited and every
// value checked, and an error is one line naming the file, the frame entry,
// the input and the field. The version is checked first, so a recording of
// another version is refused by name whatever else it holds.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "InputTape.h"
#include "Store.h"

namespace brunthe {

struct Recording {
    static constexpr int kFormat = 1;
    // Nesting: the document, frames, a frame, its inputs, an input, a script
    // value and what the script's values nest.
    static constexpr int kMaxDepth = 16;
    static constexpr std::uint64_t kMaxFrames = 100000000;
    // A recording is a few hundred bytes a minute of play (frames run-length encoded).
    static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
    static constexpr int kMaxScreen = 16384;

    std::string version;
    std::string scene;
    unsigned long long seed = 1;
    std::optional<double> dt;  // none: a window's frames, each with its own step
    bool window = false;
    int screenWidth = 1280, screenHeight = 720;
    // Flags that change play, as the command line gave them (name, value or none).
    using Flags = std::vector<std::pair<std::string, std::optional<std::string>>>;
    Flags flags;
    std::map<std::string, Store::Value> store;
    InputTape tape{InputTape::Mode::Play};

    // The flags a recording keeps and a replay takes from it.
    static bool playFlag(const std::string& name);
    // Whether `name` (with `value`) is already among `given`: a flag is given
    // once, "ad" once a position.
    static bool repeatedFlag(const Flags& given, const std::string& name, const std::string& value);

    std::string toText() const;
    // False with `error` set (no file name; load() adds it).
    bool parse(const std::string& text, std::string& error);
    bool load(const std::string& path, std::string& error);
    bool save(const std::string& path) const;
};

}  // namespace brunthe
