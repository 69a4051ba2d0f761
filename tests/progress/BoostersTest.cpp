// Boosters in the pause screen of a real level: spending stock, the limits per
// match, the kill booster's delay, and buying in the shop.
#include <gtest/gtest.h>

#include "BadLogic.h"
#include "BoosterManager.h"
#include "CoinManager.h"
#include "MatchWorld.h"
#include "Missions.h"
#include "StoredKeys.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Both paths end in a slash so that a tag or item name can be appended directly, as in kShop +
// "Item0/".
const char* kSlots = "GUIManager/GUI_/panelPause/Card/Boosters/";
const char* kShop = "GUIManager/GUI_/panelPause/Card/Shop/";

// A level paused in the fight with the given stock.
void pausedWith(MatchWorld& m, int health, int strength, int kill, const std::string& scene = "Classic_9") {
    // The stock goes in between boot and load, so the level already finds it when it starts. The
    // fight has to be running before the pause is pressed.
    m.boot(scene);
    Store::setInt(keys::BOOSTER_HEALTH, health);
    Store::setInt(keys::BOOSTER_STRENGH, strength);
    Store::setInt(keys::BOOSTER_KILL, kill);
    m.load();
    m.startFight();
    m.press("clickPause");
}

// A slot's button, also while the pause screen is hidden.
Button* slot(const char* tag) {
    // Goes through the manager's references instead of an object path, so it needs a loaded level.
    // Any tag other than "bthealth" and "btste" gives the kill slot.
    BoosterManager& b = *BoosterManager::instance;
    BoosterScript* s = std::string(tag) == "bthealth" ? b.boosterHealth.get()
                       : std::string(tag) == "btste"  ? b.boosterStrengh.get()
                                                      : b.boosterKill.get();
    return s->btn.get();
}

// One entry for each booster event, in the order recorded. Refused attempts count as false, so a
// comparison checks how many attempts there were as well as how each ended.
std::vector<bool> outcomes(MatchWorld& m) {
    std::vector<bool> out;
    for (auto& e : m.events.of("booster")) out.push_back(e["ok"]);
    return out;
}

}  // namespace

TEST(Boosters, TheHealthBoosterHealsOnceAMatchAndResumesTheFight) {
    MatchWorld m;
    pausedWith(m, 2, 1, 1);
    // A positive amount is damage: it adds to dame, which the heal must bring back to 0.
    m.player()->changeHealth(10);
    m.press("OnClickBtn");  // the first slot: health
    EXPECT_EQ(m.player()->dame, 0);
    EXPECT_EQ(Store::getInt(keys::BOOSTER_HEALTH), 1);
    EXPECT_TRUE(BoosterManager::UsedSkill);
    EXPECT_FALSE(BadLogic::pause);
    EXPECT_EQ(Time::timeScale, 1.0f);
    // The flags and the time scale change within the press itself, while the screen is only
    // checked after a frame has run.
    m.frames(1);
    EXPECT_FALSE(m.screenShown("pause"));

    // Fresh damage makes a second heal visible: dame would drop from 5 to 0. The stock must stay
    // at 1, because a refusal spends nothing.
    m.player()->changeHealth(5);
    m.press("clickPause");
    m.press("OnClickBtn");
    EXPECT_EQ(m.player()->dame, 5) << "once a match";
    EXPECT_EQ(Store::getInt(keys::BOOSTER_HEALTH), 1);
    EXPECT_TRUE(BadLogic::pause) << "a refused booster leaves the pause screen up";
    EXPECT_EQ(outcomes(m), (std::vector<bool>{true, false}));
}

TEST(Boosters, StrengthIsRefusedWhileOnAndAnEmptySlotCannotBePressed) {
    MatchWorld m;
    pausedWith(m, 1, 1, 0);
    EXPECT_FALSE(slot("btkill")->interactable);
    EXPECT_TRUE(slot("btste")->interactable);
    // The button cannot be pressed, so the manager is called directly: it has to refuse an empty
    // stock by itself and leave the count at 0, not -1. The index follows the slots: 0 health, 1
    // strength, 2 kill.
    BoosterManager::instance->ActiveBooster(2);
    EXPECT_EQ(Store::getInt(keys::BOOSTER_KILL), 0);

    BadLogic::boosterStengh = true;  // as after a revive
    BoosterManager::instance->ActiveBooster(1);
    EXPECT_EQ(Store::getInt(keys::BOOSTER_STRENGH), 1);
    EXPECT_FALSE(BoosterManager::UsedSkill);
    // The two refusals are the kill booster without stock and the strength booster while it was
    // already on.
    EXPECT_EQ(outcomes(m), (std::vector<bool>{false, false}));

    // With the effect off again, the same single unit can be spent, which shows that the refusal
    // had not taken it.
    BadLogic::boosterStengh = false;
    m.press("OnClickBtn", 1);
    EXPECT_TRUE(BadLogic::boosterStengh);
    EXPECT_EQ(Store::getInt(keys::BOOSTER_STRENGH), 0);
    EXPECT_FALSE(slot("btste")->interactable) << "its stock is spent";
    EXPECT_TRUE(BoosterManager::UsedSkill);
}

