/*
 * Runs the endless match's revive video: setRevivePlayer() arms a revive, ShowAd() opens the
 * video, and AdCallbackhandler() either revives through Resur or emits EndlessReviveDeclined. The
 * first relay to wake outlives scene loads and keeps the port.
 */
#include "Offers.h"

#include "ADManager.h"
#include "EndScreens.h"
#include "Engine.h"
#include "Log.h"
#include "OfferCommon.h"
#include "Registry.h"

namespace brunthe {

using offers::offerEvent;

BRUNTHE_REGISTER_COMPONENT(VideoAdRelay);

void VideoAdRelay::providePorts(Ports& ports) { ports.provide<VideoReviveRelayPort>(this, lifeToken()); }

void VideoAdRelay::awake() {
    // Kept across loads: a later scene's relay leaves the first in charge.
    if (VideoAdRelay* first = instance.get(); first && first != this) {
        duplicate_ = true;
        // Taken back so that the port does not lead to a relay about to be destroyed.
        Engine::current().ports().withdraw<VideoReviveRelayPort>(this);
        Engine::current().destroy(gameObject());
        return;
    }
    instance = this;
}

void VideoAdRelay::start() {
    if (duplicate_) return;
    gameObject()->setParent(nullptr, true);  // only a scene's top object is kept across loads
    Engine::current().dontDestroyOnLoad(gameObject());
}

// The caller's zone is ignored; the position is fixed.
void VideoAdRelay::ShowAd(const std::string&) {
    auto* ad = Zk::ADManager::Instance();
    if (!ad) return;
    ad->OpenAd("level_fail_mfzs",
               Zk::ADCallback::whileAlive(
                   this, [](VideoAdRelay* self, Zk::ADResult r, const Zk::ADParam*) { self->AdCallbackhandler(r); }));
}

void VideoAdRelay::AdCallbackhandler(Zk::ADResult result) {
    bool revive = result == Zk::ADResult::Success && revivePlayer;
    // Cleared on each result, so an armed revive serves one video; a later Success without
    // setRevivePlayer() counts as declined.
    revivePlayer = false;
    if (revive) {
        Log::info("观看视频成功，复活");
        if (Resur* r = Resur::instance.get()) r->Resu();
    } else {
        Log::info("看复活视频失败");
    }
    offerEvent("endlessRevive", result, {{"revived", revive}});
    if (!revive) Engine::current().ports().emit(EndlessReviveDeclined{});
}

}  // namespace brunthe
