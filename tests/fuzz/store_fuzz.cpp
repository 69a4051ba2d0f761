// The store opener on a damaged data folder. The first byte says which files
// the rest becomes: bit 0 prefs.db, bit 1 prefs.db.bak, bit 2 prefs.db-wal
// (bit 3: prefs.db empty instead; bit 4: the store must hold the keys it saves,
// so an incomplete one is settled from the copy). The store opens, is read,
// saves and opens again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Log.h"
#include "Store.h"

using namespace brunthe;
namespace fs = std::filesystem;

namespace {

// The folder this run made, removed at exit (outlives the exit handler).
fs::path made;

void write(const fs::path& file, const uint8_t* data, size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const fs::path dir = [] {
        Log::setSink({});
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        made = base / ("brunthe-store-fuzz-" + std::to_string(::getpid()));
        std::atexit([] { fs::remove_all(made); });
        return made;
    }();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const uint8_t which = data[0];
    ++data;
    --size;
    if (which & 8) write(dir / "prefs.db", data, 0);
    else if (which & 1) write(dir / "prefs.db", data, size);
    if (which & 2) write(dir / "prefs.db.bak", data, size);
    if (which & 4) write(dir / "prefs.db-wal", data, size);

    const std::set<std::string> complete =
        which & 16 ? std::set<std::string>{"FUZZ", "NOTE"} : std::set<std::string>{};
    Store::open(dir.string(), complete);
    size_t text = 0;
    for (auto& [key, value] : Store::all())
        if (auto* s = std::get_if<std::string>(&value)) text += s->size() + key.size();
    Store::setInt("FUZZ", static_cast<int>(text));
    Store::setString("NOTE", std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
    Store::save();
    Store::close();
    Store::open(dir.string(), complete);
    Store::close();
    return 0;
}
