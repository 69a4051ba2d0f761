#pragma once
// Small MP4 clips made at test time with the ffmpeg command (scripts/setup
// installs it): a good one, two cut short, one too wide, and bytes that are no
// video at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Files.h"

namespace brunthe::test {

enum class Clip {
    Good,      // 64x48, 10 frames a second, 1 s, every frame different
    Cut,       // the good clip's first half, its header (at the end) lost
    CutData,   // header first, the pictures cut off two thirds of the way
    TooWide,   // 4112x16: beyond 4096 a side
    NotVideo,  // text
};

// Writes the clip into `folder` as `name` and returns its path ("" and a test failure when ffmpeg fails).
inline std::string makeClip(const std::string& folder, const std::string& name, Clip kind) {
    namespace fs = std::filesystem;
    const std::string path = (fs::path(folder) / name).string();
    auto ffmpeg = [&](const std::string& source, const std::string& out, bool headerFirst) {
        std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i '" + source +
                          "' -c:v libx264 -pix_fmt yuv420p -an " + (headerFirst ? "-movflags +faststart " : "") + "'" +
                          out + "'";
        int rc = std::system(cmd.c_str());
        EXPECT_EQ(rc, 0) << cmd << " (is ffmpeg installed? scripts/setup)";
        return rc == 0;
    };
    auto cut = [&](double share) {
        auto bytes = Files::readText(path);
        if (!bytes) return false;
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes->data(),
                                                                      static_cast<std::streamsize>(bytes->size() * share));
        return true;
    };
    const std::string good = "testsrc2=size=64x48:rate=10:duration=1";
    bool ok = true;
    switch (kind) {
        case Clip::Good: ok = ffmpeg(good, path, true); break;
        case Clip::Cut: ok = ffmpeg(good, path, false) && cut(0.5); break;
        case Clip::CutData: ok = ffmpeg(good, path, true) && cut(0.66); break;
        case Clip::TooWide: ok = ffmpeg("color=c=red:size=4112x16:rate=10:duration=0.2", path, true); break;
        case Clip::NotVideo: std::ofstream(path, std::ios::binary) << "no video here, only a few words\n"; break;
    }
    return ok ? path : std::string();
}

}  // namespace brunthe::test
