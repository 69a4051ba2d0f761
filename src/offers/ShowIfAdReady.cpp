/*
 * Sets the target's visibility from the ad readiness of one position, once per enabling; a later
 * change goes unnoticed until then.
 */
#include "Offers.h"

#include "OfferCommon.h"
#include "Registry.h"

namespace brunthe {

using offers::show;
using offers::adReady;

BRUNTHE_REGISTER_COMPONENT(ShowIfAdReady);

void ShowIfAdReady::fields(FieldVisitor& f) {
    f("position", position);
    f("target", target);
}

void ShowIfAdReady::onEnable() { show(target, adReady(position)); }

}  // namespace brunthe
