/*
 * Finds the width and height a picture claims by reading fixed PNG offsets or walking JPEG
 * segments, then judges them against the limits. The leading bytes choose the reader, and its
 * result goes through the size check that other callers can also use directly. Each failure fills
 * in the reason, and the caller's width and height are written only after every check has passed.
 */
#include "PictureSize.h"

#include <cstdint>

namespace brunthe {

namespace {

// The caller must make sure that at + 3 is inside the view. Each char passes through uint8_t
// first, since a signed one of 0x80 or more would spread its sign over the higher bytes.
std::uint32_t be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
unsigned be16(std::string_view b, std::size_t at) {
    return (unsigned(std::uint8_t(b[at])) << 8) | unsigned(std::uint8_t(b[at + 1]));
}

// 33 bytes are the signature (8), the chunk's length (4) and type (4), its data (13) and its
// checksum (4), so the offsets read here stay in range.
bool pngSize(std::string_view b, std::uint32_t& w, std::uint32_t& h, std::string& why) {
    // Signature, then the first chunk must be IHDR (length 13).
    if (b.size() < 33) {
        why = "the PNG header is cut short";
        return false;
    }
    if (be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") {
        why = "the PNG does not start with its IHDR chunk";
        return false;
    }
    w = be32(b, 16);
    h = be32(b, 20);
    return true;
}

bool jpegSize(std::string_view b, std::uint32_t& w, std::uint32_t& h, std::string& why) {
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (std::uint8_t(b[i]) != 0xFF) {
            why = "the JPEG's markers are broken";
            return false;
        }
        const unsigned marker = std::uint8_t(b[i + 1]);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;  // the picture data starts before any frame header
        const unsigned length = be16(b, i + 2);
        if (length < 2) break;
        // C4, C8 and CC lie among the frame markers but do not start a frame.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || i + 9 > b.size()) break;
            h = be16(b, i + 5);
            w = be16(b, i + 7);
            return true;
        }
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // leads to 20.
        i += 2 + length;
    }
    why = "the JPEG has no frame header";
    return false;
}

}  // namespace

bool checkPictureHeader(std::string_view bytes, int& width, int& height, std::string& why, const PictureLimits& limits) {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    std::uint32_t w = 0, h = 0;
    if (bytes.substr(0, 8) == kPng) {
        if (!pngSize(bytes, w, h, why)) return false;
    } else if (bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xD8 &&
               std::uint8_t(bytes[2]) == 0xFF) {
        if (!jpegSize(bytes, w, h, why)) return false;
    } else {
        why = "not a PNG or JPEG picture";
        return false;
    }
    if (!checkPictureSize(w, h, why, limits, "the picture")) return false;
    width = int(w);
    height = int(h);
    return true;
}

bool checkPictureSize(std::uint64_t w, std::uint64_t h, std::string& why, const PictureLimits& limits, const char* what) {
    if (w == 0 || h == 0) {
        why = std::string(what) + " says it is empty";
        return false;
    }
    // The sides are tested first, which keeps the product within 64 bits. By default 4096x4096
    // takes exactly 64 MB and passes.
    if (w > std::uint64_t(limits.maxSide) || h > std::uint64_t(limits.maxSide) || w * h * 4 > limits.maxDecodedBytes) {
        why = std::string(what) + " is " + std::to_string(w) + "x" + std::to_string(h) + ", beyond " +
              std::to_string(limits.maxSide) + "x" + std::to_string(limits.maxSide) + " or " +
              std::to_string(limits.maxDecodedBytes >> 20) + " MB decoded";
        return false;
    }
    return true;
}

}  // namespace brunthe
