/*
 * Steps a pretend online room through its phases by adding up unscaled frame time in update.
 * create and join both reset the status and the timer and differ in joining_, which picks the
 * branch taken once the connecting second is over. With "joins", a created room reaches the fight
 * after about 1 + 3 + 1 seconds and a joined one after about 1 + 1.
 */
#include "SimulatedLobby.h"

#include "Engine.h"
#include "Registry.h"
#include "SceneNames.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SimulatedLobby);

namespace {
constexpr double kAnswerSeconds = 1, kJoinSeconds = 3, kLoadSeconds = 1;
const char* const kOutcomes[] = {"joins", "waits", "network", "no_room", "full", "build"};
}  // namespace

bool SimulatedLobby::validOutcome(const std::string& outcome) {
    for (const char* o : kOutcomes)
        if (outcome == o) return true;
    return false;
}

void SimulatedLobby::fields(FieldVisitor& f) { f("outcome", outcome); }

// Registers this object as the lobby that callers reach through OnlineLobby::Instance.
void SimulatedLobby::awake() { OnlineLobby::Instance = Ref<OnlineLobby>(this); }

void SimulatedLobby::create() {
    status_ = {};
    status_.phase = RoomPhase::Connecting;
    joining_ = false;
    phaseSeconds_ = 0;
}

void SimulatedLobby::join(const std::string& code) {
    status_ = {};
    status_.phase = RoomPhase::Connecting;
    // Upper-cases ASCII letters only, so "kq7" is kept as "KQ7".
    for (char c : code) status_.code += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    joining_ = true;
    phaseSeconds_ = 0;
}

void SimulatedLobby::leave() {
    status_ = {};
    phaseSeconds_ = 0;
}

// Moves to next for the two outcomes that are not errors; otherwise the outcome becomes the end of
// the error key, as in "online.error.full".
void SimulatedLobby::failOr(RoomPhase next) {
    if (outcome != "joins" && outcome != "waits") {
        status_.phase = RoomPhase::Failed;
        status_.errorKey = "online.error." + outcome;
        return;
    }
    status_.phase = next;
}

void SimulatedLobby::update() {
    phaseSeconds_ += Time::unscaledDeltaTime();
    switch (status_.phase) {
        case RoomPhase::Connecting:
            if (phaseSeconds_ < kAnswerSeconds) return;
            if (joining_) {
                if (outcome == "waits") return;  // the server never answers
                failOr(RoomPhase::Starting);
                status_.side = 2;
            } else {
                failOr(RoomPhase::Waiting);
                // The code is given only once the room has opened, so a failed create leaves it
                // empty.
                if (status_.phase == RoomPhase::Waiting) status_.code = kCode;
                status_.side = 1;
            }
            // The timer restarts on a phase change, so the next limit counts from here.
            phaseSeconds_ = 0;
            return;
        case RoomPhase::Waiting:
            if (outcome != "joins" || phaseSeconds_ < kJoinSeconds) return;
            status_.phase = RoomPhase::Starting;
            phaseSeconds_ = 0;
            return;
        case RoomPhase::Starting:
            if (phaseSeconds_ < kLoadSeconds) return;
            // Leaving Starting before the load keeps a further update from loading the scene
            // again.
            status_.phase = RoomPhase::Playing;
            Engine::current().loadScene(std::string(scenes::kTwoPlayer));
            return;
        default: return;
    }
}

}  // namespace brunthe
