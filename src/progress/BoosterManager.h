#pragma once
// Boosters: health (back to full), strength (double damage for the match) and
// kill (every enemy dies 0.5 s later), spent from stock in the pause screen's
// slots; the shop sells one at a time for coins.
#include <string>
#include <vector>

#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class Text;
class Button;
class PanelAnimator;
class BoosterScript;
class Booster_Item;
class EventAnimBuyCompleted;

class BoosterManager : public Component {
    BRUNTHE_COMPONENT(BoosterManager)
public:
    static inline Ref<BoosterManager> instance;
    Ref<BoosterScript> boosterHealth;
    Ref<BoosterScript> boosterStrengh;
    Ref<BoosterScript> boosterKill;
    std::vector<int> values = std::vector<int>(3, 0);
    static inline bool UsedSkill = false;

    void awake() override;
    void start() override;

    void setInfoValues();
    // Stock bought during the match: the slots and covers take it from the store.
    void refreshStock();
    void ActiveBooster(int index);

private:
    Seq killSequence();
};

class BoosterScript : public Component {
    BRUNTHE_COMPONENT(BoosterScript)
public:
    Ref<BoosterManager> boosterMan;
    Ref<Button> btn;
    Ref<Text> txtInfo;
    int index = 0;
    int Value = 0;
    bool state = false;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;

    void setInfo(int value);
    void checkEnable();
    void OnClickBtn();
};

class Item_Booster : public Component {
    BRUNTHE_COMPONENT(Item_Booster)
public:
    Ref<GameObject> coinbz;
    Ref<Text> txtValue;
    std::string key_Booster;
    std::string keyUI;
    int price = 0;
    int value = 0;
    Ref<Button> btnBuy;
    Ref<Booster_Item> booster_item;

    void fields(FieldVisitor& f) override;
    void start() override;
    void onEnable() override;

    void setValueText(int val);
    bool BuyCompleted(int coin) const { return coin >= price; }
    void OnClickBuy();
    void UpdateBooster();

private:
    Seq flashNotEnough();
};

class Booster_Item : public Component {
    BRUNTHE_COMPONENT(Booster_Item)
public:
    Ref<Text> txtCoin;
    Ref<EventAnimBuyCompleted> eventbuy;
    Ref<GameObject> moreGame;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
};

class EventAnimBuyCompleted : public Component {
    BRUNTHE_COMPONENT(EventAnimBuyCompleted)
public:
    Ref<Text> txtTitle;
    Ref<PanelAnimator> anim;
    Ref<GameObject> panel;
    float showFor = 1.2f;  // real seconds until the notice's animation ends

    void fields(FieldVisitor& f) override;
    void start() override;
    void setText(const std::string& text);
    void setTextCoin(const std::string& text);
    void disableAnim();

private:
    void showNotice(const std::string& text);
    Seq endOfAnimation();
};

// Targets of animation events.
class EventAnimBasic : public Component {
    BRUNTHE_COMPONENT(EventAnimBasic)
public:
    void disableGo();
    void disableGoParent();
};

class HideBT : public Component {
    BRUNTHE_COMPONENT(HideBT)
public:
    static inline Ref<HideBT> instance;
    Ref<GameObject> Heal_BJ, Heal_BT, Heal_Watch;
    Ref<GameObject> Str_BJ, Str_BT, Str_Watch;
    Ref<GameObject> AKill_BJ, AKill_BT, AKill_Watch;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void Hide();
};

}  // namespace brunthe
