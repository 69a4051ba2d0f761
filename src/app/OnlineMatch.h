#pragma once
// An online versus match as the frame loop sees it: the room's lockstep
// session, the sticks of both players before each frame, the world's checksum
// once a second of simulated time, and what ends the match early (a desync, a
// player who did not come back, a room that could not be reached).
//
// Before each frame the loop calls beforeFrame(): this side's stick (its
// devices' sum of both players' axes: the local person steers whichever
// player this side is) goes out for a later frame, and the frame may run only
// when both sticks for it are there (Hold: draw and poll, or wait, and ask
// again). After the frame, afterFrame() sends a checksum when one is due.
//
// Events: {"ev": "room", "code"} as soon as the server gives the code,
// {"ev": "online", "state": "playing", "side", "code"}, {"ev": "online",
// "state": "delay", "frames", "roundTripMs"} when the input delay changes,
// {"ev": "online", "state": "peerAway"} / "peerBack", and at an early end
// {"ev": "online", "state": "desync", "frame", "recording"} (the recording of
// this side kept in the data folder), "forfeit" (this side won: the other did
// not come back), "failed" with its "reason".
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Lockstep.h"

namespace brunthe {

class Engine;

class OnlineMatch {
public:
    struct Config {
        std::string server;  // ws://HOST:PORT of the board server
        std::string room = "new";
        double dt = 1.0 / 60.0;
        int fixedDelay = 0;
        double dropAt = -1, dropFor = 0;  // the test aid: simulated second, wall seconds
        // Writes this side's recording to a path, for a desync's report.
        std::function<bool(const std::string& path)> saveRecording;
    };
    enum class Step { Go, Hold, Over };

    explicit OnlineMatch(Config config);
    ~OnlineMatch();

    // The build's name on the wire: another build on the other side is refused
    // (the arithmetic of a browser build has not been shown to be the same).
    static std::string buildName();
    // The stored keys a versus fight reads, which the creator's setup carries.
    static const std::vector<std::string>& fightKeys();
    // The creator's setup: seed, scene, frame time and the fight's stored keys.
    static nlohmann::json makeSetup(unsigned long long seed, const std::string& scene, double dt);
    // The joiner takes the fight's stored keys (in memory; saves held).
    static void applyStoredKeys(const nlohmann::json& setup);

    // The creator's setup as the joiner runs it; false when it is not one this game can run.
    static bool readSetup(const nlohmann::json& setup, unsigned long long& seed, std::string& scene, double& dt);
    // A versus fighter of this side gets the autoplay driver, aimed at the other.
    static void addAutoPlay(Engine& engine, int side);

    // The board token for the server: the boards' registration, kept in the data folder.
    static std::string signIn(const std::string& server, std::string& error);

    // Opens the room (creating it, or joining Config::room) and waits, at most
    // `seconds`, until both players are in. False with `error` set.
    bool connectAndWait(const nlohmann::json& setup, double seconds, std::string& error);

    // A session whose room both players are in already (the title's room).
    void adopt(std::unique_ptr<LockstepSession> session);

    Step beforeFrame(std::uint64_t frame);
    void afterFrame(std::uint64_t frame);
    // Headless: blocks (polling the network) until the frame may run or the match is over.
    Step waitForFrame(std::uint64_t frame);

    LockstepSession& session() { return *session_; }
    void setFrameTime(double dt);
    bool over() const { return over_; }
    // Over in a way that ends the run: a desync, the room lost (not a win by forfeit).
    bool endedEarly() const { return over_ && !session_->wonByForfeit(); }
    // The checksum of the world: every body, every fighter's health, the match's state.
    static std::uint64_t worldChecksum();
    static double now();

private:
    void finish();

    Config config_;
    std::unique_ptr<LockstepSession> session_;
    std::uint64_t checksumEvery_ = 60;
    bool over_ = false, playing_ = false, away_ = false, dropped_ = false;
    int shownDelay_ = -1;
    double holdSince_ = -1;
};

}  // namespace brunthe
