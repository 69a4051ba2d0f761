/*
 * Offers one more kill booster for a watched video. Enabling the object looks up the audio
 * sources, shows the stock and asks whether the dj_mfzs video is ready, and applyReady then
 * switches the views to match. OnClickAD mutes the sources and opens the video; its callback
 * stores the booster, brings the label and the purchase row up to date, and gives the volumes
 * back.
 */
#include "Offers.h"

#include "ADManager.h"
#include "BoosterManager.h"
#include "OfferCommon.h"
#include "Registry.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Ui.h"
#include "Texts.h"

namespace brunthe {

using offers::show;
using offers::adReady;
using offers::offerEvent;

BRUNTHE_REGISTER_COMPONENT(BoosterAD);
BRUNTHE_UI_ACTION(BoosterAD, OnClickAD);

void BoosterAD::fields(FieldVisitor& f) {
    f("p", p);
    f("p2", p2);
    f("b", b);
    f("t", t);
}

void BoosterAD::awake() { instance = this; }

void BoosterAD::refreshStock() {
    if (t) t->text = Texts::format("count.times", {std::to_string(Store::getInt(keys::BOOSTER_KILL))});
}

void BoosterAD::onEnable() {
    audio.lookUp();
    refreshStock();
    Sta::isReady2 = adReady("dj_mfzs");
    startSequence(applyReady());
}

// The answer is read from the shared Sta::isReady2 after the wait, so a check made by another
// component in those 0.05 seconds counts here too.
Seq BoosterAD::applyReady() {
    co_await WaitGameTime{0.05f};
    bool ready = Sta::isReady2;
    show(p, ready);
    show(p2, !ready);
    // A ready video turns off both the purchase row and the button on this object; without one
    // both are on.
    if (Item_Booster* row = b.get()) row->setEnabled(!ready);
    if (auto* btn = getComponent<Button>()) btn->interactable = !ready;
}

void BoosterAD::OnClickAD() {
    audio.silence();
    auto* ad = Zk::ADManager::Instance();
    if (!ad) return;
    ad->OpenAd("dj_mfzs", Zk::ADCallback::whileAlive(this, [](BoosterAD* self, Zk::ADResult r, const Zk::ADParam*) {
                   if (r == Zk::ADResult::Success) {
                       Store::setInt(keys::BOOSTER_KILL, Store::getInt(keys::BOOSTER_KILL) + 1);
                       Store::save();
                       self->refreshStock();
                       // The coin purchase counts from its own copy: it must see this one too.
                       if (Item_Booster* row = self->b.get()) {
                           row->value = Store::getInt(keys::BOOSTER_KILL);
                           row->setValueText(row->value);
                       }
                       offerEvent("boosterVideo", r, {{"stock", Store::getInt(keys::BOOSTER_KILL)}});
                   } else {
                       offerEvent("boosterVideo", r);
                   }
                   self->audio.restore();
               }));
}

}  // namespace brunthe
