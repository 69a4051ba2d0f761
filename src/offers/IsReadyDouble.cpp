/*
 * Stores, each time it is enabled, whether the double_mfzs and level_fail_mfzs videos are ready.
 */
#include "Offers.h"

#include "OfferCommon.h"
#include "Registry.h"
#include "Sta.h"

namespace brunthe {

using offers::adReady;

BRUNTHE_REGISTER_COMPONENT(IsReadyDouble);

void IsReadyDouble::onEnable() {
    Sta::isReadyDouble = adReady("double_mfzs");
    Sta::isResur = adReady("level_fail_mfzs");
}

}  // namespace brunthe
