#pragma once
// Reads a short video file from outside (a promotion clip in the video cache)
// frame by frame into RGBA pixels, on whatever thread calls it (VideoClip runs
// it on a worker). Only MP4/QuickTime files of the usual phone codecs are
// opened; the file's size, and the size of its pictures from the container's
// header, are judged against the limits before any frame is decoded, and every
// decoded picture is judged again before it is converted. Pictures are scaled
// down to at most `outMaxSide` pixels a side: a tile needs no more.
//
// A frame's time runs on across loops: rewind() starts the file again and the
// next frame's time is the loop's length later, so a player can compare one
// clock with it. The browser build has no decoder: available() is false and
// nothing opens.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PictureSize.h"

namespace brunthe {

struct VideoLimits {
    PictureLimits picture;                       // the decoded pictures (side and bytes)
    std::size_t maxFileBytes = std::size_t{16} << 20;
    int outMaxSide = 256;                        // the frames handed out
};

struct VideoFrame {
    int width = 0, height = 0;
    double time = 0;                        // seconds from the first frame of the first loop
    std::vector<std::uint32_t> pixels;      // 0xRRGGBBAA, top row first (Sprites' layout)
};

class VideoReader {
public:
    enum class Step { Frame, End, Failed };

    VideoReader();
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    static bool available();

    // False with the reason in `why` when the file is missing, too large, not a
    // video we take, or beyond the limits.
    bool openFile(const std::string& path, std::string& why, const VideoLimits& limits = {});
    // The same from bytes in memory (kept by the reader while it is open).
    bool openBytes(std::string bytes, std::string& why, const VideoLimits& limits = {});

    // The next frame; End at the end of the file (rewind() to loop); Failed
    // with the reason when the file turns out damaged.
    Step next(VideoFrame& out, std::string& why);
    // Back to the first frame, which comes a loop's length after the last one.
    bool rewind(std::string& why);

    int width() const;   // of the decoded pictures, as the container says
    int height() const;
    int framesThisLoop() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brunthe
