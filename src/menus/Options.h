#pragma once
// The options screen: on/off toggles, the joystick layout, the game-speed
// slider, the feedback panel and the user agreement.
#include <string>
#include <vector>

#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Button;
class Slider;
class Text;

class OptionChil : public Component {
    BRUNTHE_COMPONENT(OptionChil)
public:
    std::string key;  // "MUSIC", "SOUND", "VIBRATION", or one of the two extra options' keys
    std::vector<Ref<Button>> bttn;
    Ref<GameObject> go_On;
    Ref<GameObject> go_Off;
    bool _status = false;
    // The key holds the opposite of what the toggle shows (1 = shown off): an
    // option that is on while its key is absent.
    bool inverted = false;

    void fields(FieldVisitor& f) override;
    void start() override;
    void OnClickButton();

private:
    void showState();
};

class OptionManager : public Component {
    BRUNTHE_COMPONENT(OptionManager)
public:
    bool isJoyRight = false;
    Ref<GameObject> JoyLeft, btnLeft, JoyRight, btnRight;
    Ref<GameObject> GUI_OPJoy;
    Ref<GameObject> fankuiBtn;
    Ref<GameObject> fankuiObj;

    void fields(FieldVisitor& f) override;
    void start() override;
    void clickActiveLeft();
    void clickActiveRight();
    void clickOpJoy();
    void clickBack();
    void FankuiClick();
    void CloseFankui();
    void OpenUserAgree();
};

// The language button: shows the shown language and steps to the next one,
// which every keyed text takes at once and the store keeps.
class LanguageChoice : public Component {
    BRUNTHE_COMPONENT(LanguageChoice)
public:
    Ref<Text> txtValue;  // none: the first text below

    void fields(FieldVisitor& f) override;
    void start() override;
    void next();

private:
    void showValue();
};

class SpeedgameScript : public Component {
    BRUNTHE_COMPONENT(SpeedgameScript)
public:
    Ref<Slider> slider;
    Ref<Text> txtInfo;

    void fields(FieldVisitor& f) override;
    void start() override;
    void showValue();  // the sensitivity line from the stored value
    void onChangeValue();

    // v rounded to one decimal, a half to the even digit (0.25 -> 0.2, 0.75 -> 0.8).
    static float roundTenth(float v);
    // The shortest decimal text of a one-decimal value ("0.6", "1").
    static std::string shortDecimal(float v);

private:
    bool starting_ = false;
};

// Paints pieces in their side's colour as the palette option says now: the
// image, text and slider fill of each listed object, and every sprite below
// it, keep their own colours while the option is off and take the colour-safe
// side colour while it is on, from the next frame.
class SidePaletteTint : public Component {
    BRUNTHE_COMPONENT(SidePaletteTint)
public:
    std::vector<Ref<GameObject>> playerSide;
    std::vector<Ref<GameObject>> enemySide;

    void fields(FieldVisitor& f) override;
    void start() override;
    void lateUpdate() override;

private:
    struct Piece {
        Ref<Component> c;
        bool player;
        Color normal;
    };
    std::vector<Piece> pieces_;
};

}  // namespace brunthe
