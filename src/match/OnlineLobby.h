#pragma once
// What the title's online panel sees of a room of two players on the board
// server: create or join by code, the code, and how far the room has come.
// The link behind it (socket, lockstep, checksums) is the room's own business;
// the panel only calls these and draws the status.
#include <string>

#include "Ref.h"

namespace brunthe {

enum class RoomPhase {
    Idle,        // no room
    Connecting,  // asking the server for a room, or for the room of a code
    Waiting,     // the room is open and its code known; the other player is not here yet
    Starting,    // both players are here; the versus scene is being loaded
    Playing,     // the fight runs in lockstep
    PeerAway,    // the other player dropped; waiting for them to come back
    Ended,       // the match ended (a win, a desync, a player who did not come back)
    Failed,      // see RoomStatus::errorKey
};

struct RoomStatus {
    RoomPhase phase = RoomPhase::Idle;
    std::string code;      // six capital letters once the server has given it
    // A text key (content/texts) saying why, when Failed or Ended early:
    // "online.error.network", "online.error.no_room", "online.error.full",
    // "online.error.build" (the other side runs another build), "online.error.desync",
    // "online.error.peer_gone" (ended: the other player did not come back).
    std::string errorKey;
    int side = 0;              // 1: the player who made the room (player one), 2: the one who joined
    int inputDelayFrames = 0;  // shown in the HUD while Playing
    int roundTripMs = 0;
    double peerAwaySeconds = 0;    // while PeerAway: how long the other player has been gone
    double peerAwayLimitSeconds = 10;
};

// The lobby side of an online room. The component that provides it sets
// OnlineLobby::Instance while it lives (Ref<OnlineLobby>(this-as-component)).
class OnlineLobby {
public:
    static inline Ref<OnlineLobby> Instance;
    virtual ~OnlineLobby() = default;
    virtual const LifeToken& lifeToken() const = 0;  // the providing component's

    virtual void create() = 0;                        // a new room on the configured server
    virtual void join(const std::string& code) = 0;   // letters only, case ignored
    virtual void leave() = 0;                         // back to Idle, the room left
    virtual RoomStatus status() const = 0;
};

}  // namespace brunthe
