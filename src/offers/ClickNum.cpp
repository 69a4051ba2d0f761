/*
 * Turns the number on a pressed button's label into a zero-based choice in pan, then hides the
 * button.
 */
#include "Offers.h"

#include <cstdlib>

#include "Log.h"
#include "Registry.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(ClickNum);
BRUNTHE_UI_ACTION(ClickNum, ClickEnable);

void ClickNum::ClickEnable() {
    Text* t = getComponentInChildren<Text>(true);
    std::string text = t ? t->text : std::string();
    Log::info(text);
    // "3" gives 2; a missing label or one that does not start with a number gives -1.
    pan = std::atoi(text.c_str()) - 1;
    gameObject()->setActive(false);
}

}  // namespace brunthe
