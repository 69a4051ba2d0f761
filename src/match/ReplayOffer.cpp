/*
 * Polls the match's replay port when enabled and on each update, so the button follows whether a
 * knock-out can be shown again.
 */
#include "ReplayOffer.h"

#include "Engine.h"
#include "MatchPorts.h"
#include "Registry.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(ReplayOffer);
BRUNTHE_UI_ACTION(ReplayOffer, replayKnockOut);

void ReplayOffer::fields(FieldVisitor& f) { f("button", button); }

void ReplayOffer::onEnable() { refresh(); }

void ReplayOffer::update() { refresh(); }

void ReplayOffer::refresh() {
    auto* replay = port<KnockOutReplayPort>();
    bool on = replay && replay->knockOutReplayable();
    if (GameObject* b = button.get(); b && b->activeSelf() != on) b->setActive(on);
}

void ReplayOffer::replayKnockOut() {
    // Asks again, since the replay may have gone after the refresh that showed the button.
    if (auto* replay = port<KnockOutReplayPort>(); replay && replay->knockOutReplayable()) replay->replayKnockOut();
}

}  // namespace brunthe
