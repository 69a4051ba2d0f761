#pragma once
// The online room the title's panel opens (OnlineLobby): create or join by
// code on the configured board server, wait for the other player, then the
// versus match in lockstep. It lives for the whole run on an object of its
// own; the runner's frame loop asks it, between frames, whether a match is
// to start (startMatchIfDue) and, before each frame of the match, for both
// players' sticks (match()).
//
// The server: the runner's --online ws://HOST:PORT, else the boards' address
// (--boards or the stored BOARDS_ADDRESS) with ws:// for http://.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Background.h"
#include "Lockstep.h"
#include "Object.h"
#include "OnlineLobby.h"
#include "OnlineMatch.h"
#include "Store.h"

namespace brunthe {

class Engine;
struct Recording;

class OnlineRoom : public Component, public OnlineLobby {
    BRUNTHE_COMPONENT(OnlineRoom)
public:
    static inline Ref<OnlineRoom> Instance;
    std::string server;  // ws://HOST:PORT; empty: none configured
    // Writes this side's recording of the match (its scene, seed and store as
    // it began, the frames since) to a path, for a desync's report.
    std::function<bool(const std::string& path, const std::string& scene, unsigned long long seed,
                       const std::map<std::string, Store::Value>& store)>
        saveRecording;

    static std::string configuredServer();
    // A room for the whole run, on an object of its own; a desync's recording
    // is the run's tape (the current scene's frames) under the match's start.
    static void provide(Engine& engine, Recording& record);

    void awake() override;
    void onDestroy() override;
    void update() override;

    const LifeToken& lifeToken() const override { return Component::lifeToken(); }
    void create() override;
    void join(const std::string& code) override;
    void leave() override;
    RoomStatus status() const override;

    // Between frames: both players are in and the match is to begin: the
    // versus scene is loaded from the room's setup, the frames count from 0.
    bool startMatchIfDue(Engine& engine);
    // The match in lockstep, while one runs.
    OnlineMatch* match() { return match_.get(); }
    std::uint64_t frame() const { return frame_; }
    void frameDone();

private:
    void open(const std::string& code);
    void failWith(const std::string& key);

    RoomStatus status_;
    std::string joinCode_;
    Pending<std::string> token_;
    bool signingIn_ = false;
    std::unique_ptr<LockstepSession> session_;
    std::unique_ptr<OnlineMatch> match_;
    std::string scene_;
    unsigned long long seed_ = 1;
    std::map<std::string, Store::Value> startStore_;
    std::uint64_t frame_ = 0;
    bool started_ = false;
    // The joiner's own store while the creator's fight keys stand in for it.
    std::unique_ptr<Store::Memory> ownStore_;
};

}  // namespace brunthe
