#include "Offers.h"

#include "ADManager.h"
#include "Audio.h"
#include "CoinManager.h"
#include "Log.h"
#include "OfferCommon.h"
#include "Registry.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Ui.h"

namespace brunthe {

using offers::show;
using offers::offerEvent;

BRUNTHE_REGISTER_COMPONENT(ADGetCoin);
BRUNTHE_UI_ACTION(ADGetCoin, OnWatchAD);

void ADGetCoin::fields(FieldVisitor& f) {
    f("panel", panel);
    f("TextCoin", TextCoin);
}

void ADGetCoin::awake() {
    Log::info("adgetcoin被复制");
    instance = this;
    refreshCoin();
}

void ADGetCoin::refreshCoin() {
    if (TextCoin) TextCoin->text = std::to_string(Store::getInt(keys::COIN));
}

void ADGetCoin::onEnable() {
    audio.lookUp();
    refreshCoin();
    startSequence(coverCheck());
}

// The cover is what stops the button once no video is left today; it also
// makes the button itself refuse presses that do not come through the screen.
Seq ADGetCoin::coverCheck() {
    Log::info("数量：" + std::to_string(Store::getInt(keys::WATCHADNUM)));
    co_await WaitGameTime{0.05f};
    bool none = Store::getInt(keys::WATCHADNUM) <= 0;
    show(panel, none);
    if (auto* b = getComponent<Button>()) b->interactable = !none;
    Log::info(std::string("视频：") + (Sta::isReady ? "True" : "False"));
}

void ADGetCoin::OnWatchAD() {
    audio.silence();
    if (AudioSource* a = audio.source(0)) Log::info("音量为：" + std::to_string(a->volume));
    if (auto* ad = Zk::ADManager::Instance())
        ad->OpenAd("home_mfzs", Zk::ADCallback::whileAlive(
                                    this, [](ADGetCoin* self, Zk::ADResult r, const Zk::ADParam*) { self->result(r); }));
    startSequence(coverCheck());
    if (NumW* n = NumW::instance.get()) n->UpdateText();
}

void ADGetCoin::result(Zk::ADResult r) {
    if (r == Zk::ADResult::Success) {
        Store::setInt(keys::WATCHADNUM, Store::getInt(keys::WATCHADNUM) - 1);
        // The coins go in the same save as the spent video: a stop in between
        // must not cost the player either.
        Store::setInt(keys::COIN, Store::getInt(keys::COIN) + kReward);
        Store::save();
        startSequence(coverCheck());
        if (NumW* n = NumW::instance.get()) n->UpdateText();
        CoinManager::GetCoin();
        refreshCoin();
        offerEvent("coinVideo", r, {{"coins", kReward}, {"left", Store::getInt(keys::WATCHADNUM)}});
    } else {
        offerEvent("coinVideo", r, {{"left", Store::getInt(keys::WATCHADNUM)}});
    }
    audio.restore();
    if (r == Zk::ADResult::Success) signal(CoinsGained{kReward});  // heard once the sources have their volume back
    refreshCoin();
    startSequence(restoreStep());
}

Seq ADGetCoin::restoreStep() {
    co_await WaitGameTime{0.5f};
    refreshCoin();
}

}  // namespace brunthe
