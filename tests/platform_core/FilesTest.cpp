// Folders and whole-file access.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Files.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using brunthe::Files;

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied into a string because setenv and unsetenv may invalidate the pointer
    // getenv returned. A null value clears the variable, while "" sets it to an empty one; the
    // cases below need both.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; a string literal does.
    const char* name_;
    // Empty when the variable was not set, so the destructor removes it instead of leaving an
    // empty value behind.
    std::optional<std::string> old_;
};

}  // namespace

TEST(FilesTest, DataFolderFollowsOverrideThenXdgThenHome) {
    Files::setDataFolder("");
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/xdg/data", "/home/p", "/xdg/data/brunthe"},
        {nullptr, "/home/p", "/home/p/.local/share/brunthe"},
        {"", "/home/p", "/home/p/.local/share/brunthe"},
        {"relative/dir", "/home/p", "/home/p/.local/share/brunthe"},  // not a valid XDG value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(Files::dataFolder(), c.expected);
    }
    Files::setDataFolder("/from/flag");
    EXPECT_EQ(Files::dataFolder(), "/from/flag");
    Files::setDataFolder("");
}

TEST(FilesTest, WriteReplacesWholeFilesAndCreatesFolders) {
    brunthe::test::TempFolder dir("files-" + std::to_string(::getpid()));
    std::string file = Files::join((dir / "a" / "b").string(), "f.txt");
    EXPECT_FALSE(Files::exists(file));
    EXPECT_FALSE(Files::readText(file));
    // The length is given because a plain C string would end at the zero: 15 characters, the zero
    // and 11 more make 27.
    ASSERT_TRUE(Files::writeText(file, std::string("long first text\0with a zero", 27)));
    // Shorter than the first text, so bytes left over from it would show in the read below.
    ASSERT_TRUE(Files::writeText(file, "short"));
    EXPECT_EQ(Files::readText(file), "short");
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(file).parent_path()), {}), 1);  // no temporary left
    EXPECT_TRUE(Files::makeFolders((dir / "x" / "y").string()));
    EXPECT_TRUE(fs::is_directory(dir / "x" / "y"));
}

TEST(FilesTest, ContentFolderFromEnvironmentOrOverride) {
    // The override outlives a test, so the folder in force is read before it is cleared and set
    // again at the end.
    std::string saved = Files::contentFolder();
    Files::setContentFolder("");
    {
        EnvVar env("BRUNTHE_CONTENT", "/some/content");
        EXPECT_EQ(Files::contentFolder(), "/some/content");
    }
    Files::setContentFolder("/override");
    EXPECT_EQ(Files::contentFolder(), "/override");
    Files::setContentFolder(saved);
}
