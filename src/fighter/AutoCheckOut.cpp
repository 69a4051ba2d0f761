/*
 * Captures both anchors in start(), before a move changes parent(); while an anchor is null, the
 * move to it does nothing.
 */
#include "AutoCheckOut.h"

#include "Registry.h"

namespace brunthe {

void AutoCheckOut::start() {
    GameObject* parent = gameObject()->parent();
    _parent = parent;
    headPlayer = parent ? parent->childNamed("HeadPlayer") : nullptr;
}

void AutoCheckOut::_findParentHead() {
    if (!headPlayer) return;
    gameObject()->setParent(headPlayer.get(), false);
    gameObject()->setLocalPosition({0, 0});
}

void AutoCheckOut::findParentPlayer() {
    if (!_parent) return;
    gameObject()->setParent(_parent.get(), false);
    // Follows setParent because the offset is relative to the new parent.
    gameObject()->setLocalPosition({0, -2.71f});
}

BRUNTHE_REGISTER_COMPONENT(AutoCheckOut);

}  // namespace brunthe
