#pragma once
// Small pieces shared by the menus: wiring a button to a component's action so
// that the runner's `press` and the ui summary see it, a scene check before a
// load, and a label that follows the coin balance or the star total.
#include <string>

#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Button;
class Text;

// Adds a content call "Type.method" on `target` to the button's click, once.
void bindCall(Button* btn, GameObject* target, const char* method);

// The scene is in the build list: loading it can work. A missing one is logged.
bool sceneAvailable(const std::string& name, const char* who);

// Shows the coin balance ("coin") or the star total ("star") as it is now.
class CoinLabel : public Component {
    BRUNTHE_COMPONENT(CoinLabel)
public:
    Ref<Text> txt;
    std::string what = "coin";
    std::string prefix;

    void fields(FieldVisitor& f) override;
    void lateUpdate() override;
};

// Keeps the whole reference rectangle on screen: a screen wider than it keeps
// the height (more room at the sides), a narrower one (4:3, a window made
// tall) keeps the width, so no panel is cut.
class CanvasExpand : public Component {
    BRUNTHE_COMPONENT(CanvasExpand)
public:
    void awake() override { update(); }
    void update() override;
};

}  // namespace brunthe
