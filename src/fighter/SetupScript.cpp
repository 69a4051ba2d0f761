/*
 * Only exposes a fighter's settings by name, for its body parts to read, as SwapColorOnHit does in
 * awake() and start().
 */
#include "SetupScript.h"

#include "Registry.h"

namespace brunthe {

void SetupScript::fields(FieldVisitor& f) {
    f("colorNormal", colorNormal);
    f("colorHit", colorHit);
    f("coloHitA", coloHitA);
    f("nameLayer_body", nameLayer_body);
    f("timedelay", timedelay);
    f("fix_nameOfLayer", fix_nameOfLayer);
    f("autoAttack", autoAttack);
    f("ratioAttack", ratioAttack);
}

BRUNTHE_REGISTER_COMPONENT(SetupScript);

}  // namespace brunthe
