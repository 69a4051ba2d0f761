/*
 * Keeps the daily allowance of the random coins offer: choxemvideo() opens it, OnCLickQua() shows
 * the panel, and OnFinishVideo() starts a draw in PanelWatchVideo, which calls back randomCoin()
 * to pay and count it. The open flag and the draw count are kept in Store, so awake() resumes a
 * half-used allowance. The last draw stores the day, which keeps the offer from being reopened
 * until the date changes.
 */
#include "Offers.h"

#include "BoosterManager.h"
#include "CoinManager.h"
#include "Events.h"
#include "OfferCommon.h"
#include "Registry.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Time.h"
#include "Ui.h"

namespace brunthe {

using offers::show;

BRUNTHE_REGISTER_COMPONENT(WatchVideoGetCoin);
BRUNTHE_UI_ACTION(WatchVideoGetCoin, choxemvideo);
BRUNTHE_UI_ACTION(WatchVideoGetCoin, OnCLickQua);
BRUNTHE_UI_ACTION(WatchVideoGetCoin, clickBack);
BRUNTHE_UI_ACTION(WatchVideoGetCoin, OnFinishVideo);

void WatchVideoGetCoin::fields(FieldVisitor& f) {
    f("goPanel", goPanel);
    f("blockClick", blockClick);
    f("blockQua", blockQua);
    f("effetQua", effetQua);
    f("buy", buy);
    f("videoTime", videoTime);
    f("coverText", coverText);
}

namespace {
// Year, month and day fill separate decimal places, so two different days never share a number.
int dayNumber(const LocalDate& d) { return d.year * 10000 + d.month * 100 + d.day; }
}  // namespace

bool WatchVideoGetCoin::spentToday() { return Store::getInt(keys::LUCKYSPENT) == dayNumber(LocalDate::today()); }

void WatchVideoGetCoin::showCover(bool covered) {
    show(blockClick, covered);
    if (Text* t = coverText.get()) t->setKey(spentToday() ? "ui.tomorrow" : "ui.lucky_draw_open");
}

void WatchVideoGetCoin::awake() {
    Instance = this;
    // Closed until the player opens it (choxemvideo): a first start writes nothing.
    watchVideo = Store::getInt(keys::WATCHVIDEO) == 1;
    countVideo = Store::getInt(keys::COUNTVIDEO);
    show(effetQua, watchVideo);
    showCover(!watchVideo);
}

void WatchVideoGetCoin::start() { show(goPanel, false); }

void WatchVideoGetCoin::choxemvideo() {
    if (spentToday()) {
        Events::emit("offer", {{"offer", "randomCoins"}, {"result", "SpentToday"}});
        return;
    }
    watchVideo = true;
    Store::setInt(keys::WATCHVIDEO, 1);
    Store::setInt(keys::COUNTVIDEO, 0);
    Store::save();
    countVideo = 0;
    showCover(false);
    show(effetQua, true);
}

void WatchVideoGetCoin::OnCLickQua() {
    if (!watchVideo) return;
    show(goPanel, true);
    CoinManager::GetCoin();
}

void WatchVideoGetCoin::clickBack() { show(goPanel, false); }

void WatchVideoGetCoin::OnFinishVideo() {
    if (!watchVideo) return;  // no draw left: the blocker's press must not reach a draw
    // A press during a running draw is ignored, since StartAnim() would set its step count back to
    // 0.
    if (PanelWatchVideo* p = PanelWatchVideo::Instance.get(); p && !p->play) p->StartAnim();
}

void WatchVideoGetCoin::randomCoin(int coin) {
    countVideo += 1;
    CoinManager::GetCoin();
    CoinManager::coin += coin;
    CoinManager::UpCoin();
    // With videoTime at 3, the third draw closes the offer.
    if (countVideo >= videoTime) {
        watchVideo = false;
        // Stored before showCover(), which reads it through spentToday() to pick the "ui.tomorrow"
        // text.
        Store::setInt(keys::LUCKYSPENT, dayNumber(LocalDate::today()));
        showCover(true);
        show(effetQua, false);
        Store::setInt(keys::WATCHVIDEO, 0);
        Store::save();
    }
    // Written on every draw, so a restart after the second of three leaves one.
    Store::setInt(keys::COUNTVIDEO, countVideo);
    Store::save();
    if (EventAnimBuyCompleted* b = buy.get()) b->setTextCoin("+ " + std::to_string(coin));
    Events::emit("offer", {{"offer", "randomCoins"}, {"result", "Granted"}, {"coins", coin}, {"draws", countVideo}});
}

}  // namespace brunthe
