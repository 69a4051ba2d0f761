#pragma once
// The last knock-out of a match shown again, from the end screen.
//
// Every scene load is a match's start: this keeps what the game holds outside
// the scene at that moment (clocks, random numbers, input, the class-wide
// records, the store in memory, the script's and the phone side's state), and
// the runner's tape keeps every frame's step and inputs from there. Asked for
// the replay (KnockOutReplayPort), once the frame is over it puts that state
// back, loads the scene again and plays the match's frames from the tape:
// silently and without drawing up to kLead seconds before the last fighter's
// death, then those seconds and kTail after it drawn with the fight camera,
// slowed kSlow times in a window (headless: screenshots, --every apart), then
// the rest without drawing up to the frame that asked. The game is then where
// it was, and says so ({"ev": "replay", "state": "end", "same": true}); the
// store in memory is put back as it was in any case, and no save of the
// replayed match reaches the disk.
//
// Events: {"ev": "replay", "state": "start", "from", "to", "knockOut"} (real
// seconds of the match's clock) and, after it, one {"ev": "screenshot",
// "path", "replay": true, "at"} per picture, then {"ev": "replay", "state":
// "end", "same", "frames", "shots"}.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Engine.h"
#include "MatchPorts.h"

namespace brunthe {

class InputTape;
class ScriptedInput;
namespace Zk {
class SimulatedPhone;
}

class KnockOutReplay : public EngineSystem, public KnockOutReplayPort {
public:
    static constexpr double kLead = 3.0;  // real seconds shown before the knock-out
    static constexpr double kTail = 0.8;  // and after it
    static constexpr double kSlow = 3.0;  // a window shows them this many times slower

    struct Setup {
        Engine* engine = nullptr;
        InputTape* tape = nullptr;  // the run's: recording, or a recording played
        ScriptedInput* script = nullptr;
        Zk::SimulatedPhone* phone = nullptr;
        bool keepAll = false;  // the tape keeps the whole run (--record)
        std::string screenshots;  // headless pictures of the shown seconds
        double every = 0.5;
        bool window = false;
    };
    explicit KnockOutReplay(Setup setup);
    ~KnockOutReplay() override;

    // A replay is running: the frames are the replay's, not the run's.
    static bool running();

    // EngineSystem: a scene load is a match's start.
    void sceneLoading(const std::string& name, const nlohmann::json& doc) override;

    // KnockOutReplayPort
    bool knockOutReplayable() const override;
    void replayKnockOut() override;

    bool requested() const { return requested_; }
    // The replay, between two frames of the run (the runner calls it after the
    // frame that asked). `quit` ends it early (the window closed).
    void run(const std::function<bool()>& quit);

private:
    struct Snapshot;
    struct Fingerprint;
    Snapshot take() const;
    void putBack(const Snapshot& s);
    Fingerprint fingerprint() const;
    std::uint64_t tapeFrames() const;

    Setup setup_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::unique_ptr<Snapshot> start_;
    std::string scene_;
    std::uint64_t startIndex_ = 0;  // the match's first frame on the tape
    bool startUsable_ = false;      // the match started from a state a replay can start from
    bool restoring_ = false;
    bool requested_ = false;
    bool knockOut_ = false;
    double knockOutAt_ = 0;  // real time of the last death
    int runs_ = 0;
};

}  // namespace brunthe
