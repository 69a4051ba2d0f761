/*
 * Runs a six-step cycle of daily coin rewards, kept in the Store. awake gives each card its day
 * name and amount; start then settles the current dayCount, saves it, uncovers that day's card
 * alone and opens the panel if its reward is still waiting. A click on a card records the day,
 * clears the records of the other days, pays the coins and closes the panel shortly after. The day
 * names double as storage keys, so awake's setup has to come before start reads them.
 */
#include "DailyReward.h"

#include <cstdlib>

#include "BoosterManager.h"
#include "Browser.h"
#include "CoinManager.h"
#include "Events.h"
#include "Log.h"
#include "MenuParts.h"
#include "Registry.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Time.h"
#include "TitleFlow.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(DailyManager);
BRUNTHE_REGISTER_COMPONENT(ButtonGetCoin);
BRUNTHE_UI_ACTION(DailyManager, clickBackDaily);
BRUNTHE_UI_ACTION(DailyManager, rateApp);
BRUNTHE_UI_ACTION(ButtonGetCoin, onClickBtn);

void DailyManager::fields(FieldVisitor& f) {
    f("winDaily", winDaily);
    f("nameDay", nameDay);
    f("btnGetCoin", btnGetCoin);
    f("Coins", Coins);
    f("booterItem", booterItem);
}

void DailyManager::awake() {
    // Stops at the shorter of the two lists; a card beyond the end of nameDay still gets its coins
    // but an empty day name.
    for (size_t i = 0; i < Coins.size() && i < btnGetCoin.size(); ++i)
        if (ButtonGetCoin* b = btnGetCoin[i].get()) b->_Start(i < nameDay.size() ? nameDay[i] : std::string(), Coins[i]);
}

void DailyManager::start() {
    Instance = Ref<DailyManager>(this);
    DayLate = Store::getInt(keys::DAYLATE);
    dayCount = Store::getInt(keys::DAYCOUNT);
    monthLate = Store::getInt(keys::MONTHLATE);
    LocalDate today = LocalDate::today();
    currentDay = today.day;
    currentMonth = today.month;
    StartManager* sm = StartManager::Instance.get();
    if (sm && sm->firstTimePlayGame) {
        // The first run begins at day 1 without raising Sta::isNewDay.
        DayLate = currentDay;
        monthLate = currentMonth;
        dayCount = 1;
    } else {
        bool newDay = false;
        if (currentDay > DayLate) {
            newDay = true;
            DayLate = currentDay;
        } else if (currentMonth > monthLate) {
            newDay = true;
            DayLate = currentDay;
            monthLate = currentMonth;
        }
        if (newDay) {
            // Counts 1 to 6 and wraps: 5 becomes 6, and 6 becomes 1.
            dayCount = dayCount > 5 ? 1 : dayCount + 1;
            Sta::isNewDay = true;
        }
        // A broken count (0, negative, or beyond the cycle) starts the cycle again.
        if (dayCount <= 0 || dayCount > 6) dayCount = 1;
    }
    Store::setInt(keys::DAYLATE, DayLate);
    Store::setInt(keys::DAYCOUNT, dayCount);
    Store::setInt(keys::MONTHLATE, monthLate);
    Store::save();
    setStateButton();
    bool open = checkGetAll();
    if (winDaily) winDaily->setActive(open);
    Events::emit("daily", {{"dayCount", dayCount}, {"open", open}, {"newDay", Sta::isNewDay}});
    if (Sta::isNewDay) Store::setInt(keys::WATCHADNUM, 5);
}

void DailyManager::setStateButton() {
    // dayCount starts at one and the cards at zero: on day 3 only index 2 is left uncovered.
    for (size_t i = 0; i < btnGetCoin.size(); ++i)
        if (ButtonGetCoin* b = btnGetCoin[i].get()) b->_blockButton(static_cast<int>(i) != dayCount - 1);
}

