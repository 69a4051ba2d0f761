#pragma once
// Whole-file access under the application's folders. The only place game code
// reaches the file system through.
#include <cstddef>
#include <optional>
#include <string>

namespace brunthe {

class Files {
public:
    // The persistent data folder: --data-dir, else $XDG_DATA_HOME/brunthe,
    // else ~/.local/share/brunthe.
    static const std::string& dataFolder();
    static void setDataFolder(const std::string& dir);

    // The content/ folder itself: BRUNTHE_CONTENT, else "content" beside the
    // executable or in its parent folder, else in the working directory or one
    // of its parents. setContentFolder overrides all of them.
    static const std::string& contentFolder();
    static void setContentFolder(const std::string& dir);

    static bool exists(const std::string& path);
    static bool makeFolders(const std::string& path);
    // Whether `path` is (or can be made) a folder that files can be written in:
    // false with `why` set, and nothing logged (the caller says it once).
    static bool usableFolder(const std::string& path, std::string& why);
    static std::optional<std::string> readText(const std::string& path);
    // The same for a file from outside that may be at most `maxBytes` long:
    // `tooLarge` says why nothing came back, and nothing beyond the limit is read.
    static std::optional<std::string> readText(const std::string& path, std::size_t maxBytes, bool& tooLarge);
    // Writes through a temporary file and a rename, so a reader never sees half a file.
    static bool writeText(const std::string& path, const std::string& text);
    // The same for a file only its owner may read or write (a secret of the player's).
    static bool writePrivateText(const std::string& path, const std::string& text);
    static std::string join(const std::string& a, const std::string& b);
    // A new empty folder of the run's own under the system's temporary folder
    // (empty text when none can be made), and removing a folder with all in it.
    static std::string makeTemporaryFolder(const std::string& prefix);
    static void removeFolder(const std::string& path);
};

} // namespace brunthe
