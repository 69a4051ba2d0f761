/*
 * Exposes the static members of Sta under their own names as one registered record; the values
 * themselves stay class-wide, with no instance involved.
 */
#include "Sta.h"

#include "Records.h"

namespace brunthe {

BRUNTHE_REGISTER_RECORD(Sta, Records::InSummary) {
    field("isReady", Sta::isReady);
    field("backNum", Sta::backNum);
    field("isReady2", Sta::isReady2);
    field("isNewDay", Sta::isNewDay);
    field("isPlayAD", Sta::isPlayAD);
    field("isJS", Sta::isJS);
    field("isReadyDouble", Sta::isReadyDouble);
    field("isResur", Sta::isResur);
}

}  // namespace brunthe
