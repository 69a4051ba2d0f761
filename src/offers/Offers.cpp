#include "Offers.h"

#include "ADManager.h"
#include "Audio.h"
#include "Engine.h"
#include "Events.h"
#include "OfferCommon.h"

namespace brunthe {

namespace offers {

void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

bool adReady(const std::string& position) {
    auto* ad = Zk::ADManager::Instance();
    return ad && ad->IsAdReady(position);
}

void offerEvent(const char* offer, Zk::ADResult r, nlohmann::json extra) {
    extra["offer"] = offer;
    extra["result"] = Zk::resultName(r);
    Events::emit("offer", extra);
}

}  // namespace offers

// ---- OfferAudio

void OfferAudio::lookUp() {
    Engine& e = Engine::current();
    for (int i = 0; i < 4; ++i) {
        GameObject* o = e.find(kNames[i]);
        sources_[i] = o ? o->getComponent<AudioSource>() : nullptr;
    }
}

void OfferAudio::silence() {
    for (int i = 0; i < 4; ++i)
        if (AudioSource* s = sources_[i].get()) {
            // A second video before the first result keeps the volumes of before the first.
            if (!silenced_) volumes_[i] = s->volume;
            s->volume = 0;
        }
    silenced_ = true;
}

void OfferAudio::restore() {
    for (int i = 0; i < 4; ++i)
        if (AudioSource* s = sources_[i].get()) s->volume = silenced_ ? volumes_[i] : 1;
    silenced_ = false;
}

}  // namespace brunthe
