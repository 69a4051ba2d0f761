/*
 * Restates the header's in-class initialisers for all the flags, so both must change together.
 */
#include "Sta.h"

namespace brunthe {

void Sta::resetDefaults() {
    isReady = false;
    backNum = 0;
    isReady2 = false;
    isNewDay = false;
    isPlayAD = false;
    isJS = false;
    isReadyDouble = false;
    isResur = false;
}

}  // namespace brunthe
