// Promotion clips from outside (the video cache): opening and checking the
// container, then decoding, looping and converting whatever it lets through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "VideoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brunthe::VideoLimits limits;
    limits.picture.maxSide = 1024;  // the same checks, with room for the fuzzer's speed
    limits.picture.maxDecodedBytes = std::size_t{4} << 20;
    limits.outMaxSide = 64;
    brunthe::VideoReader reader;
    std::string why;
    if (!reader.openBytes(std::string(reinterpret_cast<const char*>(data), size), why, limits)) return 0;
    brunthe::VideoFrame frame;
    for (int i = 0, loops = 0; i < 64; ++i) {
        auto step = reader.next(frame, why);
        if (step == brunthe::VideoReader::Step::Failed) break;
        if (step == brunthe::VideoReader::Step::End && (++loops > 2 || !reader.rewind(why))) break;
    }
    return 0;
}
