// --record and --replay as a user runs them: two processes, one event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "HeadlessRun.h"

namespace fs = std::filesystem;
using brunthe::test::RunResult;
using brunthe::test::TempFolder;

namespace {

// A file that cannot be opened reads as an empty string, with no error. The refusal test relies on
// this: its event log reads as "" whether it was never created or was left empty.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A run with the arguments as given: no data folder nor logs of the helper's.
RunResult brunthe(const fs::path& dir, const std::string& args) {
    return brunthe::test::runHeadlessIn(dir, args, brunthe::test::RunOptions().withoutDataDir().withoutLogs());
}

// The stream is a temporary, flushed and closed at the end of the statement, so a process started
// afterwards reads the whole text.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class RecordReplay : public ::testing::Test {
protected:
    // A Sandbox fight with autoplay and a script that steers, drags the
    // joystick and presses keys, recorded in a data folder that already holds
    // a store from an earlier run. A folder per process: each test may run in
    // a process of its own, at the same time as the other.
    static void SetUpTestSuite() {
        folder = new TempFolder("replay-sandbox-" + std::to_string(getpid()));
        fs::path d = *folder;
        write(d / "input.json", R"([
            {"t": 0.5, "axes": {"Horizontal": 1}},
            {"t": 1.5, "axes": {"Horizontal": -0.5, "Vertical": 1}},
            {"t": 2, "pointer": {"down": true, "x": 0.25, "y": 0.6}},
            {"t": 2.4, "pointer": {"down": true, "x": 0.15, "y": 0.75}},
            {"t": 3, "pointer": {"down": false}},
            {"t": 4, "key": "space"},
            {"t": 6, "axes": {"Horizontal": 0, "Vertical": 0}}])");
        RunResult first = brunthe(d, "--scene Sandbox --seconds 2 --data-dir " + (d / "data").string());
        ASSERT_EQ(first.code, 0) << first.output;
        RunResult rec = brunthe(d, "--scene Sandbox --autoplay --seed 11 --seconds 45 --input " +
                                       (d / "input.json").string() + " --date 2026-03-01 --channel vivo --data-dir " +
                                       (d / "data").string() + " --events " + (d / "recorded.jsonl").string() +
                                       " --summary " + (d / "recorded.json").string() + " --record " +
                                       (d / "fight.rec").string());
        ASSERT_EQ(rec.code, 0) << rec.output;
    }
    static void TearDownTestSuite() { delete folder; }
    static TempFolder* folder;
};
TempFolder* RecordReplay::folder = nullptr;

TEST_F(RecordReplay, AReplayInASecondProcessGivesTheSameEventLogAndLeavesTheStoreAlone) {
    fs::path d = *folder;
    std::string recorded = readAll(d / "recorded.jsonl");
    ASSERT_NE(recorded.find("\"ev\":\"damage\""), std::string::npos) << "the fight should land blows";
    ASSERT_NE(recorded.find("\"method\":\"getChannel\",\"result\":\"vivo\""), std::string::npos);
    // The store was not empty: its first save then changes fewer keys than a first run's.
    std::string rec = readAll(d / "fight.rec");
    EXPECT_NE(rec.find("\"COIN\""), std::string::npos);

    fs::create_directories(d / "other");
    RunResult replay = brunthe(d, "--replay " + (d / "fight.rec").string() + " --data-dir " + (d / "other").string() +
                                      " --events " + (d / "replayed.jsonl").string() + " --summary " +
                                      (d / "replayed.json").string());
    ASSERT_EQ(replay.code, 0) << replay.output;
    EXPECT_TRUE(readAll(d / "replayed.jsonl") == recorded) << "the event logs differ";
    EXPECT_EQ(readAll(d / "replayed.json"), readAll(d / "recorded.json"));
    // The replay played on the recorded store in memory: no store was written anywhere.
    EXPECT_FALSE(fs::exists(d / "other" / "prefs.db"));
}

TEST_F(RecordReplay, ARecordingOfAnotherVersionOrFrameTimeIsRefused) {
    fs::path d = *folder;
    std::string rec = readAll(d / "fight.rec");
    size_t at = rec.find("\"version\": \"");
    ASSERT_NE(at, std::string::npos);
    std::string other = rec;
    other.insert(at + 12, "0.0.1-old ");
    write(d / "old.rec", other);

    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"--replay " + (d / "old.rec").string(), "recorded by version 0.0.1-old "},
        {"--replay " + (d / "fight.rec").string() + " --dt 0.02",
         "recorded with --dt 0.016666666666666666; this run's frame time is --dt 0.02, which cannot replay it"},
        {"--replay " + (d / "fight.rec").string() + " --seed 4", "leave out --seed"},
        {"--replay " + (d / "fight.rec").string() + " --autoplay", "leave out --autoplay"},
        {"--replay " + (d / "missing.rec").string(), "missing.rec: cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = brunthe(d, c.args + " --events " + (d / "refused.jsonl").string());
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line";
        EXPECT_EQ(readAll(d / "refused.jsonl"), "") << "refused before the first frame";
    }
}

}  // namespace
