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

class OnlineRoom : public Component, public OnlineLobby {
    BRUNTHE_COMPONENT(OnlineRoom)
public:
    static inline Ref<OnlineRoom> Instance;
    std::string server;  // ws://HOST:PORT; empty: none configured

    static std::string configuredServer();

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
    std::uint64_t frame_ = 0;
    bool started_ = false;
    // The joiner's own store while the creator's fight keys stand in for it.
    std::unique_ptr<Store::Memory> ownStore_;
};

}  // namespace brunthe
