/*
 * Runs the game binary as a child process through the shell and turns what it leaves behind into a
 * RunResult that tests can query. A run gets a folder, builds a command line, collects both output
 * streams until they end, takes the exit code, and then parses the event lines and the summary
 * file. The query methods read only those parsed values, so a run made without logs gives them
 * nothing to find.
 */
#include "HeadlessRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace brunthe::test {

namespace {

// Single quotes keep the shell from expanding anything; a quote inside closes the string, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string withoutFolder(std::string text, const std::string& dir) {
    // The search goes on three characters later, past the DIR just written. dir must not be empty,
    // as an empty text is found everywhere.
    for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at + 3))
        text.replace(at, dir.size(), "DIR");
    return text;
}

// Runs `command` with /bin/sh, its stdout and stderr read through pipes of their own.
void spawn(const std::string& command, RunResult& r) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for " << command;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::string sh = "/bin/sh", dashC = "-c", cmd = command;
    char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go, or the reads below would never see the end of the streams.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        ADD_FAILURE() << "cannot start " << command;
        return;
    }
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed stream may report only POLLHUP, so that is read as well; the read then
            // returns 0 and ends it. poll skips entries whose fd is -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
                r.output.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    // Waiting comes after the pipes are drained: a child blocked on a full pipe would never exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal is told as a shell does, so signal 9 gives 137.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

std::vector<json> RunResult::of(const std::string& kind) const {
    std::vector<json> out;
    for (auto& e : events)
        if (e.is_object() && e.value("ev", "") == kind) out.push_back(e);
    return out;
}

json RunResult::first(const std::string& kind, const std::string& field, const json& value) const {
    for (auto& e : events)
        if (e.is_object() && e.value("ev", "") == kind && (field.empty() || (e.contains(field) && e[field] == value)))
            return e;
    return nullptr;
}

// An event without "visible" is given the opposite of what is asked, so it matches neither true
// nor false.
json RunResult::screen(const std::string& name, bool visible) const {
    for (auto& e : events)
        if (e.is_object() && e.value("ev", "") == "screen" && e.value("name", "") == name &&
            e.value("visible", !visible) == visible)
            return e;
    return nullptr;
}

int RunResult::count(const std::string& kind, const std::string& msgPart) const {
    int n = 0;
    for (auto& e : of(kind))
        if (msgPart.empty() || e.value("msg", "").find(msgPart) != std::string::npos) ++n;
    return n;
}

bool RunResult::logged(const std::string& part) const { return count("log", part) > 0; }

// A missing key reads as 0, so hasKey is needed to tell it from a stored 0.
int RunResult::storeInt(const std::string& key) const {
    return hasKey(key) ? summary["store"][key]["value"].get<int>() : 0;
}

bool RunResult::hasKey(const std::string& key) const {
    return summary.is_object() && summary.contains("store") && summary["store"].is_object() &&
           summary["store"].contains(key);
}

RunResult runHeadlessIn(const fs::path& dir, const std::string& args, const RunOptions& o) {
    fs::create_directories(dir);
    RunResult r;
    r.dir = dir;
    const fs::path events = dir / "ev.jsonl", summary = dir / "sum.json", input = dir / "input.json";
    // env and args go to the shell unquoted, so env can hold assignments and args several words; a
    // caller quotes its own special characters.
    std::string cmd = (o.env.empty() ? "" : o.env + " ") + quoted(BRUNTHE_BINARY) + " --headless";
    if (o.dataDir) cmd += " --data-dir " + quoted((o.data.empty() ? dir / "data" : o.data).string());
    if (o.logs) {
        std::error_code none;
        // A run that dies early must not be read through the files of an earlier run in the same
        // folder.
        fs::remove(events, none);
        fs::remove(summary, none);
        cmd += " --events " + quoted(events.string()) + " --summary " + quoted(summary.string());
    }
    if (!o.input.empty()) {
        std::ofstream(input, std::ios::binary | std::ios::trunc) << o.input;
        cmd += " --input " + quoted(input.string());
    }
    spawn(cmd + " " + args, r);
    if (!o.logs) return r;

    r.eventBytes = readAll(events);
    std::istringstream lines(r.eventBytes);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        ++n;
        if (line.empty()) continue;
        json e = json::parse(o.hideFolder ? withoutFolder(line, dir.string()) : line, nullptr, false);
        if (e.is_discarded()) ADD_FAILURE() << events.string() << ":" << n << " is not JSON: " << line;
        // A bad line is still added, as a discarded value, which the queries skip because it is
        // not an object.
        r.events.push_back(std::move(e));
    }
    if (fs::exists(summary)) {
        r.summaryText = readAll(summary);
        if (o.hideFolder) r.summaryText = withoutFolder(r.summaryText, dir.string());
        r.summary = json::parse(r.summaryText, nullptr, false);
    }
    return r;
}

RunResult runHeadless(const std::string& name, const std::string& args, const RunOptions& o) {
    auto folder = std::make_shared<TempFolder>(name);
    RunResult r = runHeadlessIn(folder->path(), args, o);
    // Copies of the result share the folder object, so it lasts until the last of them is gone.
    r.folder = std::move(folder);
    return r;
}

RunnerRuns::RunnerRuns(const std::string& name) : folder_("menus-" + name) {}

RunResult RunnerRuns::run(const std::string& args, const std::string& input) {
    // Each run writes its logs to a new folder, 1, 2 and so on, while dataDir() is passed to all
    // of them.
    return runHeadlessIn(folder_ / std::to_string(++n_), args, RunOptions().withInput(input).withData(dataDir()));
}

}  // namespace brunthe::test
