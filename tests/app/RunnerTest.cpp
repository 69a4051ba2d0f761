// The headless runner as tests outside the project see it: flags, exit codes,
// the event log and the summary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "HeadlessRun.h"

namespace fs = std::filesystem;
using brunthe::test::RunResult;
using brunthe::test::TempFolder;

namespace {

// Runs the headless program with a command line and judges it from outside by its exit code,
// printed output, event log and summary. The tests cover a scene's lifecycle, equal runs from
// equal arguments, refused arguments, a crowded endless match, and stores prepared or changed with
// the sqlite3 tool. Runs that are compared with each other get names of their own. The lost-rows
// test instead hands one data folder from run to run, so its order of edits and runs matters.
RunResult run(const std::string& name, const std::string& args) {
    return brunthe::test::runHeadless("runner-" + name, args);
}

// Moves on by one character after a hit, so overlapping hits count too. An empty part would match
// at each position; the cases with an empty reason are left before this is called.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Runner, DemoSceneWritesItsLifecycleAndSequenceToTheEventLog) {
    RunResult r = run("demo", "--scene Demo --seconds 2 --seed 7");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.count("scene"), 1);
    EXPECT_EQ(r.count("log", "First awake"), 1);
    EXPECT_EQ(r.count("log", "First start"), 1);
    EXPECT_EQ(r.count("log", "sequence step 2"), 2);  // First and Second
    EXPECT_EQ(r.count("log", "Sleeping"), 0);      // inactive: no lifecycle calls
    for (auto& e : r.events) {
        EXPECT_TRUE(e.contains("t") && e.contains("frame") && e.contains("ev"));
    }
    ASSERT_TRUE(r.summary.is_object());
    EXPECT_EQ(r.summary["scene"], "Demo");
    // Two seconds at 60 frames a second.
    EXPECT_EQ(r.summary["frame"], 120);
    EXPECT_NEAR(r.summary["realTime"].get<double>(), 2.0, 1e-6);
    EXPECT_TRUE(r.summary["store"].is_object());
}

TEST(Runner, SameArgumentsGiveTheSameRun) {
    RunResult a = run("same-a", "--scene Demo --frames 90 --seed 3");
    RunResult b = run("same-b", "--scene Demo --frames 90 --seed 3");
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.summary, b.summary);
}

// A real fight with physics, blows, deaths and a restart, played by the
// autoplay driver, comes out byte for byte the same from two processes.
TEST(Runner, AutoplayedSandboxFightIsTheSameInTwoProcesses) {
    const std::string args = "--scene Sandbox --autoplay --seconds 40 --seed 6";
    RunResult a = run("fight-a", args);
    RunResult b = run("fight-b", args);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    // Shows that a fight took place, as two runs in which nothing happened would also be equal.
    EXPECT_GT(a.count("damage"), 10);
    EXPECT_GT(a.count("death"), 0);
    EXPECT_GT(a.count("autoplay"), 0);
    EXPECT_EQ(a.count("scene"), 2) << "the fight ended and the Sandbox started again";
    EXPECT_FALSE(a.eventBytes.empty());
    // A plain comparison, so that a failure prints the short message and not both logs.
    EXPECT_TRUE(a.eventBytes == b.eventBytes) << "the event logs differ";
    EXPECT_EQ(a.summary, b.summary);
}

