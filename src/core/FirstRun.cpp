/*
 * Prepares the stored values for the title screen and reports what it found. The stored flag
 * decides whether defaults are written, and writing them sets that flag, so later starts skip the
 * block. The coin balance is loaded last, after a first run has stored its starting coins.
 */
#include "FirstRun.h"

#include "BadLogic.h"
#include "CoinManager.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Time.h"

namespace brunthe {

namespace {

void writeFirstRunValue(const char* name, bool isSucai, LocalDate today) {
    // A name missing from the key table is skipped without a message.
    const StoredKey* k = findStoredKey(name);
    if (!k) return;
    Store::Value v = firstRunValue(*k, isSucai, today);
    // The type held by the value picks the setter, so the key table decides how each key is
    // stored.
    if (auto* i = std::get_if<int>(&v)) Store::setInt(name, *i);
    else if (auto* f = std::get_if<float>(&v)) Store::setFloat(name, *f);
    else Store::setString(name, std::get<std::string>(v));
}

}  // namespace

std::string titleForChannel(const std::string& channel) { return channel == kChannelOppo ? "Velkor" : "Brunthe"; }

FirstRunResult FirstRunSetup(bool isSucai, const std::string& channel) {
    FirstRunResult r;
    Time::setTimeScale(1.0f);
    r.loadLevel = Store::getInt(keys::ToLevel) == 1;
    r.firstTimePlayGame = Store::getInt(keys::FirstTimePlayGame) != 1;
    if (r.firstTimePlayGame) {
        // Taken once, so all date values come from the same day even if midnight passes during the
        // loop.
        LocalDate today = LocalDate::today();
        for (const char* name : {keys::FirstTimePlayGame, keys::Classic1, keys::COIN, keys::MUSIC, keys::SOUND,
                                 keys::VIBRATION, keys::BOOSTER_HEALTH, keys::BOOSTER_STRENGH, keys::BOOSTER_KILL,
                                 keys::DAYLATE, keys::MONTHLATE, keys::DAYCOUNT, keys::GAMESPEED})
            writeFirstRunValue(name, isSucai, today);
        // Must follow the loop, which has just stored GAMESPEED.
        BadLogic::speedVelocity = Store::getFloat(keys::GAMESPEED);
        writeFirstRunValue(keys::Classicunlocked, isSucai, today);
        writeFirstRunValue(keys::WATCHADNUM, isSucai, today);
        Store::save();
    }
    CoinManager::GetCoin();
    r.channel = channel;
    r.titleText = titleForChannel(r.channel);
    return r;
}

}  // namespace brunthe
