#pragma once
// Folders a test makes for itself under the build's test folder
// (BRUNTHE_TEST_TMP): emptied when made, removed when the object goes, and
// left for a look when the test has failed.
#include <filesystem>
#include <string>

namespace brunthe::test {

// "<group>/<test name>-<pid>": a name of the running test's own, for tests that
// may run at the same time as others of their group.
std::string perTest(const std::string& group);

class TempFolder {
public:
    // <test folder>/<name>, empty.
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
    operator const std::filesystem::path&() const { return path_; }
    // Empties it again.
    void clear();

private:
    std::filesystem::path path_;
};

// A store on disk in a folder of its own (empty at first), open while the
// object lives; `dataFolder` makes it the game's data folder too, as a run's
// --data-dir does, until the object goes.
class TempStore {
public:
    explicit TempStore(const std::string& name, bool dataFolder = false);
    ~TempStore();
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    // What the next start of the game finds: the store closed and read again from its files.
    void reopen();
    const std::filesystem::path& path() const { return folder_.path(); }
    std::string dir() const { return folder_.string(); }

private:
    TempFolder folder_;
    bool dataFolder_;
    std::string previousData_;
};

}  // namespace brunthe::test
