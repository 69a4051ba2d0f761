/*
 * Moves the coin and star totals between memory and the store; loading discards changes not yet
 * stored.
 */
#include "CoinManager.h"

#include "Engine.h"
#include "Records.h"
#include "Store.h"

namespace brunthe {

void CoinManager::GetCoin() { coin = Store::getInt("COIN"); }

void CoinManager::UpCoin() {
    // Read before the write, or the gain could not be told: 120 over a stored 100 signals 20,
    // spending signals nothing.
    const int stored = Store::getInt("COIN");
    Store::setInt("COIN", coin);
    Store::save();
    if (coin > stored) signal(CoinsGained{coin - stored});
}

void CoinManager::GetToltalStar() { totalStar = Store::getInt("TOTALSTAR"); }

void CoinManager::UpTotalStar() {
    Store::setInt("TOTALSTAR", totalStar);
    Store::save();
}

BRUNTHE_REGISTER_RECORD(CoinManager, Records::InSummary) {
    field("coin", CoinManager::coin);
    field("totalStar", CoinManager::totalStar);
}

}  // namespace brunthe
