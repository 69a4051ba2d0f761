/*
 * Keeps the stock of three boosters in step between the store, the match and the shop, and spends
 * or sells them one at a time. A click on a slot goes through BoosterScript to BoosterManager,
 * which checks the stock, writes the new count to the store and applies the effect. A purchase in
 * Item_Booster takes the coins, raises the stored count and has the manager read the stock again.
 * The manager's awake must run before the slots' start, which copies its instance. The remaining
 * components show the shop's coins and notices and swap buttons for boosters that have run out.
 */
#include "BoosterManager.h"

#include "BadLogic.h"
#include "CoinManager.h"
#include "CoreManager.h"
#include "EndScreens.h"
#include "EnemiesManager.h"
#include "Engine.h"
#include "Events.h"
#include "GUIManager.h"
#include "Log.h"
#include "MatchEvents.h"
#include "PlayerMovement.h"
#include "Records.h"
#include "Registry.h"
#include "SceneNames.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Tags.h"
#include "Ui.h"
#include "Texts.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(BoosterManager);
BRUNTHE_REGISTER_RECORD(BoosterManager, Records::NotInSummary) { field("UsedSkill", BoosterManager::UsedSkill); }
BRUNTHE_REGISTER_COMPONENT(BoosterScript);
BRUNTHE_REGISTER_COMPONENT(Item_Booster);
BRUNTHE_REGISTER_COMPONENT(Booster_Item);
BRUNTHE_REGISTER_COMPONENT(EventAnimBuyCompleted);
BRUNTHE_REGISTER_COMPONENT(EventAnimBasic);
BRUNTHE_REGISTER_COMPONENT(HideBT);
// bindClick stores some of these methods as text, such as "BoosterScript.OnClickBtn", so a renamed
// class or method has to change in both places.
BRUNTHE_UI_ACTION(BoosterScript, OnClickBtn);
BRUNTHE_UI_ACTION(Item_Booster, OnClickBuy);
BRUNTHE_UI_ACTION(EventAnimBuyCompleted, disableAnim);
BRUNTHE_UI_ACTION(EventAnimBasic, disableGo);
BRUNTHE_UI_ACTION(EventAnimBasic, disableGoParent);
BRUNTHE_UI_ACTION_INT(BoosterManager, ActiveBooster);

namespace {

// The order is shared: 0 is health, 1 strength and 2 kill, in these keys, in `values`, in the
// pause script's flags and in the cases of ActiveBooster.
const char* const kStockKeys[3] = {keys::BOOSTER_HEALTH, keys::BOOSTER_STRENGH, keys::BOOSTER_KILL};

// Null both when no object carries the tag and when the object has no BoosterScript, so callers
// test the slot before use.
BoosterScript* slotTagged(const char* tag) {
    GameObject* o = Engine::current().findWithTag(tag);
    return o ? o->getComponent<BoosterScript>() : nullptr;
}

// A click bound in data, so the runner's `press` and summary see the method.
void bindClick(Button* btn, GameObject* target, const char* method) {
    if (!btn) return;
    // The same method on the same target is bound once; a second entry would run the click twice
    // and, for a booster, could spend two.
    for (auto& c : btn->onClickCalls)
        if (c.method == method && c.target.get() == target) return;
    UiCall call;
    call.target = target;
    call.method = method;
    btn->onClickCalls.push_back(call);
}

}  // namespace

// ---- BoosterManager

void BoosterManager::awake() {
    // A two-player scene leaves the instance and the slots as they are, but the stock is still
    // read and the flags still reset below.
    if (!scenes::isTwoPlayer(Engine::current().sceneName())) {
        instance = this;
        boosterHealth = slotTagged(tags::kBoosterHealth);
        boosterStrengh = slotTagged(tags::kBoosterStrength);
        boosterKill = slotTagged(tags::kBoosterKill);
    }
    values.assign(3, 0);
    for (int i = 0; i < 3; ++i) values[i] = Store::getInt(kStockKeys[i]);
    // These flags live outside the manager, so a value left by an earlier match would refuse the
    // booster in this one.
    BadLogic::boosterStengh = false;
    BadLogic::useHealth = false;
    UsedSkill = false;
}

void BoosterManager::start() { setInfoValues(); }

void BoosterManager::setInfoValues() {
    // With no slot at all the pause script is left alone too.
    if (!boosterHealth && !boosterStrengh && !boosterKill) return;
    if (boosterHealth) boosterHealth->setInfo(values[0]);
    if (boosterStrengh) boosterStrengh->setInfo(values[1]);
    if (boosterKill) boosterKill->setInfo(values[2]);
    // A true flag blocks: stock 0, 2, 1 passes true, false, false.
    if (PauseGameScript* p = PauseGameScript::Instance.get()) p->setStateBlock(values[0] < 1, values[1] < 1, values[2] < 1);
}

