/*
 * Checks the window's shape at start and every frame, showing the card and pausing a running fight
 * while it is upright.
 */
#include "PortraitCard.h"

#include "BadLogic.h"
#include "GUIManager.h"
#include "Input.h"
#include "Registry.h"
#include "Sta.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(PortraitCard);

void PortraitCard::fields(FieldVisitor& f) { f("card", card); }

void PortraitCard::start() { update(); }

void PortraitCard::update() {
    // A square window, say 800 by 800, does not count as upright.
    const bool on = upright(Input::screenSize());
    if (GameObject* c = card.get(); c && c->activeSelf() != on) c->setActive(on);
    if (!on) return;
    // A fight does not go on where nobody can see it.
    const bool fighting = Sta::isJS && !BadLogic::pause && !BadLogic::win && !BadLogic::lose;
    if (fighting)
        if (GUIManager* gm = GUIManager::Instance.get()) gm->click_Pause();
}

}  // namespace brunthe
