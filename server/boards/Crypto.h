#pragma once
// Token secrets and their hashes.
#include <cstddef>
#include <string>

namespace boards {

// n random bytes from the kernel's generator (getrandom), as 2n hex digits.
// Throws std::runtime_error when the kernel gives none.
std::string randomHex(std::size_t n);

std::string sha256Hex(const std::string& text);
std::string sha1Hex(const std::string& text);

}  // namespace boards