TEST(Boosters, TheKillBoosterDownsEveryEnemyHalfARealSecondLaterAndWins) {
    MatchWorld m;
    pausedWith(m, 1, 1, 1);
    const int before = CoinManager::coin;
    m.press("OnClickBtn", 2);
    EXPECT_EQ(Store::getInt(keys::BOOSTER_KILL), 0);
    EXPECT_EQ(Time::timeScale, 1.0f);
    // 0.45 s falls just short of the half second and the next 0.1 s passes it, so the delay is
    // pinned down without depending on an exact frame.
    m.seconds(0.45);
    EXPECT_TRUE(m.events.of("death").empty());
    m.seconds(0.1);
    EXPECT_EQ(m.events.of("death").size(), 3u);
    EXPECT_EQ(CoinManager::coin - before, 10 + 20 + 30);
    EXPECT_TRUE(BadLogic::win);
    // The missions are judged some time after the win, so the event is looked for only after this
    // wait.
    m.seconds(1.1);
    auto judged = m.events.of("mission");
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_TRUE(judged[0]["a"]);
    EXPECT_FALSE(judged[0]["b"]) << "a booster was used";
}

TEST(Boosters, BuyingTakesThePriceAndAddsOne) {
    // The two rows sit on either side of the price: 50 coins are just enough, 49 are one short.
    struct Case {
        int coins;
        bool bought;
    } cases[] = {{50, true}, {49, false}};
    for (const Case& c : cases) {
        MatchWorld m;
        m.boot("Classic_1");
        Store::setInt(keys::COIN, c.coins);
        m.load();
        m.startFight();
        m.press("clickPause");
        m.frames(1);
        const std::string item = std::string(kShop) + "Item0/";
        // The test sets no stock, so this also fixes the count a match starts with here: one
        // health booster.
        EXPECT_EQ(m.object(item + "txtValue")->getComponent<Text>()->text, "X 1");
        m.press("OnClickBuy");  // the first item: health, 50 coins
        EXPECT_EQ(CoinManager::coin, c.bought ? 0 : c.coins);
        // The running count and the stored one must agree after a purchase (50 - 50 = 0) and after
        // a refusal (49 stays 49).
        EXPECT_EQ(Store::getInt(keys::COIN), CoinManager::coin);
        EXPECT_EQ(Store::getInt(keys::BOOSTER_HEALTH), c.bought ? 2 : 1);
        EXPECT_EQ(m.object(item + "txtValue")->getComponent<Text>()->text, c.bought ? "X 2" : "X 1");
        if (c.bought) {
            EXPECT_EQ(m.object("GUIManager/GUI_/panelPause/Card/ShopCoins/txtCoin")->getComponent<Text>()->text, "0");
            EXPECT_EQ(m.object("GUIManager/GUI_/panelPause/Card/Notice/txtTitle")->getComponent<Text>()->text,
                      "生命 +1");
            // The slot sells into the running match: using it spends from the new stock.
            EXPECT_EQ(m.object(std::string(kSlots) + "bthealth/Count/txtInfo")->getComponent<Text>()->text, "2");
            // The stock goes 1 + 1 = 2 by buying and back to 1 by use.
            m.press("OnClickBtn");
            EXPECT_EQ(Store::getInt(keys::BOOSTER_HEALTH), 1);
        } else {
            // The notice is still up at 0.45 s and gone by 0.55 s, although nothing has resumed
            // the match.
            EXPECT_TRUE(m.shown(item + "coinbz"));
            m.seconds(0.45);
            EXPECT_TRUE(m.shown(item + "coinbz"));
            m.seconds(0.1);
            EXPECT_FALSE(m.shown(item + "coinbz")) << "the notice flashes while the match is paused";
        }
    }
}

TEST(Boosters, HideBTGreysOutTheBoostersWithoutStock) {
    TestWorld w;
    Store::open("");
    Store::setInt(keys::BOOSTER_HEALTH, 0);
    Store::setInt(keys::BOOSTER_STRENGH, 3);
    Store::setInt(keys::BOOSTER_KILL, 0);
    GameObject* root = w.engine->createObject("Offers");
    auto* h = root->addComponent<HideBT>();
    // The table holds the addresses of the component's references, so filling a row fills the
    // fields that Hide works on. Its columns are the empty picture, the use button and the watch
    // button.
    Ref<GameObject>* rows[3][3] = {{&h->Heal_BJ, &h->Heal_BT, &h->Heal_Watch},
                                   {&h->Str_BJ, &h->Str_BT, &h->Str_Watch},
                                   {&h->AKill_BJ, &h->AKill_BT, &h->AKill_Watch}};
    // The empty picture starts hidden and the other two shown. A row without stock therefore has
    // to flip all three, and the row with stock has to stay as it is.
    for (auto& row : rows) {
        *row[0] = w.engine->createObject("empty", root);
        (*row[0])->setActive(false);
        *row[1] = w.engine->createObject("use", root);
        *row[2] = w.engine->createObject("watch", root);
    }
    h->Hide();
    // Follows from the stocks 0, 3 and 0 set above.
    const bool empty[3] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*rows[i][0])->activeSelf(), empty[i]) << i;
        EXPECT_EQ((*rows[i][1])->activeSelf(), !empty[i]) << i;
        EXPECT_EQ((*rows[i][2])->activeSelf(), !empty[i]) << i;
    }
    Store::close();
}
