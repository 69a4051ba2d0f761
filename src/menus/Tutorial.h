/*
 * Declares the overlay's component, which holds the scene objects of both pages and remembers the
 * open page and the joystick side. Null object references are tolerated: the page and side
 * switches skip them.
 */
#pragma once
// The two-page tutorial overlay of a campaign level (resource "canvasTutorial").
#include <vector>

#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Image;

class TutorialManager : public Component {
    BRUNTHE_COMPONENT(TutorialManager)
public:
    Ref<GameObject> joystickTip;
    Ref<GameObject> ControlTip;
    Ref<GameObject> btnNext;
    Ref<GameObject> panelBlockLeft;
    Ref<GameObject> panelBlockRight;
    Ref<Image> statusA, statusB;
    std::vector<std::string> spr = std::vector<std::string>(2);  // 0: current page's dot, 1: the other's
    bool inTipJoy = false;
    // Read from Store when the overlay starts, then set by setJoyLeft and setJoyRight, which also
    // save it.
    bool isJoyLeft = false;

    void fields(FieldVisitor& f) override;
    void start() override;

    void TipJoystick();
    void TipControl();
    void dragging();
    void setJoyLeft();
    void setJoyRight();
    void clickDone();
    void NeverShowAgain();
    void saveDateJoyLeft(bool state);
    void SendInfoToGUI();

private:
    void dots(int a, int b);
    void close();
};

}  // namespace brunthe
