/*
 * Reports coin changes to the event log with balance and delta.
 */
#include "MatchEvents.h"

#include "CoinManager.h"
#include "Events.h"

namespace brunthe {

void emitCoins(int delta) { Events::emit("coins", {{"coin", CoinManager::coin}, {"delta", delta}}); }

}  // namespace brunthe
