/*
 * Keeps cached files in one folder under the data folder and accepts only plain names. The has,
 * write and read methods all go through pathOf, which gives an empty path for a refused name. A
 * write makes the folder on demand, fills a temporary file there, renames it over the entry and
 * then reports the change to the page.
 */
#include "CacheFolder.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "BrowserPage.h"
#include "Files.h"
#include "Log.h"

namespace fs = std::filesystem;

namespace brunthe {

CacheFolder::CacheFolder(std::string folder) : path_(Files::join(Files::dataFolder(), folder)) {}

bool CacheFolder::plainName(const std::string& name) {
    // Refusing a leading dot also rules out "." and "..", and keeps entries apart from the
    // ".part-" temporaries.
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    for (unsigned char ch : name)
        if (!(std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.')) return false;
    return true;
}

bool CacheFolder::ensure() const {
    std::error_code ec;
    if (fs::is_directory(path_, ec)) return true;
    fs::create_directories(path_, ec);
    if (ec || !fs::is_directory(path_, ec)) {
        Log::error("cache: cannot make " + path_);
        return false;
    }
    return true;
}

std::string CacheFolder::pathOf(const std::string& name) const {
    return plainName(name) ? Files::join(path_, name) : std::string();
}

bool CacheFolder::has(const std::string& name) const {
    std::string p = pathOf(name);
    std::error_code ec;
    // The status is that of the name itself, so a link counts as absent and read refuses it too.
    return !p.empty() && fs::is_regular_file(fs::symlink_status(p, ec));
}

bool CacheFolder::write(const std::string& name, const std::string& bytes) const {
    std::string target = pathOf(name);
    if (target.empty()) {
        Log::error("cache: refused the file name '" + name + "'");
        return false;
    }
    if (!ensure()) return false;
    static std::atomic<unsigned> serial{0};
    // The process number and the counter keep two writers, in one process or in several, off the
    // same temporary file.
    std::string tmp = Files::join(path_, ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::error_code ec;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the test makes a full disk show here, while the old entry is still in
        // place.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            Log::error("cache: cannot write " + target);
            return false;
        }
    }
    // A rename replaces the entry itself: a link placed at the name is not followed.
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        Log::error("cache: cannot write " + target);
        return false;
    }
    page::filesWritten();
    return true;
}

std::optional<std::string> CacheFolder::read(const std::string& name, std::size_t maxBytes) const {
    if (!has(name)) return std::nullopt;
    std::error_code ec;
    auto size = fs::file_size(pathOf(name), ec);
    if (ec || size > maxBytes) return std::nullopt;
    return Files::readText(pathOf(name));
}

}  // namespace brunthe
