#pragma once
// The size a picture from outside says it has, read from its header before
// anything decodes it: a few hundred bytes of PNG can claim 60000x60000 pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brunthe {

struct PictureLimits {
    int maxSide = 4096;
    std::size_t maxDecodedBytes = std::size_t{64} << 20;  // RGBA8
};

// True with `width` and `height` when `bytes` is a PNG or JPEG picture whose
// header is whole and within `limits`; otherwise false with the reason.
bool checkPictureHeader(std::string_view bytes, int& width, int& height, std::string& why,
                        const PictureLimits& limits = {});
// The same limits for a size read elsewhere (a video's frames); `what` starts the reason.
bool checkPictureSize(std::uint64_t width, std::uint64_t height, std::string& why, const PictureLimits& limits = {},
                      const char* what = "the picture");

}  // namespace brunthe
