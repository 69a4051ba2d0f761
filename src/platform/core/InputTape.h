#pragma once
// A tape of what reached the game, frame by frame: each frame's real time step
// and every input of that frame in the order it arrived, from the devices (the
// window's pointer, keys, touches, game controllers, its size) and from the
// runner's script. Played back into a fresh run with the same start, it gives
// the same frames.
//
// The runner owns the tape and makes it active. Recording, the runner opens
// every frame with beginFrame(dt) before Engine::frame(dt), and the devices and
// the script note() what they apply. Playing, the runner takes each frame's
// time step from nextFrame() and the devices and the script, instead of reading
// their own sources, apply the frame's inputs of their phase (inputs()).
//
// Frames are kept as runs: frames in a row with the same time step and no input
// take one entry, so a headless run costs next to nothing and a window frame a
// few bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brunthe {

// One input of a frame, as its device or the script gave it.
struct TapeInput {
    enum class Kind : std::uint8_t {
        Pointer,  // the primary pointer: held, x, y in screen pixels
        Key,      // a key of Input (Key): code, held
        Steer,    // a steering key of the desktop keyboard (DeviceKey): code, held
        Pad,      // a game controller's stick: code = player, x, y
        Touch,    // an extra finger: code = its id, held, x, y
        Screen,   // the screen's size in pixels: x, y
        Release,  // everything held let go (the window lost focus)
        Script,   // a scripted action's part: name = its kind, value = its JSON text
        Ready,    // background work first seen done: code = its number (Background.h)
        Letter,   // a letter typed on a keyboard: code = its capital, 'A' to 'Z'
    };
    // Who takes it: the devices' system, the script's, or the background work's poll.
    enum class Phase : std::uint8_t { Devices, Script, Background };

    Kind kind = Kind::Pointer;
    bool held = false;
    int code = 0;
    float x = 0, y = 0;
    std::string name, value;

    static TapeInput of(Kind kind, bool held = false, int code = 0, float x = 0, float y = 0) {
        TapeInput in;
        in.kind = kind;
        in.held = held;
        in.code = code;
        in.x = x;
        in.y = y;
        return in;
    }
    static TapeInput script(std::string kind, std::string value) {
        TapeInput in;
        in.kind = Kind::Script;
        in.name = std::move(kind);
        in.value = std::move(value);
        return in;
    }

    Phase phase() const {
        return kind == Kind::Script ? Phase::Script : kind == Kind::Ready ? Phase::Background : Phase::Devices;
    }
    bool operator==(const TapeInput&) const = default;
};

class InputTape {
public:
    enum class Mode { Record, Play };

    // A run of frames: `frames` frames of time step `dt`; a frame with inputs is
    // a run of one, its inputs `inputs` entries of inputs() from `firstInput`.
    struct Run {
        double dt;
        std::uint32_t frames;
        std::uint32_t firstInput;
        std::uint32_t inputs;
    };

    explicit InputTape(Mode mode = Mode::Record) : mode_(mode) {}

    // The tape the devices and the script talk to; none when the run has none.
    static InputTape* active() { return active_; }
    static void setActive(InputTape* tape) { active_ = tape; }
    static bool recording() { return active_ && active_->mode_ == Mode::Record; }
    static bool playing() { return active_ && active_->mode_ == Mode::Play; }

    Mode mode() const { return mode_; }
    // A recorded tape plays from its first frame; a played one records on at its end.
    void setMode(Mode mode) {
        mode_ = mode;
        open_ = false;
        rewind();
    }

    // ---- recording
    // The most frames a tape holds; later frames are not kept (full() turns true).
    void setLimit(std::uint64_t frames) { limit_ = frames; }
    bool full() const { return full_; }
    void beginFrame(double dt);
    void note(const TapeInput& in);

    // ---- building a tape from a file, then playing it
    void addRun(double dt, std::uint32_t frames);
    void addFrame(double dt, std::vector<TapeInput> inputs);
    // The next frame's time step; false after the last frame.
    bool nextFrame(double& dt);
    // The current frame's inputs of one phase, in their order (playing).
    std::vector<TapeInput> inputsOf(TapeInput::Phase phase) const;
    // Whether the current frame has an input of that kind and code (playing).
    bool has(TapeInput::Kind kind, int code) const;
    // Back to before the first frame.
    void rewind();
    // Frames handed out by nextFrame() so far.
    std::uint64_t played() const { return played_; }

    // ---- reading
    const std::vector<Run>& runs() const { return runs_; }
    std::size_t inputCount() const { return inputs_.size(); }
    TapeInput input(std::size_t i) const;
    std::uint64_t frameCount() const { return frames_; }
    // A tape to play of `count` frames from frame `first` (0-based, from the
    // tape's start; fewer when the tape is shorter).
    InputTape slice(std::uint64_t first, std::uint64_t count) const;
    // Drops every frame (and its inputs) before frame `first` (0-based, counted
    // from the tape's start), so that frame becomes the first.
    void dropBefore(std::uint64_t first);
    void clear();
    // Bytes held, roughly (benchmarks).
    std::size_t bytes() const;

private:
    // An input as kept: 20 bytes, a scripted action's texts beside it.
    struct Kept {
        TapeInput::Kind kind;
        bool held;
        int code;
        float x, y;
        std::uint32_t text;  // Script: its index in texts_
    };
    void keep(const TapeInput& in);

    static InputTape* active_;
    Mode mode_;
    std::vector<Run> runs_;
    std::vector<Kept> inputs_;
    std::vector<std::pair<std::string, std::string>> texts_;
    std::uint64_t frames_ = 0;
    std::uint64_t limit_ = ~0ull;
    bool full_ = false;
    bool open_ = false;  // a frame is open for note()
    // Playing: the run and the frame within it, and the frame handed out last.
    std::size_t run_ = 0;
    std::uint32_t inRun_ = 0;
    std::size_t currentRun_ = ~std::size_t{0};
    std::uint64_t played_ = 0;
};

}  // namespace brunthe
