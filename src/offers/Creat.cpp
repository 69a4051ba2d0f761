/*
 * Puts the offers UI into the scene if it is not there yet and, a second after being enabled,
 * shows or hides the video entry by the readiness of home_mfzs.
 */
#include "Offers.h"

#include "Engine.h"
#include "OfferCommon.h"
#include "Registry.h"
#include "Sta.h"
#include "Tags.h"
#include "ToolManager.h"

namespace brunthe {

using offers::show;
using offers::adReady;

BRUNTHE_REGISTER_COMPONENT(Creat);

void Creat::fields(FieldVisitor& f) {
    f("ca", ca);
    f("ad", ad);
}

void Creat::start() {
    if (auto* tool = Zk::ToolManager::Instance()) tool->SetKeyEnable();
    Engine& e = Engine::current();
    // An object that already carries the tag means the UI is in place, so no second copy is made.
    if (!e.findWithTag(tags::kOffersUi) && !ca.empty()) e.instantiate(ca);
}

void Creat::onEnable() {
    Sta::isReady = adReady("home_mfzs");
    startSequence(showEntry());
}

Seq Creat::showEntry() {
    co_await WaitGameTime{1.0f};
    show(ad, Sta::isReady);
}

}  // namespace brunthe
