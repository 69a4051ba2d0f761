#include "VideoClip.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "Background.h"
#include "Sprites.h"

namespace brunthe {

struct VideoClip::Shared {
    std::mutex m;
    std::condition_variable cv;
    std::deque<VideoFrame> ahead;  // decoded, not yet due
    bool stop = false;             // the clip asks the worker to go
    bool failed = false;           // the worker gave up (why)
    bool exited = true;            // no worker runs for this clip
    std::string why;
};

namespace {

using Clock = std::chrono::steady_clock;

// The worker: decodes up to kFramesAhead frames ahead, loops at the end, and
// leaves when the clip stops it, when the process ends or when the file fails.
void decode(const std::shared_ptr<VideoClip::Shared>& s, const std::string& path, const VideoLimits& limits) {
    auto give = [&](const std::string& why) {
        std::lock_guard<std::mutex> lock(s->m);
        s->failed = true;
        s->why = why;
        s->cv.notify_all();
    };
    VideoReader reader;
    std::string why;
    if (!reader.openFile(path, why, limits)) return give(why);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s->m);
            // stopAll() does not know this queue: look at it now and then.
            while (!s->stop && s->ahead.size() >= static_cast<size_t>(VideoClip::kFramesAhead) && !background::stopping())
                s->cv.wait_for(lock, std::chrono::milliseconds(50));
            if (s->stop) return;
        }
        if (background::stopping()) return give("the game is closing");
        VideoFrame frame;
        VideoReader::Step step = reader.next(frame, why);
        if (step == VideoReader::Step::End && reader.rewind(why)) continue;
        if (step != VideoReader::Step::Frame) return give(why);
        std::lock_guard<std::mutex> lock(s->m);
        s->ahead.push_back(std::move(frame));
        s->cv.notify_all();
    }
}
}  // namespace

VideoClip::VideoClip(std::string path, std::string spriteName, const VideoLimits& limits)
    : path_(std::move(path)), sprite_(std::move(spriteName)), shared_(std::make_shared<Shared>()) {
    if (!supported()) {
        fail("this build plays no video");
        return;
    }
    shared_->exited = false;
    background::spawn([s = shared_, path = path_, limits] {
        decode(s, path, limits);
        std::lock_guard<std::mutex> lock(s->m);
        s->exited = true;
        s->cv.notify_all();
    });
}

VideoClip::~VideoClip() {
    std::unique_lock<std::mutex> lock(shared_->m);
    shared_->stop = true;
    shared_->cv.notify_all();
    shared_->cv.wait(lock, [&] { return shared_->exited; });
}

void VideoClip::fail(const std::string& why) {
    state_ = State::Failed;
    error_ = why;
    std::lock_guard<std::mutex> lock(shared_->m);
    shared_->stop = true;
    shared_->ahead.clear();
    shared_->cv.notify_all();
}

bool VideoClip::advance(double seconds) {
    if (state_ == State::Failed) return false;
    if (std::isfinite(seconds) && seconds > 0) clock_ += seconds;
    const bool settled = background::settled();
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(kSettledWaitSeconds));
    std::optional<VideoFrame> due;
    std::string failure;
    {
        std::unique_lock<std::mutex> lock(shared_->m);
        for (;;) {
            if (!shared_->ahead.empty()) {
                if (shared_->ahead.front().time > clock_) break;  // the next one is for later
                due = std::move(shared_->ahead.front());
                shared_->ahead.pop_front();
                shared_->cv.notify_all();
                continue;
            }
            if (shared_->failed) {
                failure = shared_->why;
                break;
            }
            if (!settled) break;  // shown when it comes
            // Settled: the frame after the last one due must be known.
            if (shared_->cv.wait_until(lock, deadline) == std::cv_status::timeout && shared_->ahead.empty() &&
                !shared_->failed) {
                failure = "the decoder gave no frame within " + std::to_string(static_cast<int>(kSettledWaitSeconds)) + " s";
                break;
            }
        }
    }
    bool changed = false;
    if (due) {
        frameTime_ = due->time;
        Sprites::add(sprite_, due->width, due->height, std::move(due->pixels));
        ++shown_;
        changed = true;
    }
    if (!failure.empty()) {
        fail(failure);
    } else if (state_ == State::Opening && shown_ > 0) {
        state_ = State::Playing;
    }
    return changed;
}

}  // namespace brunthe
