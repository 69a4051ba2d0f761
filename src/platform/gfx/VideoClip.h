#pragma once
// A looping, silent video drawn as a sprite. A worker (background::spawn)
// opens the file with VideoReader and decodes a few frames ahead; the game's
// thread moves the clip's own clock with advance() and puts the frame due into
// the sprite `spriteName` (the texture follows when it is drawn).
//
// The clock is the player's, not the decoder's: in settled mode (the headless
// runner) advance() waits, at most kSettledWaitSeconds, for the frame the clock
// needs, so the frame shown depends on the clock alone; in a window a late
// decoder only shows its frames late. A clip that does not open or decode
// ends Failed with the reason; the worker has stopped by then.
//
// The destructor stops the worker and waits for it; background::stopAll()
// stops any left at the end of the process.
#include <memory>
#include <string>

#include "VideoReader.h"

namespace brunthe {

class VideoClip {
public:
    enum class State { Opening, Playing, Failed };
    static constexpr double kSettledWaitSeconds = 5;
    static constexpr int kFramesAhead = 3;

    // False where there is no decoder (the browser build): no clip plays there.
    static bool supported() { return VideoReader::available(); }

    VideoClip(std::string path, std::string spriteName, const VideoLimits& limits = {});
    ~VideoClip();
    VideoClip(const VideoClip&) = delete;
    VideoClip& operator=(const VideoClip&) = delete;

    // Moves the clock on by `seconds` and shows the frame due; true when the sprite changed.
    bool advance(double seconds);

    State state() const { return state_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    const std::string& spriteName() const { return sprite_; }
    bool hasFrame() const { return shown_ > 0; }
    long framesShown() const { return shown_; }
    double clock() const { return clock_; }
    double frameTime() const { return frameTime_; }  // the time of the frame shown

    struct Shared;  // what the clip and its worker share

private:
    void fail(const std::string& why);

    std::string path_, sprite_;
    std::shared_ptr<Shared> shared_;
    State state_ = State::Opening;
    std::string error_;
    double clock_ = 0, frameTime_ = -1;
    long shown_ = 0;
};

}  // namespace brunthe
