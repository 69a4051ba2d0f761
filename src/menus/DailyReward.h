/*
 * Declares a manager that holds the day count and one button component per gift: the manager sets
 * up, checks and blocks its buttons, and a clicked button reports back through Instance.
 */
#pragma once
// The six-day cycle of coin gifts on the title scene.
#include <string>
#include <vector>

#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class Text;
class Button;
class Booster_Item;
class ButtonGetCoin;

class DailyManager : public Component {
    BRUNTHE_COMPONENT(DailyManager)
public:
    static inline Ref<DailyManager> Instance;
    Ref<GameObject> winDaily;
    // Between 1 and 6 once start has run; today's button is at index dayCount - 1.
    int dayCount = 0;
    int DayLate = 0;
    int monthLate = 0;
    int currentDay = 0;
    int currentMonth = 0;
    // nameDay, btnGetCoin and Coins run in parallel: the same index in each describes one gift.
    std::vector<std::string> nameDay;
    std::vector<Ref<ButtonGetCoin>> btnGetCoin;
    std::vector<int> Coins;
    Ref<Booster_Item> booterItem;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;

    void setStateButton();
    bool checkGetAll();
    void resetAlldayly(const std::string& key);
    void showTextCoinEffect();
    void clickBackDaily();
    void rateApp();
};

class ButtonGetCoin : public Component {
    BRUNTHE_COMPONENT(ButtonGetCoin)
public:
    std::string day;
    std::string coin;
    Ref<Text> txtTitle;
    Ref<Text> txtCoin;
    Ref<Button> btn;
    Ref<GameObject> block;
    // A copy of the stored mark for this day, refreshed by check__ and set at once by a click.
    bool coinGeted = false;

    void fields(FieldVisitor& f) override;
    void _Start(const std::string& nameDay, int _coin);
    void onClickBtn();
    void _blockButton(bool state);
    bool check__();

private:
    Seq closeLater();
};

}  // namespace brunthe