// Each bad command line fails before the first frame with its reason on one
// line, printed once; {dir} is a folder of the case holding a plain file "file".
TEST(Runner, BadCommandLinesFailBeforeTheFirstFrameWithOneReason) {
    // Exit code 2 stands for a bad argument and 3 for a scene outside the build list. Many values
    // test a border: 18446744073709551616 is 2^64, one too many for a 64-bit seed, while the last
    // case accepts 2^64 - 1; 2025 has no 29 February but 2024 has; 0.001 s is shorter than a frame
    // of 1/60 s; 1e400 is beyond the largest double.
    struct Case {
        std::string args;
        int code;
        const char* says;
    } cases[] = {
        {"--scene Demo", 2, "--headless needs --seconds or --frames"},
        {"--scene Demo --frames 5 --seconds 1", 2, "not both"},
        {"--scene Demo --frames -3", 2, "--frames '-3': needs a whole number from 0 to 100000000"},
        {"--scene Demo --frames 1e30", 2, "--frames '1e30': needs a whole number"},
        {"--scene Demo --frames 2.5", 2, "--frames '2.5'"},
        {"--scene Demo --frames 100000001", 2, "--frames '100000001'"},
        {"--scene Demo --seconds 1e300", 2, "is more than 100000000 frames"},
        {"--scene Demo --seconds 1e17", 2, "is more than 100000000 frames"},
        {"--scene Demo --seconds 1e400", 2, "--seconds '1e400': needs seconds >= 0"},
        {"--scene Demo --seconds nan", 2, "--seconds 'nan'"},
        {"--scene Demo --seconds 0.001", 2, "less than one frame"},
        {"--scene Demo --seconds 1 --dt 1e-300", 2, "--dt '1e-300': needs seconds from 0.0001 to 1"},
        {"--scene Demo --frames 5 --dt 0", 2, "--dt '0'"},
        {"--scene Demo --frames 5 --dt 2", 2, "--dt '2'"},
        {"--scene Demo --frames 5 --seed 1e30", 2, "--seed '1e30': needs a whole number"},
        {"--scene Demo --frames 5 --seed 18446744073709551616", 2, "--seed '18446744073709551616'"},
        {"--scene Demo --frames 5 --seed -1", 2, "--seed '-1'"},
        {"--scene Demo --frames 5 --every 1e-300", 2, "--every '1e-300'"},
        {"--scene Demo --frames 5 --date 2026-13-01", 2, "--date '2026-13-01': needs a real date"},
        {"--scene Demo --frames 5 --date 2026-02-31", 2, "--date '2026-02-31'"},
        {"--scene Demo --frames 5 --date 2025-02-29", 2, "--date '2025-02-29'"},
        {"--scene Demo --frames 5 --date 2026-4-01", 2, "--date '2026-4-01'"},
        {"--scene Demo --frames 5 --bogus", 2, "unknown flag '--bogus'"},
        {"--scene Demo --frames", 2, "flag '--frames' needs a value"},
        {"--scene Demo --frames 5 --input /nonexistent/input.json", 2, "cannot be read"},
        {"--scene Demo --frames 5 --input {dir}/bad-input.json", 2, "action 0: field 'pointer.x'"},
        {"--scene Demo --frames 5 --data-dir {dir}/file", 2, "--data-dir '{dir}/file': it is not a folder"},
        {"--scene Demo --frames 5 --data-dir {dir}/file/below", 2, "--data-dir '{dir}/file/below': cannot create it"},
        {"--scene Demo --frames 5 --screenshots {dir}/file", 2, "--screenshots '{dir}/file': it is not a folder"},
        {"--scene Demo --frames 5 --screenshots {dir}/file/below", 2, "--screenshots '{dir}/file/below'"},
        {"--scene Demo --frames 5 --boards 127.0.0.1:8000", 2, "--boards '127.0.0.1:8000': needs a board server's address"},
        {"--scene Demo --frames 5 --boards file:///etc/passwd", 2, "--boards 'file:///etc/passwd'"},
        {"--scene Demo --frames 5 --crowd 0", 2, "--crowd '0': needs a whole number from 1 to 100"},
        {"--scene Demo --frames 5 --crowd 101", 2, "--crowd '101'"},
        {"--write-clips {dir}/file", 2, "--write-clips '{dir}/file': it is not a folder"},
        {"--write-clips {dir}/clips", 0, ""},
        {"--scene NoSuchScene --frames 5", 3, "scene 'NoSuchScene' is not in the build list"},
        {"--scene ../templates/hazards/spikes --frames 5", 3, "is not in the build list"},
        {"--scene Demo --frames 0", 0, ""},
        {"--scene Demo --frames 1 --date 2024-02-29 --seed 18446744073709551615 --dt 1", 0, ""},
    };
    for (auto& c : cases) {
        TempFolder dir("runner-bad-case");
        std::ofstream(dir / "file") << "x";
        std::ofstream(dir / "bad-input.json") << R"([{"t": 0, "pointer": {"down": true, "x": "a"}}])";
        // Replaces the five characters of '{dir}' until none is left; s is a copy, so the table
        // keeps its placeholders. The loop ends only if the folder's own path does not contain
        // '{dir}'.
        auto fill = [&](std::string s) {
            for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir.string());
            return s;
        };
        RunResult r = run("bad", fill(c.args));
        SCOPED_TRACE(c.args + "\n" + r.output);
        EXPECT_EQ(r.code, c.code);
        if (c.code == 0) continue;
        EXPECT_EQ(occurrences(r.output, fill(c.says)), 1u);
        if (c.code == 2) {
            EXPECT_EQ(r.count("scene"), 0);  // nothing ran
            // Both sides must agree: the usage text is printed exactly when the output contains
            // "flag '". An unknown flag or a flag without its value brings it; a bad value, as in
            // "--dt '0'", does not.
            EXPECT_EQ(r.output.find("usage") == std::string::npos, r.output.find("flag '") == std::string::npos);
        }
    }
}

