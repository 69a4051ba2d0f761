/*
 * Shows how many videos are left today, reread from the store on waking, on enabling and whenever
 * other code calls UpdateText.
 */
#include "Offers.h"

#include "Registry.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(NumW);

void NumW::fields(FieldVisitor& f) { f("T", T); }

void NumW::awake() {
    if (!T) T = getComponent<Text>();
    instance = this;
    UpdateText();
}

void NumW::onEnable() { UpdateText(); }

void NumW::UpdateText() {
    if (T) T->text = std::to_string(Store::getInt(keys::WATCHADNUM));
}

}  // namespace brunthe
