/*
 * Moves the coin and star totals between memory and the store.
 */
#include "CoinManager.h"

#include "Engine.h"
#include "Store.h"

namespace brunthe {

void CoinManager::GetCoin() { coin = Store::getInt("COIN"); }

void CoinManager::UpCoin() {
    // Read before the overwrite, as the gain is measured against it: stored 100 and coin 130
    // signal 30, while spending signals nothing.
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

void CoinManager::resetDefaults() {
    coin = 0;
    totalStar = 0;
}

}  // namespace brunthe
