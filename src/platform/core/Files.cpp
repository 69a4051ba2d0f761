/*
 * Resolves the data and content folders, and reads, writes and probes whole files. For either
 * folder an override set by the program wins over the environment, which wins over a default or a
 * search. The overrides are shared by all threads without a lock, so set them before other threads
 * ask. Both writers go through one routine that fills a temporary file and renames it over the
 * target.
 */
#include "Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "BrowserPage.h"
#include "Log.h"

namespace fs = std::filesystem;

namespace brunthe {

namespace {

std::string& dataOverride() {
    static std::string s;
    return s;
}
std::string& contentOverride() {
    static std::string s;
    return s;
}

// An unset variable and an empty one look the same to callers, so both fall through to the next
// choice.
std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string defaultDataFolder() {
    // XDG says a relative value is invalid and must be ignored.
    std::string xdg = envOr("XDG_DATA_HOME");
    // With /srv/data the result is /srv/data/brunthe; with srv/data the value is passed over and
    // HOME decides.
    if (!xdg.empty() && xdg.front() == '/') return (fs::path(xdg) / "brunthe").string();
    std::string home = envOr("HOME");
    if (!home.empty()) return (fs::path(home) / ".local" / "share" / "brunthe").string();
    return (fs::current_path() / "brunthe-data").string();
}

bool isContentDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string findContentFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        // For a program at /opt/app/bin/run this tries /opt/app/bin/content, then
        // /opt/app/content.
        for (const fs::path& base : {dir, dir.parent_path()})
            if (isContentDir(base / "content")) return (base / "content").string();
    }
    fs::path cwd = fs::current_path(ec);
    if (!ec) {
        for (fs::path p = cwd;; p = p.parent_path()) {
            if (isContentDir(p / "content")) return (p / "content").string();
            // The root is its own parent, which ends the climb. From /a/b the tries are
            // /a/b/content, /a/content and /content.
            if (p == p.parent_path()) break;
        }
    }
    Log::warning("content folder not found (set BRUNTHE_CONTENT); using ./content");
    return "content";
}

}  // namespace

const std::string& Files::dataFolder() {
    // The environment is read on every call; each thread keeps its own copy,
    // since background work (downloads, the loopback servers) asks too.
    thread_local std::string fallback;
    // The caller gets a reference, not a copy. Without an override it points at this thread's
    // string, which the next call on the same thread rewrites, so copy the value to keep it.
    if (!dataOverride().empty()) return dataOverride();
    fallback = defaultDataFolder();
    return fallback;
}

void Files::setDataFolder(const std::string& dir) { dataOverride() = dir; }

const std::string& Files::contentFolder() {
    if (!contentOverride().empty()) return contentOverride();
    thread_local std::string env;  // read on every call, into each thread's own copy
    env = envOr("BRUNTHE_CONTENT");
    if (!env.empty()) return env;
    static const std::string found = findContentFolder();  // the search runs once, whichever thread asks first
    return found;
}

void Files::setContentFolder(const std::string& dir) { contentOverride() = dir; }

bool Files::exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string Files::makeTemporaryFolder(const std::string& prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp needs the six X at the end and overwrites them in place, hence the writable,
    // null-terminated buffer below.
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    return ::mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void Files::removeFolder(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

bool Files::makeFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        Log::error("cannot create folder " + path + ": " + ec.message());
        return false;
    }
    return true;
}

// A missing folder is created on the way and stays, even if the write check then fails. Each
// failing return sets why first and yields the false after the comma.
bool Files::usableFolder(const std::string& path, std::string& why) {
    std::error_code ec;
    if (path.empty()) return why = "no folder given", false;
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) return why = "it is not a folder", false;
    fs::create_directories(path, ec);
    if (ec) return why = "cannot create it (" + ec.message() + ")", false;
    if (!fs::is_directory(path, ec)) return why = "it is not a folder", false;
    // Only a real write shows it (permissions, a read-only mount, root's rights).
    std::string probe = join(path, ".write-check-" + std::to_string(::getpid()));
    // O_EXCL refuses a name that already exists, so the unlink below can only remove a file made
    // here.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return why = std::string("cannot write in it (") + std::strerror(errno) + ")", false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::optional<std::string> Files::readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::string> Files::readText(const std::string& path, std::size_t maxBytes, bool& tooLarge) {
    tooLarge = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char chunk[1 << 16];
    // The last, short read sets the fail state but still delivers bytes, which gcount() catches. A
    // file of 70000 bytes comes as 65536, then 4464, then a read of 0 ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        // Checked before appending, so text never outgrows the limit. With maxBytes 100, a file of
        // 100 bytes passes and one of 101 is refused.
        if (text.size() + static_cast<std::size_t>(in.gcount()) > maxBytes) {
            tooLarge = true;
            return std::nullopt;
        }
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    return text;
}

namespace {

bool writeThroughTemporary(const std::string& path, const std::string& text, bool ownerOnly) {
    fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The temporary file sits beside the target because a rename cannot cross file systems. The
    // process id keeps two programs writing the same path apart.
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            Log::error("cannot write " + path);
            return false;
        }
        if (ownerOnly) {
            // Before the first byte goes in, so the text is never readable by others.
            fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
            if (ec) {
                Log::error("cannot make " + path + " private: " + ec.message());
                out.close();
                fs::remove(tmp, ec);
                return false;
            }
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Pushes buffered bytes out now, so a full disk shows in the check below while the old
        // target is still untouched.
        out.flush();
        if (!out) {
            Log::error("cannot write " + path);
            out.close();
            fs::remove(tmp, ec);
            return false;
        }
    }
    // The target takes over the temporary file's permissions along with its content. A private
    // file later written with writeText() therefore gets default permissions, so keep to
    // writePrivateText() for it.
    fs::rename(tmp, target, ec);
    if (ec) {
        Log::error("cannot replace " + path + ": " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    page::filesWritten();
    return true;
}

}  // namespace

bool Files::writeText(const std::string& path, const std::string& text) {
    return writeThroughTemporary(path, text, false);
}

bool Files::writePrivateText(const std::string& path, const std::string& text) {
    return writeThroughTemporary(path, text, true);
}

std::string Files::join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    // An absolute b replaces a: joining /data and /tmp/x gives /tmp/x, while /data and x give
    // /data/x.
    return (fs::path(a) / b).string();
}

}  // namespace brunthe
