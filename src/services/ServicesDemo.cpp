/*
 * Drives the ad, core and pay services from buttons and writes what comes back into labels.
 * start() shows the channel and the readiness of the rewarded position; the button methods fetch
 * their service through Instance() at the time of the press and make no service call when that
 * gives none. A rewarded request goes out through ADManager and ends in a callback that writes the
 * result and refreshes the readiness.
 */
#include "ServicesDemo.h"

#include "ADManager.h"
#include "CoreManager.h"
#include "FirstRun.h"
#include "PayManager.h"
#include "Registry.h"

namespace brunthe::Zk {

void ServicesDemo::fields(FieldVisitor& f) {
    f.field("channelLabel", channelLabel);
    f.field("readyLabel", readyLabel);
    f.field("resultLabel", resultLabel);
    f.field("rewardedPosition", rewardedPosition);
    f.field("advertPosition", advertPosition);
}

void ServicesDemo::start() {
    std::string channel;
    if (auto* core = CoreManager::Instance()) channel = core->GetChannel();
    if (auto* t = channelLabel.get())
        t->text = "Channel: " + (channel.empty() ? std::string("(none)") : channel) + "   Title: " +
                  titleForChannel(channel);
    showReady();
}

void ServicesDemo::showReady() {
    auto* ad = ADManager::Instance();
    if (auto* t = readyLabel.get(); t && ad)
        t->text = rewardedPosition + (ad->IsAdReady(rewardedPosition) ? " is ready" : " is not ready");
}

void ServicesDemo::showResult(const std::string& text) {
    // The number grows with each shown line, so two equal results in a row still look different.
    if (auto* t = resultLabel.get()) t->text = std::to_string(++results_) + ". " + text;
}

void ServicesDemo::OnRewarded() {
    auto* ad = ADManager::Instance();
    if (!ad) return;
    // Written before OpenAd, because NotReady and the showcase switch run the callback inside that
    // call and this line would overwrite the result.
    showResult("waiting for " + rewardedPosition + "...");
    ad->OpenAd(rewardedPosition,
               ADCallback::whileAlive(this, [](ServicesDemo* self, ADResult r, const ADParam* p) {
                   // p is null for those immediate answers, so the ecpm part is left out.
                   self->showResult(self->rewardedPosition + ": " + resultName(r) +
                                    (p ? " (ecpm " + std::to_string(p->GetEcpm()) + ")" : ""));
                   self->showReady();
               }));
}

void ServicesDemo::OnAdvert() {
    // Without a callback OpenAd neither pauses the sound nor registers a wait.
    if (auto* ad = ADManager::Instance()) ad->OpenAd(advertPosition);
    showResult(advertPosition + ": opened, nobody waits for it");
}

void ServicesDemo::OnExitGame() {
    auto* pay = PayManager::Instance();
    if (!pay) return;
    if (pay->IsSupportExit()) pay->OpenExitGame();
    else showResult("no exit dialog of the channel (try --channel oppo)");
}

void ServicesDemo::OnMoreGame() {
    if (auto* pay = PayManager::Instance()) pay->OpenMoreGame();
}

void ServicesDemo::OnPrivacyPolicy() {
    if (auto* core = CoreManager::Instance()) core->OpenPrivacyPolicy();
}

void ServicesDemo::OnUserAgreement() {
    if (auto* core = CoreManager::Instance()) core->OpenUserAgreementByWeb();
}

BRUNTHE_REGISTER_COMPONENT(ServicesDemo);
BRUNTHE_UI_ACTION(ServicesDemo, OnRewarded);
BRUNTHE_UI_ACTION(ServicesDemo, OnAdvert);
BRUNTHE_UI_ACTION(ServicesDemo, OnExitGame);
BRUNTHE_UI_ACTION(ServicesDemo, OnMoreGame);
BRUNTHE_UI_ACTION(ServicesDemo, OnPrivacyPolicy);
BRUNTHE_UI_ACTION(ServicesDemo, OnUserAgreement);

}  // namespace brunthe::Zk
