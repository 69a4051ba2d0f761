/*
 * Declares the components that lead from choosing a mode to a running level. Mode buttons pass a
 * MODEINFO on to the single LevelManager, which spreads it over its level buttons; the static
 * Instance references let them reach each other without being wired together.
 */
#pragma once
// The mode list and the level list of the title scene, and the labels that
// show the current mode and level in a fight.
#include <string>
#include <vector>

#include "Math.h"
#include "MODEINFO.h"
#include "Object.h"
#include "Ref.h"
#include "SelectModeManager.h"

namespace brunthe {

class Text;
class Image;
class Button;

class ButtonMode : public ModeButtonBase {
    BRUNTHE_COMPONENT(ButtonMode)
public:
    // Wraps the colour in an object with its own fields(), the form in which the "colors" list is
    // read.
    struct Tint {
        Color color{1, 1, 1, 1};
        void fields(FieldVisitor& f) { f("color", color); }
    };
    Ref<GameObject> coinBZ;
    std::string key;
    Ref<Text> info;
    Ref<Button> bttnMode;
    Ref<Button> bttnUnlock;
    Ref<Text> txtPriceUnlock;
    Ref<GameObject> imgUnlock;
    int priceUnlock = 0;
    std::vector<Tint> colors = std::vector<Tint>(2);  // 0: title when unlocked, 1: when locked
    // Also true for an unbought mode while showcase mode is on, so it isn't proof of a purchase.
    bool unlocked = false;
    Ref<Text> txtTitle;
    Ref<Image> imageMap;
    int maxLevel = 0;
    std::string nameUI;
    // Copy of the last _SETUP() data, handed to LevelManager when the button is clicked.
    MODEINFO CURmodeInfo;

    void fields(FieldVisitor& f) override;
    void awake() override;

    void _SETUP(const MODEINFO& temp) override;
    void OnClickButton();
    void onClick_bttnUnlock();
    int getTotalNumStarMode(int level);
    void SetStatus(bool statusUnlock);
    bool checkUnlocked() const;

private:
    Color titleColor(bool on) const;
    Seq notice();
};

class ButtonLevel;

class LevelManager : public Component {
    BRUNTHE_COMPONENT(LevelManager)
public:
    // Set in awake(), so a later instance replaces an earlier one.
    static inline Ref<LevelManager> Instance;
    std::string key;
    // A fixed set reused for each mode: index i shows level i + 1. Levels beyond its size have no
    // button.
    std::vector<Ref<ButtonLevel>> btnLevels;
    Ref<Text> Title;
    std::string nameUI;
    int maxLevel = 0;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void _setInfo(const MODEINFO& TEMP);
};

class ButtonLevel : public Component {
    BRUNTHE_COMPONENT(ButtonLevel)
public:
    int fontSize = 0;  // the level number's size given at creation (0: the text's own)
    int currentLevel = 0;
    std::string key;
    Color colorStarNormal{1, 1, 1, 1}, colorStarActive{1, 1, 1, 1};
    std::vector<Ref<Image>> sprStar;
    Ref<GameObject> panelBlock;
    Ref<Text> txtInfo;
    Ref<Button> btnLevel;
    // True when the stored state is neither open nor locked.
    bool levelCompleted = false;

    void fields(FieldVisitor& f) override;
    void awake() override;

    void _LoadInfo(int LEVEL, const std::string& keyT);
    void State_Stars(bool s);
    void OnClickButton();

private:
    // Switches on the first n star images and switches the rest off; 0 darkens them all.
    void lightStars(int n);
    Seq loadLevel();
};

class SelectModeScript : public Component {
    BRUNTHE_COMPONENT(SelectModeScript)
public:
    // Filled in onEnable() when empty, unlike LevelManager's, which each awake() overwrites.
    static inline Ref<SelectModeScript> Instance;
    Ref<Text> txtCoin;
    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void start() override;
    void setCoin(int coin);
};

// Writes mode and level names from RAMMode once at start, so the labels don't follow later
// changes.
class AutoSetInfoLevel : public Component {
    BRUNTHE_COMPONENT(AutoSetInfoLevel)
public:
    std::vector<Ref<Text>> txtMode;
    std::vector<Ref<Text>> txtLevel;
    void fields(FieldVisitor& f) override;
    void start() override;
};

// Adds up the stars of the mode buttons below this object and publishes the sum through
// CoinManager.
class AutoTakeTotalStar : public Component {
    BRUNTHE_COMPONENT(AutoTakeTotalStar)
public:
    std::vector<Ref<ButtonMode>> bttnMode;
    void start() override;
};

}  // namespace brunthe
