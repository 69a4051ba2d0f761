/*
 * Restarts a fade tween as a screen overlay, unless reduced flashing is on.
 */
#include "OldTVScript.h"

#include "AccessOptions.h"
#include "Registry.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(OldTVScript);
BRUNTHE_UI_ACTION(OldTVScript, OffOldTV);

void OldTVScript::fields(FieldVisitor& f) { f("twAl", twAl); }

void OldTVScript::PlayOldTV() {
    if (!twAl) return;
    if (AccessOptions::reducedFlashing()) return;  // the player asked for less flashing
    twAl->setEnabled(true);
    // Rewound first, so a glide that begins during an earlier fade shows the whole overlay.
    twAl->resetToBeginning();
    twAl->playForward();
}

void OldTVScript::OffOldTV() { gameObject()->setActive(false); }

}  // namespace brunthe