bool DailyManager::checkGetAll() {
    bool todayOpen = false;
    for (size_t i = 0; i < btnGetCoin.size(); ++i) {
        ButtonGetCoin* b = btnGetCoin[i].get();
        if (!b) continue;
        // Asked of each card, not just today's, because check__ also refreshes the coinGeted flag
        // that onClickBtn tests. If today's card is missing, the result is false and the panel
        // stays closed.
        bool got = b->check__();
        if (static_cast<int>(i) == dayCount - 1) todayOpen = !got;
    }
    return todayOpen;
}

void DailyManager::resetAlldayly(const std::string& key) {
    // Zeroing the other days lets them be collected again when the cycle comes round; the day just
    // collected keeps its 1.
    for (auto& r : btnGetCoin)
        if (ButtonGetCoin* b = r.get(); b && !b->day.empty() && b->day != key) Store::setInt(dailyDayKey(b->day), 0);
    Store::save();
}

void DailyManager::showTextCoinEffect() {
    if (Booster_Item* bi = booterItem.get())
        if (bi->txtCoin) bi->txtCoin->text = std::to_string(CoinManager::coin);
}

void DailyManager::clickBackDaily() {
    if (winDaily) winDaily->setActive(false);
}

void DailyManager::rateApp() {
    if (StartManager::linkSharegame.empty()) {
        Log::warning("DailyManager: no share link is set");
        return;
    }
    Browser::open(StartManager::linkSharegame);
}

// ---- ButtonGetCoin

void ButtonGetCoin::fields(FieldVisitor& f) {
    f("txtTitle", txtTitle);
    f("txtCoin", txtCoin);
    f("btn", btn);
    f("block", block);
}

void ButtonGetCoin::_Start(const std::string& nameDay, int c) {
    day = nameDay;
    coin = std::to_string(c);
    if (!btn) btn = Ref<Button>(getComponent<Button>());
    bindCall(btn.get(), gameObject(), "ButtonGetCoin.onClickBtn");
    if (txtCoin) txtCoin->text = coin;
    // The day's name is its stored key; a title the scene keys shows it in the shown language.
    if (txtTitle && txtTitle->key.empty()) txtTitle->text = day;
}

bool ButtonGetCoin::check__() {
    // Only a stored 1 counts as collected. A card without a day name has no record and reads as
    // not collected.
    coinGeted = !day.empty() && Store::getInt(dailyDayKey(day)) == 1;
    return coinGeted;
}

void ButtonGetCoin::_blockButton(bool state) {
    if (block) block->setActive(state);
    // The cover lies on the card, so a tap on it reaches the card's own button:
    // a covered card must not take it.
    if (btn) btn->interactable = !state;
}

void ButtonGetCoin::onClickBtn() {
    if (coinGeted) return;
    // Set before anything else, so a second tap while the panel is still closing pays nothing.
    coinGeted = true;
    if (!day.empty()) Store::setInt(dailyDayKey(day), 1);
    // The record is saved before the coins are added, so a run that ends in between does not pay
    // the same day twice.
    Store::save();
    if (DailyManager* d = DailyManager::Instance.get()) d->resetAlldayly(day);
    // The amount is kept as the text _Start made; an empty text gives 0 coins.
    int c = std::atoi(coin.c_str());
    CoinManager::coin += c;
    CoinManager::UpCoin();
    Events::emit("dailyCollect", {{"day", day}, {"coins", c}, {"coin", CoinManager::coin}});
    if (DailyManager* d = DailyManager::Instance.get()) d->showTextCoinEffect();
    _blockButton(true);
    startSequence(closeLater());
}

Seq ButtonGetCoin::closeLater() {
    // Real time, so a changed time scale does not hold the panel open; until then the card stays
    // covered and the new balance can be read.
    co_await WaitRealtime{1.5f};
    if (DailyManager* d = DailyManager::Instance.get()) d->clickBackDaily();
}

}  // namespace brunthe