void BoosterManager::refreshStock() {
    for (int i = 0; i < 3; ++i) values[i] = Store::getInt(kStockKeys[i]);
    setInfoValues();
}

// An index outside 0 to 2 is dropped without an event. Any other press emits "booster", with ok
// false when the stock is empty or the effect is already on, and then nothing is spent.
void BoosterManager::ActiveBooster(int index) {
    if (index < 0 || index > 2) return;
    bool ok = false;
    // Takes one from the stock and saves it at once: with 3 left, the slot shows 2 and the store
    // holds 2 before the effect starts. Callers check for stock first, as nothing here stops the
    // count going below zero.
    auto spend = [&](BoosterScript* slot) {
        values[index] -= 1;
        if (slot) slot->setInfo(values[index]);
        Store::setInt(kStockKeys[index], values[index]);
        Store::save();
        if (GUIManager* gm = GUIManager::Instance.get()) gm->click_UnPause();
        ok = true;
    };
    switch (index) {
    case 0:
        // Health and strength work once until awake clears their flags; kill has no such flag and
        // can be used while stock lasts.
        if (values[0] < 1 || BadLogic::useHealth) break;
        spend(boosterHealth.get());
        if (PlayerMovement* p = PlayerMovement::Instance.get()) p->resetDameHealth();
        BadLogic::useHealth = true;
        UsedSkill = true;
        break;
    case 1:
        if (values[1] < 1 || BadLogic::boosterStengh) break;
        spend(boosterStrengh.get());
        BadLogic::boosterStengh = true;
        UsedSkill = true;
        break;
    case 2:
        if (values[2] < 1) break;
        spend(boosterKill.get());
        startSequence(killSequence());
        UsedSkill = true;
        break;
    }
    Events::emit("booster", {{"index", index}, {"ok", ok}});
}

// The booster is already paid for when this starts. The enemies' manager is looked up after the
// wait, so one that went away meanwhile is skipped.
Seq BoosterManager::killSequence() {
    co_await WaitRealtime{0.5f};
    if (EnemiesManager* e = EnemiesManager::Instance.get()) e->deleteAllEnemy();
}

// ---- BoosterScript

void BoosterScript::fields(FieldVisitor& f) {
    f("btn", btn);
    f("txtInfo", txtInfo);
    f("index", index);
}

void BoosterScript::awake() {
    if (!btn) btn = getComponent<Button>();
    bindClick(btn.get(), gameObject(), "BoosterScript.OnClickBtn");
}

void BoosterScript::start() { boosterMan = BoosterManager::instance; }

void BoosterScript::setInfo(int value) {
    if (txtInfo) txtInfo->text = std::to_string(value);
    Value = value;
    checkEnable();
}

void BoosterScript::checkEnable() {
    state = Value > 0;
    if (btn) btn->interactable = Value > 0;
}

void BoosterScript::OnClickBtn() {
    // Falls back to the current instance when start found none or has not run yet.
    if (BoosterManager* m = boosterMan ? boosterMan.get() : BoosterManager::instance.get()) m->ActiveBooster(index);
}

// ---- Item_Booster

void Item_Booster::fields(FieldVisitor& f) {
    f("coinbz", coinbz);
    f("txtValue", txtValue);
    f("key_Booster", key_Booster);
    f("keyUI", keyUI);
    f("price", price);
    f("btnBuy", btnBuy);
}

void Item_Booster::start() {
    bindClick(btnBuy.get(), gameObject(), "Item_Booster.OnClickBuy");
    booster_item = getComponentInParent<Booster_Item>();
}

// Read again on every enable, so stock spent while the item was disabled is counted.
void Item_Booster::onEnable() {
    value = Store::getInt(key_Booster);
    setValueText(value);
}

void Item_Booster::setValueText(int val) {
    if (txtValue) txtValue->text = Texts::format("count.times", {std::to_string(val)});
}

void Item_Booster::OnClickBuy() {
    // A price equal to the coins is accepted: 50 coins at price 50 leave 0. A refusal returns
    // before any coin or stock changes.
    if (price > CoinManager::coin) {
        Log::info("Khong du tien");
        startSequence(flashNotEnough());
        return;
    }
    CoinManager::coin -= price;
    CoinManager::UpCoin();
    emitCoins(-price);
    if (Booster_Item* shop = booster_item.get()) {
        if (shop->txtCoin) shop->txtCoin->text = std::to_string(CoinManager::coin);
        // A keyUI without a text entry is shown as it stands.
        if (shop->eventbuy) shop->eventbuy->setText(Texts::has(keyUI) ? tr(keyUI) : keyUI);
    }
    UpdateBooster();
}

