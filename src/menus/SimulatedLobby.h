#pragma once
// A room lobby that plays a server's part on a timer, for the runner
// (--online-sim OUTCOME) and its screenshots: nothing leaves the machine.
// A room opens after a second with the code KQXWZM; with "joins" the other
// player comes three seconds later (at once for a join) and the fight loads
// a second after that as local versus; with "waits" nobody comes; an error's
// name (network, no_room, full, build) fails the call with that error's key.
#include <string>

#include "Object.h"
#include "OnlineLobby.h"

namespace brunthe {

class SimulatedLobby : public Component, public OnlineLobby {
    BRUNTHE_COMPONENT(SimulatedLobby)
public:
    static constexpr const char* kCode = "KQXWZM";
    // The outcomes --online-sim takes.
    static bool validOutcome(const std::string& outcome);

    std::string outcome = "joins";

    void fields(FieldVisitor& f) override;
    void awake() override;
    void update() override;

    const LifeToken& lifeToken() const override { return Component::lifeToken(); }
    void create() override;
    void join(const std::string& code) override;
    void leave() override;
    RoomStatus status() const override { return status_; }

private:
    void failOr(RoomPhase next);
    RoomStatus status_;
    double phaseSeconds_ = 0;
    bool joining_ = false;
};

}  // namespace brunthe
