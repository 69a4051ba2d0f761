#pragma once
// The game binary run headless as a user or a script runs it: its arguments, a
// data folder, its exit code, what it printed, and its event log and summary
// read back as JSON.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempFolder.h"

namespace brunthe::test {

struct RunResult {
    int code = -1;                        // the exit code; 128 + the signal when one ended it
    std::string output;                   // stdout and stderr as they came
    std::string out, err;                 // each alone
    std::string eventBytes;               // the event log as written
    std::vector<nlohmann::json> events;   // and line by line
    std::string summaryText;              // the summary as written
    nlohmann::json summary;               // and read; null without one
    std::filesystem::path dir;            // the run's folder

    std::vector<nlohmann::json> of(const std::string& kind) const;
    // The first event of a kind (with `field` at `value` when given), or null.
    nlohmann::json first(const std::string& kind, const std::string& field = "",
                         const nlohmann::json& value = nullptr) const;
    // The first "screen" event of a screen shown or hidden, or null.
    nlohmann::json screen(const std::string& name, bool visible) const;
    // Events of a kind, those of them whose "msg" holds `msgPart` when given.
    int count(const std::string& kind, const std::string& msgPart = "") const;
    // Whether a "log" event's message holds `part`.
    bool logged(const std::string& part) const;
    // A whole number the summary's store holds, 0 when it holds none.
    int storeInt(const std::string& key) const;
    bool hasKey(const std::string& key) const;

    std::shared_ptr<TempFolder> folder;   // keeps the run's own folder while the result lives
};

struct RunOptions {
    std::string input;                    // the text of an --input file; none when empty
    std::filesystem::path data;           // --data-dir; empty: "data" in the run's folder
    bool dataDir = true;                  // false: no --data-dir (the arguments may give one)
    bool logs = true;                     // --events and --summary into the run's folder
    bool hideFolder = false;              // the run's folder reads "DIR" in the events and the summary
    std::string env;                      // "NAME=value ..." set for the run alone

    RunOptions& withInput(std::string text) { return input = std::move(text), *this; }
    RunOptions& withData(std::filesystem::path folder) { return data = std::move(folder), *this; }
    RunOptions& withoutDataDir() { return dataDir = false, *this; }
    RunOptions& withoutLogs() { return logs = false, *this; }
    RunOptions& hidingFolder() { return hideFolder = true, *this; }
    RunOptions& withEnv(std::string assignments) { return env = std::move(assignments), *this; }
};

// `brunthe --headless [--data-dir D] [--events E --summary S] [--input I] ARGS`
// in a fresh folder <test folder>/<name> that lasts as long as the result.
// ARGS is read by the shell.
RunResult runHeadless(const std::string& name, const std::string& args, const RunOptions& options = {});
// The same in a folder the caller keeps (the run's files in it are replaced).
RunResult runHeadlessIn(const std::filesystem::path& dir, const std::string& args, const RunOptions& options = {});

// Runs one after another on one data folder, as a player starting the game on
// several days: each run has a folder of its own under <test folder>/menus-<name>.
class RunnerRuns {
public:
    explicit RunnerRuns(const std::string& name);
    // `input` is the --input file's text when not empty.
    RunResult run(const std::string& args, const std::string& input = "");
    std::filesystem::path dataDir() const { return folder_ / "data"; }

private:
    TempFolder folder_;
    int n_ = 0;
};

}  // namespace brunthe::test
