// A language table from outside: read, then every text formatted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Texts.h"

using namespace brunthe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextTable t;
    std::string error;
    if (!TextTable::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", t, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    size_t n = 0;
    for (auto& [k, v] : t.texts) n += k.size() + v.size();
    return n == static_cast<size_t>(-1);
}