// A load to measure frames under: the endless match kept at its crowd, the
// player standing however often it is hit, each fighter sent 0.4 s after the last.
TEST(Runner, CrowdKeepsTheEndlessMatchAtItsNumberOfLivingEnemies) {
    RunResult r = run("crowd", "--scene EndlessMode --seconds 16 --autoplay --crowd 8");
    ASSERT_EQ(r.code, 0);
    nlohmann::json whole = r.first("crowd");
    ASSERT_FALSE(whole.is_null()) << r.output;
    EXPECT_GE(whole["living"].get<int>(), 8);
    EXPECT_EQ(r.count("crowd"), 1);
    std::vector<nlohmann::json> spawns = r.of("spawn");
    // Seven spawns give the six gaps measured below; 0.4 s is 24 frames, and 0.02 s allows one
    // frame either way.
    ASSERT_GE(spawns.size(), 7u);
    for (size_t i = 1; i < 7; ++i)
        EXPECT_NEAR(spawns[i]["t"].get<double>() - spawns[i - 1]["t"].get<double>(), 0.4, 0.02);
    EXPECT_TRUE(r.first("death", "side", "player").is_null());
    EXPECT_TRUE(r.first("banner", "text", "LOSE!").is_null());
}

TEST(Runner, SummaryCopesWithAStoreTextThatIsNotUtf8) {
    TempFolder utf8("runner-utf8");
    fs::path d = utf8 / "data";
    fs::create_directories(d);
    // Makes the store before the game opens it. In the value, FF is never valid in UTF-8, 41 is
    // 'A', and C3 begins a two-byte character whose second byte is missing. The second row puts a
    // cut-off character, E2, in a key.
    std::string cmd = "sqlite3 '" + (d / "prefs.db").string() +
                      "' \"CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
                      " INSERT INTO prefs VALUES('NAME', 'text', CAST(X'FF41C3' AS TEXT)), (CAST(X'E2' AS TEXT), 'int', 3);\"";
    // Asked before the tool is used, so a machine without it skips the test instead of failing it.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    RunResult r = run("utf8-run", "--scene Demo --frames 2 --data-dir " + d.string());
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_TRUE(r.summary.is_object());
    EXPECT_EQ(r.summary["store"]["NAME"]["kind"], "text");
    // Each bad byte becomes U+FFFD and the 'A' between them stays. The escape takes exactly four
    // hex digits, so the A after FFFD is a letter of its own.
    EXPECT_EQ(r.summary["store"]["NAME"]["value"], "\uFFFDA\uFFFD");
}

// From outside: a played store that lost rows comes back from its copy instead
// of starting again from the first-run values, and a float no float holds is
// refused, logged, and its key takes a sound value.
TEST(Runner, AStoreThatLostRowsOrHoldsABadFloatKeepsThePlayersProgress) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool";
    TempFolder folder("runner-lost-rows");
    fs::path d = folder / "data";
    // The statement stands between double quotes in the shell, so it must hold none itself.
    // ASSERT_EQ returns from the lambda alone: after a failed edit the test is marked as failed
    // but goes on.
    auto sqlite = [&](const std::string& sql) {
        std::string cmd = "sqlite3 '" + (d / "prefs.db").string() + "' \"" + sql + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };
    // One folder for the four runs, so each later run finds the store as the run and the edit
    // before it left it.
    const std::string args = "--scene Demo --frames 2 --data-dir " + d.string();
    ASSERT_EQ(run("lost-1", args).code, 0);  // the first run
    sqlite("UPDATE prefs SET value=250 WHERE key='COIN'; INSERT INTO prefs VALUES('Classic3', 'int', 2);");
    ASSERT_EQ(run("lost-2", args).code, 0);  // the copy now holds the progress

    sqlite("DELETE FROM prefs WHERE key IN ('FirstTimePlayGame', 'COIN')");
    RunResult lost = run("lost-3", args);
    ASSERT_EQ(lost.code, 0) << lost.output;
    // 250 was set before the second run and its row deleted after it, so it can be back only by
    // way of the copy.
    EXPECT_EQ(lost.storeInt("COIN"), 250);
    EXPECT_EQ(lost.storeInt("Classic3"), 2);
    EXPECT_TRUE(lost.logged("restored"));

    // 1e39 fits a double but not a float, whose largest value is about 3.4e38.
    sqlite("UPDATE prefs SET value=1e39 WHERE key='GAMESPEED'");
    RunResult bad = run("lost-4", args);
    ASSERT_EQ(bad.code, 0) << bad.output;
    EXPECT_TRUE(bad.logged("out of range refused")) << bad.output;
    // 0.6 as a float widens to about 0.60000002, so equality with the double 0.6 needs the summary
    // to give the short decimal.
    EXPECT_EQ(bad.summary["store"]["GAMESPEED"]["value"], 0.6);
    EXPECT_EQ(bad.storeInt("COIN"), 250);
}
