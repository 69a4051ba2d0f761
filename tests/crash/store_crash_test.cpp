// A child process saves generation after generation and is killed with SIGKILL
// at a random moment, again and again. After each kill the store opens and
// holds exactly what the last completed save wrote, or the save that was in
// flight when the kill came: never a mix, never less. Now and then the store
// file is damaged on a copy of the folder, and the last good copy it restores
// from must be whole as well.
//
//   store_crash_test [KILLS] [DIR]     (default 1000 kills, a folder under /tmp)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "Log.h"
#include "Store.h"

using brunthe::Store;
namespace fs = std::filesystem;
using Snapshot = std::map<std::string, Store::Value>;

namespace {

// The keys of a generation change with it, so a save also deletes keys.
Snapshot generation(int g) {
    Snapshot s;
    int n = 20 + g % 41;
    for (int i = 0; i < n; ++i) s["K" + std::to_string(i)] = g * 100 + i;
    s["GEN"] = g;
    s["SPEED"] = 0.25f + static_cast<float>(g % 1000);
    s["NAME"] = "gen" + std::to_string(g) + std::string(static_cast<size_t>(50 + g % 300), 'x');
    return s;
}

[[noreturn]] void child(const std::string& dir, int report, unsigned seed) {
    std::mt19937 rng(seed);
    Store::open(dir);
    int g = Store::getInt("GEN");
    for (;;) {
        ++g;
        Snapshot next = generation(g);
        for (auto& [k, v] : Snapshot(Store::all()))
            if (!next.count(k)) Store::deleteKey(k);
        for (auto& [k, v] : next) {
            if (auto* i = std::get_if<int>(&v)) Store::setInt(k, *i);
            else if (auto* f = std::get_if<float>(&v)) Store::setFloat(k, *f);
            else Store::setString(k, std::get<std::string>(v));
        }
        if (!Store::save()) _exit(3);
        if (write(report, &g, sizeof g) != sizeof g) _exit(4);
        if (rng() % 4 == 0) usleep(rng() % 2000);
    }
}

int failures = 0;
void fail(int kill, const std::string& what) {
    std::fprintf(stderr, "kill %d: %s\n", kill, what.c_str());
    ++failures;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: store_crash_test [KILLS] [DIR]   (default 1000 kills; DIR is emptied first, default a folder under /tmp)\n";
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return std::fputs(usage, stdout), 0;
    int kills = 1000;
    const char* bad = nullptr;
    if (argc > 1) {
        char* end = nullptr;
        long n = std::strtol(argv[1], &end, 10);
        if (*end || end == argv[1] || n < 1 || n > 1000000) bad = argv[1];
        kills = static_cast<int>(n);
    }
    if (!bad && argc > 2 && argv[2][0] == '-') bad = argv[2];
    if (!bad && argc > 3) bad = argv[3];
    if (bad) {
        std::fprintf(stderr, "store_crash_test: refused argument '%s' (KILLS from 1 to 1000000, then a folder)\n%s", bad, usage);
        return 2;
    }
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("store-crash-" + std::to_string(getpid()));
    fs::path scratch = dir.string() + "-copy";
    fs::remove_all(dir);
    fs::create_directories(dir);
    brunthe::Log::setSink([](brunthe::LogLevel l, const std::string& m) {
        if (l == brunthe::LogLevel::Error) std::fprintf(stderr, "store: %s\n", m.c_str());
    });
    std::mt19937 rng(20261223);
    int inFlight = 0, copies = 0, last = 0;
    for (int k = 1; k <= kills && failures < 5; ++k) {
        int pipefd[2];
        if (pipe(pipefd) != 0) return 2;
        pid_t pid = fork();
        if (pid < 0) return 2;
        if (pid == 0) {
            close(pipefd[0]);
            brunthe::Log::setSink({});
            child(dir.string(), pipefd[1], static_cast<unsigned>(rng()));
        }
        close(pipefd[1]);
        int g = 0, reported = 0;
        if (read(pipefd[0], &g, sizeof g) == sizeof g) reported = g;  // one save done
        usleep(std::uniform_int_distribution<int>(0, 15000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while (read(pipefd[0], &g, sizeof g) == sizeof g) reported = g;
        close(pipefd[0]);
        if (!WIFSIGNALED(status)) {
            fail(k, "the child ended by itself (status " + std::to_string(status) + ")");
            continue;
        }
        if (reported <= last) fail(k, "no save completed");

        Store::open(dir.string());
        int now = Store::getInt("GEN");
        if (now != reported && now != reported + 1)
            fail(k, "holds generation " + std::to_string(now) + ", the last completed save was " + std::to_string(reported));
        else if (Store::all() != generation(now))
            fail(k, "generation " + std::to_string(now) + " is not whole");
        if (now == reported + 1) ++inFlight;
        last = now;
        Store::close();
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find("damaged") != std::string::npos)
                fail(k, "a file was moved aside: " + e.path().string());

        if (k % 20 == 0) {
            // The copy the store would restore from is whole too.
            fs::remove_all(scratch);
            fs::copy(dir, scratch);
            std::ofstream(scratch / "prefs.db", std::ios::trunc) << "damaged";
            fs::remove(scratch / "prefs.db-wal");
            brunthe::Log::setSink({});
            Store::open(scratch.string());
            int copy = Store::getInt("GEN");
            if (copy < reported || copy > now || Store::all() != generation(copy))
                fail(k, "the last good copy holds generation " + std::to_string(copy) + ", not whole or too old");
            Store::close();
            ++copies;
            brunthe::Log::setSink([](brunthe::LogLevel l, const std::string& m) {
                if (l == brunthe::LogLevel::Error) std::fprintf(stderr, "store: %s\n", m.c_str());
            });
        }
    }
    fs::remove_all(dir);
    fs::remove_all(scratch);
    std::printf("store crash test: %d kills during saves, %d failures; the save in flight had landed %d times; %d copies checked whole\n",
                kills, failures, inFlight, copies);
    return failures ? 1 : 0;
}