// Real time: the shop sits in the pause screen, where game time stands still and
// the notice would stay up until the fight resumed.
Seq Item_Booster::flashNotEnough() {
    if (coinbz) coinbz->setActive(true);
    co_await WaitRealtime{0.5f};
    if (coinbz) coinbz->setActive(false);
}

void Item_Booster::UpdateBooster() {
    // The store must be written before refreshStock, which reads the count back from it: 2 becomes
    // 3 here, is stored, and then reaches the manager as 3.
    value += 1;
    Store::setInt(key_Booster, value);
    Store::save();
    setValueText(value);
    // A shop in the pause screen sells into the running match: without this the
    // next use would store the stock counted before the purchase and lose it.
    if (BoosterManager* m = BoosterManager::instance.get()) m->refreshStock();
}

// ---- Booster_Item

void Booster_Item::fields(FieldVisitor& f) {
    f("txtCoin", txtCoin);
    f("eventbuy", eventbuy);
    f("moreGame", moreGame);
}

void Booster_Item::onEnable() {
    // Called ahead of the label, which prints CoinManager's count.
    CoinManager::GetCoin();
    if (txtCoin) txtCoin->text = std::to_string(CoinManager::coin);
    if (moreGame) {
        auto* core = Zk::CoreManager::Instance();
        moreGame->setActive(core && core->GetChannel() == "oppo");
    }
}

// ---- EventAnimBuyCompleted

void EventAnimBuyCompleted::fields(FieldVisitor& f) {
    f("txtTitle", txtTitle);
    f("anim", anim);
    f("panel", panel);
    f("showFor", showFor);
}

void EventAnimBuyCompleted::start() { gameObject()->setActive(false); }

void EventAnimBuyCompleted::showNotice(const std::string& text) {
    // Undoes what start and disableAnim switched off, then rebinds the animation before the
    // closing timer starts.
    gameObject()->setActive(true);
    if (panel) panel->setActive(true);
    if (anim) {
        anim->setEnabled(true);
        anim->rebind();
    }
    if (txtTitle) txtTitle->text = text;
    startSequence(endOfAnimation());
}

void EventAnimBuyCompleted::setText(const std::string& text) { showNotice(text + " +1"); }
void EventAnimBuyCompleted::setTextCoin(const std::string& text) { showNotice(text); }

// Stands in for the animation's closing event.
Seq EventAnimBuyCompleted::endOfAnimation() {
    co_await WaitRealtime{showFor};
    disableAnim();
}

// Hides the panel but leaves the object itself active.
void EventAnimBuyCompleted::disableAnim() {
    if (anim) anim->setEnabled(false);
    if (panel) panel->setActive(false);
}

// ---- EventAnimBasic

void EventAnimBasic::disableGo() { gameObject()->setActive(false); }

void EventAnimBasic::disableGoParent() {
    // An object at the root has no parent, and nothing happens.
    if (GameObject* p = gameObject()->parent()) p->setActive(false);
}

// ---- HideBT

void HideBT::fields(FieldVisitor& f) {
    f("Heal_BJ", Heal_BJ);
    f("Heal_BT", Heal_BT);
    f("Heal_Watch", Heal_Watch);
    f("Str_BJ", Str_BJ);
    f("Str_BT", Str_BT);
    f("Str_Watch", Str_Watch);
    f("AKill_BJ", AKill_BJ);
    f("AKill_BT", AKill_BT);
    f("AKill_Watch", AKill_Watch);
}

void HideBT::awake() { instance = this; }

void HideBT::Hide() {
    struct Row {
        const char* key;
        Ref<GameObject>*bj, *bt, *watch;
    } rows[3] = {{keys::BOOSTER_HEALTH, &Heal_BJ, &Heal_BT, &Heal_Watch},
                 {keys::BOOSTER_STRENGH, &Str_BJ, &Str_BT, &Str_Watch},
                 {keys::BOOSTER_KILL, &AKill_BJ, &AKill_BT, &AKill_Watch}};
    for (auto& r : rows) {
        // Works on the stored count, not the manager's copy. A row with stock is skipped as it
        // stands, so Hide never brings back a button it hid earlier.
        if (Store::getInt(r.key) != 0) continue;
        if (*r.bj) (*r.bj)->setActive(true);
        if (*r.bt) (*r.bt)->setActive(false);
        if (*r.watch) (*r.watch)->setActive(false);
    }
}

}  // namespace brunthe
