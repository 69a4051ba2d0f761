#pragma once
// The menus' pictures, drawn once per run: the lock, the gift, the page
// dots and one emblem per campaign mode.
#include "Object.h"

namespace brunthe {

class MenuArt : public Component {
    BRUNTHE_COMPONENT(MenuArt)
public:
    void awake() override;
    static void paintAll();
};

}  // namespace brunthe
