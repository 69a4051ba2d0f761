// Pictures from outside (promotion icons, posters, cached files): the header
// check, then decoding of whatever it lets through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Sprites.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (brunthe::Sprites::addEncoded("fuzz", bytes, 100, &why)) brunthe::Sprites::clear();
    return 0;
}
