// The headless runner as tests outside the project see it: flags, exit codes,
// the event log and the summary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int code;
    std::vector<nlohmann::json> events;
    nlohmann::json summary;
};

fs::path freshDir(const std::string& name) {
    fs::path d = fs::path(BRUNTHE_TEST_TMP) / ("runner-" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

RunResult run(const std::string& name, const std::string& args) {
    fs::path d = freshDir(name);
    std::string cmd = std::string(BRUNTHE_BINARY) + " --headless --data-dir " + (d / "data").string() + " --events " +
                      (d / "ev.jsonl").string() + " --summary " + (d / "sum.json").string() + " " + args +
                      " >" + (d / "out.txt").string() + " 2>&1";
    int status = std::system(cmd.c_str());
    RunResult r{WEXITSTATUS(status), {}, nullptr};
    std::ifstream ev(d / "ev.jsonl");
    for (std::string line; std::getline(ev, line);)
        if (!line.empty()) r.events.push_back(nlohmann::json::parse(line));
    std::ifstream sum(d / "sum.json");
    if (sum) r.summary = nlohmann::json::parse(sum, nullptr, false);
    return r;
}

int count(const RunResult& r, const std::string& kind, const std::string& msgPart = "") {
    int n = 0;
    for (auto& e : r.events)
        if (e["ev"] == kind && (msgPart.empty() || e.value("msg", "").find(msgPart) != std::string::npos)) ++n;
    return n;
}

}  // namespace

TEST(Runner, DemoSceneWritesItsLifecycleAndSequenceToTheEventLog) {
    RunResult r = run("demo", "--scene Demo --seconds 2 --seed 7");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(count(r, "scene"), 1);
    EXPECT_EQ(count(r, "log", "First awake"), 1);
    EXPECT_EQ(count(r, "log", "First start"), 1);
    EXPECT_EQ(count(r, "log", "sequence step 2"), 2);  // First and Second
    EXPECT_EQ(count(r, "log", "Sleeping"), 0);      // inactive: no lifecycle calls
    for (auto& e : r.events) {
        EXPECT_TRUE(e.contains("t") && e.contains("frame") && e.contains("ev"));
    }
    ASSERT_TRUE(r.summary.is_object());
    EXPECT_EQ(r.summary["scene"], "Demo");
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

TEST(Runner, BadArgumentsAndMissingScenesFailWithAMessage) {
    struct Case {
        const char* args;
        int code;
    } cases[] = {
        {"--scene Demo", 2},                      // headless needs a length
        {"--scene Demo --frames -3", 2},
        {"--scene Demo --frames 5 --dt 0", 2},
        {"--scene Demo --frames 5 --date 2026-13-01", 2},
        {"--scene Demo --frames 5 --bogus", 2},
        {"--scene Demo --frames 5 --input /nonexistent/input.json", 2},
        {"--scene Demo --frames 5 --boards 127.0.0.1:8000", 2},  // not an http:// address
        {"--scene Demo --frames 5 --boards file:///etc/passwd", 2},
        {"--scene NoSuchScene --frames 5", 3},
    };
    for (auto& c : cases) {
        RunResult r = run("bad", c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
    }
}
