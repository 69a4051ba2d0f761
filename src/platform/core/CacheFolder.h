#pragma once
// A cache folder under the data folder whose files are named by the game (a
// hash of a web address and an extension). A write goes only to a plain name
// directly inside the folder, through a temporary file in the same folder and a
// rename, so nothing a server sends and no address can place a file elsewhere
// or leave half a file.
#include <cstddef>
#include <optional>
#include <string>

namespace brunthe {

class CacheFolder {
public:
    // `folder`: a path relative to the data folder ("ImageCache").
    explicit CacheFolder(std::string folder);

    // Letters, digits, '-', '_' and '.', not starting with '.', at most 128 long.
    static bool plainName(const std::string& name);

    const std::string& path() const { return path_; }
    // Creates the folder when missing; false when it cannot be made (or is no folder).
    bool ensure() const;
    // The file's path, or "" for a name that is not plain.
    std::string pathOf(const std::string& name) const;
    bool has(const std::string& name) const;
    bool write(const std::string& name, const std::string& bytes) const;
    // The whole file when it is at most maxBytes long.
    std::optional<std::string> read(const std::string& name, std::size_t maxBytes) const;

private:
    std::string path_;
};

}  // namespace brunthe
