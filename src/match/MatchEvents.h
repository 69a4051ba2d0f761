#pragma once
// Event kinds of the match flow for the runner's log.
#include <string>

namespace brunthe {

// The coin balance changed by `delta` (CoinManager.coin already holds the new value).
void emitCoins(int delta);

}  // namespace brunthe
