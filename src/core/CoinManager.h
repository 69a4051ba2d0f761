#pragma once
// Working copies of the coin balance and the star total, and the four operations
// that load them from and store them in the persistent store. Callers change
// `coin` directly and then call UpCoin(); nothing else writes "COIN" from `coin`.
namespace brunthe {

// Signal (Engine::ports()): the balance grew by `amount` (a kill, missions, a
// gift, a video); the sound player rings the coin for it.
struct CoinsGained {
    int amount = 0;
};

class CoinManager {
public:
    static inline int coin = 0;       // the coin balance in memory
    static inline int totalStar = 0;  // total of stars over all modes

    static void GetCoin();        // coin = stored "COIN" (0 when absent)
    static void UpCoin();         // stores coin under "COIN" and saves the store; CoinsGained when it grew
    static void GetToltalStar();  // totalStar = stored "TOTALSTAR" (0 when absent)
    static void UpTotalStar();    // stores totalStar under "TOTALSTAR" and saves the store
};

}  // namespace brunthe
