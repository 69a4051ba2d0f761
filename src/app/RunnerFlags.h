#pragma once
// The runner's command line: every flag, its check, and the usage.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SimulatedPhone.h"

namespace brunthe::runner {

struct Options {
    bool headless = false;
    std::string scene;
    double seconds = -1;
    long long frames = -1;
    double dt = 1.0 / 60.0;
    unsigned long long seed = 1;
    std::string dataDir, date, input, events, summary, screenshots;
    std::string lang;  // --lang: the shown language for this run (not stored)
    std::string writeClips;  // --write-clips: the folder the clips go to, and nothing runs
    bool checkContent = false;  // --check-content: the content's check alone
    bool helpOnly = false;      // --help: the usage was printed
    // The simulated phone side's ad answers: --ads, then each --ad in order.
    Zk::SimulatedPhone::AdSetting ads = Zk::SimulatedPhone::AdSetting::Ready;
    std::vector<std::pair<std::string, Zk::SimulatedPhone::AdSetting>> adPositions;
    Zk::SimulatedPromo::Setting promo = Zk::SimulatedPromo::Setting::Ready;
    int width = 0, height = 0;  // --size: the offscreen picture (headless)
    std::string record, replay, samples;
    bool dtGiven = false;
    // The flags that change play, in the order given (a recording keeps them).
    std::vector<std::pair<std::string, std::optional<std::string>>> playFlags;
    std::vector<std::string> given;  // every flag named on the command line
    // An online match: the board server's ws:// address, the room ("new" opens one).
    std::string online, room;
    int inputDelay = 0;  // frames; 0 follows the round trip
    double dropAt = -1, dropFor = 0;  // --online-drop AT:SECONDS (a test aid)
};

// The longest run: about 19 days of frames at 60 per second.
constexpr long long kMaxFrames = 100000000;
constexpr double kMinDt = 1e-4, kMaxDt = 1;
constexpr double kMinEvery = 1e-3, kMaxEvery = 1e6;
// The frames a scene's inputs are kept for without --record: an hour at 60 per
// second (a headless run's quiet frames take one entry however many they are).
constexpr std::uint64_t kMatchTapeFrames = 216000;

// One row per flag: its name, what its value looks like (nullptr for a flag
// that stands alone) and the check that stores it. A value that fails its
// check is exit 2 with the reason on one line. Flags only ever get added.
struct Flag {
    const char* name;
    const char* value;
    bool (*read)(const std::string& v, Options& o, std::string& why);
};

// The flag of that name, or none.
const Flag* flagNamed(const std::string& name);
// The usage, to stderr unless told.
void usage(std::FILE* to = stderr);
// Reads the command line into o; false with the reason in error (usage: the
// usage should follow it, or --help asked for it alone).
bool parse(int argc, char** argv, Options& o, std::string& error, bool& usage);

}  // namespace brunthe::runner
