#include "CoinManager.h"

#include "Store.h"

namespace brunthe {

void CoinManager::GetCoin() { coin = Store::getInt("COIN"); }

void CoinManager::UpCoin() {
    Store::setInt("COIN", coin);
    Store::save();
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
