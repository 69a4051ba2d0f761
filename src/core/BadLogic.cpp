/*
 * Binds the match flags and the fight tuning values to one record that is included in the summary,
 * each under a key spelled like its member.
 */
#include "BadLogic.h"

#include "Records.h"

namespace brunthe {

BRUNTHE_REGISTER_RECORD(BadLogic, Records::InSummary) {
    field("win", BadLogic::win);
    field("lose", BadLogic::lose);
    field("pause", BadLogic::pause);
    field("ranger", BadLogic::ranger);
    field("rangerMoveScript", BadLogic::rangerMoveScript);
    field("boosterStengh", BadLogic::boosterStengh);
    field("useHealth", BadLogic::useHealth);
    field("powerOfStick", BadLogic::powerOfStick);
    field("isVibration", BadLogic::isVibration);
    field("speedVelocity", BadLogic::speedVelocity);
}

}  // namespace brunthe
