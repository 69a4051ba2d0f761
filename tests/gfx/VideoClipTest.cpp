// Promotion clips: what the reader opens, refuses and loops, and the player's
// clock deciding the frame shown whatever the decoder's speed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "Background.h"
#include "Sprites.h"
#include "TempFolder.h"
#include "VideoClip.h"
#include "VideoClips.h"
#include "VideoReader.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

struct Settled {
    explicit Settled(bool on) { background::setSettled(on); }
    ~Settled() { background::setSettled(false); }
};

std::size_t hashOf(const std::vector<std::uint32_t>& px) {
    std::size_t h = 1469598103934665603ull;
    for (std::uint32_t p : px) h = (h ^ p) * 1099511628211ull;
    return h;
}

}  // namespace

TEST(VideoReader, OpensOnlyWholeClipsWithinTheLimitsAndLoopsTheGoodOne) {
    ASSERT_TRUE(VideoReader::available());
    TempFolder dir("video-reader");
    struct Case {
        const char* name;
        Clip clip;
        bool opens;
        const char* why;  // part of the reason it is refused (at open, or while decoding)
        std::size_t maxFileBytes = std::size_t{16} << 20;
    } cases[] = {
        {"cut", Clip::Cut, false, "not an MP4 video"},
        {"cut in its pictures", Clip::CutData, true, "does not decode"},
        {"too wide", Clip::TooWide, false, "4112x16, beyond 4096x4096"},
        {"no video", Clip::NotVideo, false, "not an MP4 video"},
        {"too long a file", Clip::Good, false, "bytes, beyond 1000", 1000},
        {"good", Clip::Good, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = makeClip(dir.string(), std::string(c.name) + ".mp4", c.clip);
        ASSERT_FALSE(path.empty());
        VideoLimits limits;
        limits.maxFileBytes = c.maxFileBytes;
        VideoReader r;
        std::string why;
        ASSERT_EQ(r.openFile(path, why, limits), c.opens) << why;
        if (!c.opens) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            continue;
        }
        std::vector<VideoFrame> frames;
        VideoReader::Step step;
        VideoFrame f;
        while ((step = r.next(f, why)) == VideoReader::Step::Frame && frames.size() < 100) frames.push_back(f);
        if (*c.why) {
            EXPECT_EQ(step, VideoReader::Step::Failed);
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            EXPECT_LT(frames.size(), 10u);
            continue;
        }
        ASSERT_EQ(step, VideoReader::Step::End) << why;
        ASSERT_EQ(frames.size(), 10u);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_NEAR(frames[i].time, 0.1 * i, 1e-6);
            EXPECT_EQ(frames[i].width, 64);
            EXPECT_EQ(frames[i].height, 48);
        }
        EXPECT_NE(hashOf(frames[0].pixels), hashOf(frames[5].pixels));
        ASSERT_TRUE(r.rewind(why)) << why;
        ASSERT_EQ(r.next(f, why), VideoReader::Step::Frame) << why;
        EXPECT_NEAR(f.time, 1.0, 1e-6) << "the second loop follows the first";
        EXPECT_EQ(hashOf(f.pixels), hashOf(frames[0].pixels));
    }
    // Frames are scaled down to what a tile needs.
    VideoLimits small;
    small.outMaxSide = 32;
    VideoReader r;
    std::string why;
    ASSERT_TRUE(r.openFile(makeClip(dir.string(), "small.mp4", Clip::Good), why, small)) << why;
    VideoFrame f;
    ASSERT_EQ(r.next(f, why), VideoReader::Step::Frame);
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.height, 24);
    EXPECT_EQ(f.pixels.size(), 32u * 24u);
    EXPECT_EQ(f.pixels[0] & 0xFF, 0xFFu) << "opaque";
}

// Settled, the frame shown is the one the clock is at, however slowly the
// player's frames come: two clips fed the same clock, one with pauses between
// its frames, show the same frames.
TEST(VideoClip, TheClockAloneDecidesTheFrameShownAndTheClipLoops) {
    Settled settled(true);
    TempFolder dir("video-clip");
    std::string path = makeClip(dir.string(), "good.mp4", Clip::Good);
    ASSERT_FALSE(path.empty());
    auto play = [&](const std::string& sprite, bool dawdle) {
        VideoClip clip(path, sprite);
        std::vector<std::pair<double, std::size_t>> shown;  // frame time, pixels, at every change
        for (int i = 0; i < 150; ++i) {  // 2.5 s of 1/60 s frames
            if (clip.advance(1.0 / 60)) shown.emplace_back(clip.frameTime(), hashOf(Sprites::get(sprite)->pixels));
            EXPECT_EQ(clip.state(), VideoClip::State::Playing) << clip.error();
            EXPECT_LE(clip.frameTime(), clip.clock() + 1e-9);
            EXPECT_GT(clip.frameTime() + 0.1, clip.clock() - 1e-9) << "the frame due, not an older one";
            if (dawdle && i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        return shown;
    };
    auto steady = play("test/video/a", false);
    auto dawdling = play("test/video/b", true);
    EXPECT_EQ(steady, dawdling);
    ASSERT_EQ(steady.size(), 25u) << "every frame of two and a half loops";
    EXPECT_NE(steady[0].second, steady[1].second) << "the picture moves";
    EXPECT_NEAR(steady[10].first, 1.0, 1e-6);
    EXPECT_EQ(steady[10].second, steady[0].second) << "and starts again";
}

TEST(VideoClip, AFileThatDoesNotPlayEndsFailedWithItsReason) {
    Settled settled(true);
    TempFolder dir("video-clip-bad");
    for (Clip c : {Clip::Cut, Clip::CutData, Clip::NotVideo}) {
        std::string path = makeClip(dir.string(), "bad.mp4", c);
        VideoClip clip(path, "test/video/bad");
        for (int i = 0; i < 120 && clip.state() != VideoClip::State::Failed; ++i) clip.advance(1.0 / 60);
        EXPECT_EQ(clip.state(), VideoClip::State::Failed) << path;
        EXPECT_FALSE(clip.error().empty());
        EXPECT_FALSE(clip.advance(1.0 / 60)) << "nothing more after a failure";
    }
}

// The worker goes when its clip goes, and when the process ends (stopAll)
// while the clip still lives: neither waits for the other.
TEST(VideoClip, ItsWorkerStopsWithTheClipOrWithStopAll) {
    TempFolder dir("video-clip-stop");
    std::string path = makeClip(dir.string(), "good.mp4", Clip::Good);
    {
        VideoClip clip(path, "test/video/stop");
        for (int i = 0; i < 5; ++i) clip.advance(1.0 / 60);
    }  // the worker waits for room ahead: the clip's going wakes it
    VideoClip clip(path, "test/video/stop");
    clip.advance(1.0 / 60);
    background::stopAll();  // joins every worker: this one notices and leaves
    for (int i = 0; i < 120 && clip.state() != VideoClip::State::Failed; ++i) clip.advance(1.0 / 60);
    EXPECT_EQ(clip.state(), VideoClip::State::Failed);
    EXPECT_EQ(clip.error(), "the game is closing");
    EXPECT_LE(clip.framesShown(), VideoClip::kFramesAhead + 1) << "nothing decoded after stopAll";
}
