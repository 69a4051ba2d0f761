/*
 * Starts the game's headless binary through the shell and gathers what it leaves behind: exit
 * code, event lines, summary and printed output. Runs of one RunnerRuns share the "data" folder,
 * so each continues from the store of the last, while the results of each go into a numbered
 * folder of their own. A RunResult is filled once by run() and then queried.
 */
#pragma once
// Runs of the headless runner one after another on one data folder, as a player
// starting the game on several days.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brunthe::test {

// A code of -1 means that no run has filled this in.
struct RunResult {
    int code = -1;
    std::vector<nlohmann::json> events;
    nlohmann::json summary;
    std::string output;

    // Returns copies in the order the events were written, or an empty list if there are none of
    // that kind.
    std::vector<nlohmann::json> of(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (auto& e : events)
            if (e["ev"] == kind) out.push_back(e);
        return out;
    }
    // 0 stands for a missing summary or key as well as for a stored 0.
    int storeInt(const std::string& key) const {
        if (!summary.is_object() || !summary["store"].contains(key)) return 0;
        return summary["store"][key]["value"].get<int>();
    }
};

class RunnerRuns {
public:
    // Whatever an earlier run of the tests left under this name is deleted, so two users of one
    // name must not overlap.
    explicit RunnerRuns(const std::string& name) : dir_(std::filesystem::path(BRUNTHE_TEST_TMP) / ("menus-" + name)) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    // One run on the shared data folder; `input` is the --input script when not empty.
    RunResult run(const std::string& args, const std::string& input = "") {
        ++n_;
        std::filesystem::path d = dir_ / std::to_string(n_);
        std::filesystem::create_directories(d);
        std::string cmd = std::string(BRUNTHE_BINARY) + " --headless --data-dir " + (dir_ / "data").string() +
                          " --events " + (d / "ev.jsonl").string() + " --summary " + (d / "sum.json").string() + " " +
                          args;
        if (!input.empty()) {
            std::ofstream(d / "input.json") << input;
            cmd += " --input " + (d / "input.json").string();
        }
        cmd += " >" + (d / "out.txt").string() + " 2>&1";
        int status = std::system(cmd.c_str());
        RunResult r;
        r.code = WEXITSTATUS(status);
        // Parsing runs with exceptions off, so a broken line gives a discarded value instead of a
        // throw.
        std::ifstream ev(d / "ev.jsonl");
        for (std::string line; std::getline(ev, line);)
            if (!line.empty()) r.events.push_back(nlohmann::json::parse(line, nullptr, false));
        std::ifstream sum(d / "sum.json");
        // Without a summary file the value stays null, which storeInt answers with 0.
        if (sum) r.summary = nlohmann::json::parse(sum, nullptr, false);
        std::ifstream out(d / "out.txt");
        r.output.assign(std::istreambuf_iterator<char>(out), {});
        return r;
    }

private:
    std::filesystem::path dir_;
    int n_ = 0;
};

}  // namespace brunthe::test
