#pragma once
// Picture files made byte by byte: headers that claim any size, for the
// checks that must refuse a picture before anything decodes it.
#include <cstdint>
#include <string>

namespace brunthe::test {

inline void putBe32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A PNG signature and IHDR chunk for `width` x `height` (1-bit grey), then
// `padding` bytes of junk where the picture data would be.
inline std::string pngClaiming(std::uint32_t width, std::uint32_t height, size_t padding = 0) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    putBe32(s, 13);
    s += "IHDR";
    putBe32(s, width);
    putBe32(s, height);
    s += std::string("\x01\x00\x00\x00\x00", 5);
    putBe32(s, 0);  // CRC, never read before the size is judged
    s.append(padding, '\0');
    return s;
}

// A JPEG's start, an APP0 segment and a baseline frame header for `width` x `height`.
inline std::string jpegClaiming(unsigned width, unsigned height) {
    std::string s("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    s += std::string("\xFF\xC0\x00\x0B\x08", 5);
    s.push_back(static_cast<char>(height >> 8));
    s.push_back(static_cast<char>(height & 0xFF));
    s.push_back(static_cast<char>(width >> 8));
    s.push_back(static_cast<char>(width & 0xFF));
    s += std::string("\x01\x01\x11\x00", 4);
    return s;
}

}  // namespace brunthe::test
