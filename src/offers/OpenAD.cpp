/*
 * Turns one button press into one double-coins video: the press disables the button and opens the
 * video, and MissionManager pays on Success.
 */
#include "Offers.h"

#include "ADManager.h"
#include "Log.h"
#include "Missions.h"
#include "OfferCommon.h"
#include "Registry.h"
#include "Ui.h"

namespace brunthe {

using offers::offerEvent;

BRUNTHE_REGISTER_COMPONENT(OpenAD);
BRUNTHE_UI_ACTION(OpenAD, OnOpenAD);

void OpenAD::OnOpenAD() {
    if (auto* b = getComponent<Button>()) b->interactable = false;
    auto* ad = Zk::ADManager::Instance();
    if (!ad) return;
    // The callback captures nothing and looks MissionManager up when the result arrives, so it
    // doesn't need this button to exist still.
    ad->OpenAd("double_mfzs", Zk::ADCallback([](Zk::ADResult r, const Zk::ADParam*) {
                   if (r == Zk::ADResult::Success) {
                       MissionManager* m = MissionManager::Instance.get();
                       if (m) m->DoubleCoin();
                       // With num at 7 the event reports 350 coins.
                       offerEvent("doubleCoins", r, {{"coins", m ? m->num * 50 : 0}});
                   } else {
                       Log::info("看double视频失败");
                       offerEvent("doubleCoins", r);
                   }
               }));
}

}  // namespace brunthe
