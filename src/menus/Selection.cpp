/*
 * Fills the mode and level selection panels, sells locked modes for coins and starts the chosen
 * level. A mode button gets its MODEINFO through _SETUP; a click hands that same record to
 * LevelManager, which numbers the level buttons and shows as many as the mode has. A level click
 * checks that the scene exists, then writes the choice into RAMMode, the static state through
 * which AutoSetInfoLevel later reads the mode and level. The star total works only after the mode
 * buttons are set up, since it adds up the counts they have cached.
 */
#include "Selection.h"

#include "ADManager.h"
#include "AudioPlayers.h"
#include "BadLogic.h"
#include "CoinManager.h"
#include "Engine.h"
#include "Events.h"
#include "LevelKeys.h"
#include "Log.h"
#include "MenuParts.h"
#include "RAMMode.h"
#include "Registry.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TitleFlow.h"
#include "Ui.h"
#include "Texts.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(ButtonMode);
BRUNTHE_REGISTER_COMPONENT(LevelManager);
BRUNTHE_REGISTER_COMPONENT(ButtonLevel);
BRUNTHE_REGISTER_COMPONENT(SelectModeScript);
BRUNTHE_REGISTER_COMPONENT(AutoSetInfoLevel);
BRUNTHE_REGISTER_COMPONENT(AutoTakeTotalStar);

BRUNTHE_UI_ACTION(ButtonMode, OnClickButton);
BRUNTHE_UI_ACTION(ButtonMode, onClick_bttnUnlock);
BRUNTHE_UI_ACTION(ButtonLevel, OnClickButton);

namespace {
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
}  // namespace

// ---- ButtonMode

void ButtonMode::fields(FieldVisitor& f) {
    f("coinBZ", coinBZ);
    f("key", key);
    f("info", info);
    f("bttnMode", bttnMode);
    f("bttnUnlock", bttnUnlock);
    f("txtPriceUnlock", txtPriceUnlock);
    f("imgUnlock", imgUnlock);
    f("priceUnlock", priceUnlock);
    f.list("colors", colors);
    f("txtTitle", txtTitle);
    f("imageMap", imageMap);
}

void ButtonMode::awake() { bindCall(bttnUnlock.get(), gameObject(), "ButtonMode.onClick_bttnUnlock"); }

// Entry 0 of colors is the unlocked title colour and entry 1 the locked one. A list too short for
// the index gives opaque white, so a scene with one entry still draws locked titles.
Color ButtonMode::titleColor(bool on) const {
    size_t i = on ? 0 : 1;
    return i < colors.size() ? colors[i].color : Color{1, 1, 1, 1};
}

// Copies the record into the button's own fields first, because the star count, the price text and
// the later purchase all read those fields.
void ButtonMode::_SETUP(const MODEINFO& temp) {
    CURmodeInfo = temp;
    key = temp.keyMode;
    // An empty image name leaves the sprite that the map already has.
    if (imageMap && !temp.imageMode.empty()) imageMap->sprite = temp.imageMode;
    priceUnlock = temp.price;
    maxLevel = temp.maxLevel;
    nameUI = temp.nameUI;
    if (txtPriceUnlock) txtPriceUnlock->text = std::to_string(priceUnlock);
    int stars = getTotalNumStarMode(maxLevel);
    // A level is worth three stars, so 25 stars in a mode of 20 levels reads "25/60".
    if (info) info->text = std::to_string(stars) + "/" + std::to_string(maxLevel * 3);
    // The showcase switch opens the mode on screen without storing an unlock; the purchase handler
    // then returns early because unlocked is set.
    unlocked = isModeUnlocked(key) || StartManager::sucai();
    SetStatus(unlocked);
    if (txtTitle) {
        txtTitle->text = nameUI;
        txtTitle->color = titleColor(unlocked);
    }
}

// Caches the total in numStarActive as well as returning it; AutoTakeTotalStar reads the cached
// value.
int ButtonMode::getTotalNumStarMode(int level) {
    numStarActive = modeStarTotal(key, level);
    return numStarActive;
}

// The mode button and the unlock controls are opposites: either the mode can be entered, or the
// price, lock image and unlock button are shown.
void ButtonMode::SetStatus(bool s) {
    if (bttnMode) bttnMode->interactable = s;
    if (bttnUnlock) bttnUnlock->gameObject()->setActive(!s);
    if (txtPriceUnlock) txtPriceUnlock->gameObject()->setActive(!s);
    show(imgUnlock, !s);
}

bool ButtonMode::checkUnlocked() const { return CoinManager::coin >= priceUnlock; }

// Buys the mode. A price equal to the balance is enough: 500 coins buy a mode priced 500 and leave
// 0. A refused purchase changes neither coins nor unlock state.
void ButtonMode::onClick_bttnUnlock() {
    if (unlocked) return;
    if (!checkUnlocked()) {
        Log::info("Khong du tien unlock mode");
        Events::emit("modeBuy", {{"mode", key}, {"bought", false}, {"price", priceUnlock}, {"coin", CoinManager::coin}});
        startSequence(notice());
        return;
    }
    // The price comes off before the event is sent, so the coin value in a successful modeBuy is
    // the balance after the purchase.
    CoinManager::coin -= priceUnlock;
    CoinManager::UpCoin();
    if (SelectModeScript* s = SelectModeScript::Instance.get()) s->setCoin(CoinManager::coin);
    unlockModeBought(key);
    // Saving follows both the coin update and the unlock, so a single save comes after the two
    // halves of the purchase.
    Store::save();
    unlocked = true;
    if (txtTitle) txtTitle->color = titleColor(true);
    SetStatus(true);
    Events::emit("modeBuy", {{"mode", key}, {"bought", true}, {"price", priceUnlock}, {"coin", CoinManager::coin}});
}

Seq ButtonMode::notice() {
    Log::info("buzu");
    show(coinBZ, true);
    co_await WaitGameTime{0.5f};
    show(coinBZ, false);
}

// The level buttons are filled before their panel is opened, so it never appears with the previous
// mode's levels.
void ButtonMode::OnClickButton() {
    RAMMode::maxlevel = maxLevel;
    if (LevelManager* lm = LevelManager::Instance.get()) lm->_setInfo(CURmodeInfo);
    if (StartManager* s = StartManager::Instance.get()) s->activeLevelManager();
}

// ---- LevelManager

void LevelManager::fields(FieldVisitor& f) {
    f("btnLevels", btnLevels);
    f("Title", Title);
}

void LevelManager::awake() { Instance = Ref<LevelManager>(this); }

void LevelManager::_setInfo(const MODEINFO& TEMP) {
    key = TEMP.keyMode;
    maxLevel = TEMP.maxLevel;
    nameUI = TEMP.nameUI;
    // Slots count from 0 and levels from 1. With maxLevel 20, slots 0 to 19 show levels 1 to 20,
    // and slot 20 is loaded as level 21 but hidden. Empty slots are skipped without shifting the
    // numbers after them.
    for (size_t i = 0; i < btnLevels.size(); ++i) {
        ButtonLevel* b = btnLevels[i].get();
        if (!b) continue;
        b->_LoadInfo(static_cast<int>(i) + 1, key);
        b->gameObject()->setActive(static_cast<int>(i) < maxLevel);
    }
    if (Title) Title->text = nameUI;
}

// ---- ButtonLevel

void ButtonLevel::fields(FieldVisitor& f) {
    f("fontSize", fontSize);
    f("colorStarNormal", colorStarNormal);
    f("colorStarActive", colorStarActive);
    f("sprStar", sprStar);
    f("panelBlock", panelBlock);
    f("txtInfo", txtInfo);
}

// A fontSize of 0 or less keeps the size the text already has.
void ButtonLevel::awake() {
    btnLevel = Ref<Button>(getComponent<Button>());
    if (txtInfo && fontSize > 0 && txtInfo->fontSize != fontSize) txtInfo->fontSize = fontSize;
}

// Sets the button from the stored state: open shows no stars lit, locked blocks it, and another
// value counts as completed and is used as the number of stars.
void ButtonLevel::_LoadInfo(int L, const std::string& k) {
    key = k;
    currentLevel = L;
    if (txtInfo) txtInfo->text = std::to_string(L);
    levelCompleted = false;
    int v = levelState(k, L);
    if (v == kLevelOpen) {
        // State_Stars enables the whole row, so lightStars has to come after it to turn the
        // unearned stars off.
        State_Stars(true);
        lightStars(0);
    } else if (v == kLevelLocked) {
        State_Stars(false);
    } else {
        levelCompleted = true;
        State_Stars(true);
        lightStars(v);
    }
}

void ButtonLevel::State_Stars(bool s) {
    // In the showcase a locked level is treated as open, and its stars stay enabled because no
    // lightStars call follows.
    bool e = s || StartManager::sucai();
    for (auto& r : sprStar)
        if (Image* i = r.get()) i->setEnabled(e);
    show(panelBlock, !e);
    // _LoadInfo may run before awake has cached the button, hence the lookup when btnLevel is not
    // set.
    if (Button* b = btnLevel ? btnLevel.get() : getComponent<Button>()) b->interactable = e;
}

void ButtonLevel::lightStars(int n) {
    // With n = 2 the images at 0 and 1 are enabled and the one at 2 is disabled.
    for (size_t i = 0; i < sprStar.size(); ++i)
        if (Image* img = sprStar[i].get()) img->setEnabled(static_cast<int>(i) + 1 <= n);
}

void ButtonLevel::OnClickButton() {
    if (!sceneAvailable(levelSceneName(key, currentLevel), "ButtonLevel")) {
        if (StartManager* s = StartManager::Instance.get()) s->showComingSoon();
        return;
    }
    if (StartManager* s = StartManager::Instance.get()) {
        s->offAll();
        s->fade_LoadOut(0.5f);
    }
    startSequence(loadLevel());
    if (auto* ad = Zk::ADManager::Instance()) ad->OpenAd("game_in");
}

// Stores the choice in RAMMode before the wait. Without a SelectModeManager the next mode, display
// name and level count keep their earlier values.
Seq ButtonLevel::loadLevel() {
    if (MusicManager* m = MusicManager::Instance.get()) m->stopMusic();
    RAMMode::nameMode = key;
    RAMMode::nameLevel = std::to_string(currentLevel);
    if (SelectModeManager* sm = SelectModeManager::Instance.get()) {
        RAMMode::keyModeNext = sm->GetKeyNextMode(key);
        MODEINFO info = sm->GetInfoMode(key);
        RAMMode::nameUI = info.nameUI;
        RAMMode::maxlevel = info.maxLevel;
    }
    BadLogic::speedVelocity = Store::getFloat(keys::GAMESPEED);
    // Matches the 0.5 second fade-out started by the click, so the scene changes as the fade ends.
    co_await WaitRealtime{0.5f};
    Engine::current().loadScene(levelSceneName(key, currentLevel));
}

// ---- SelectModeScript

void SelectModeScript::fields(FieldVisitor& f) { f("txtCoin", txtCoin); }

void SelectModeScript::onEnable() {
    setCoin(CoinManager::coin);
    // The first enabled instance stays registered while it lives; a later one doesn't replace it.
    if (!Instance) Instance = Ref<SelectModeScript>(this);
}

void SelectModeScript::start() {
    CoinManager::GetCoin();
    setCoin(CoinManager::coin);
}

void SelectModeScript::setCoin(int coin) {
    if (txtCoin) txtCoin->text = std::to_string(coin);
}

// ---- AutoSetInfoLevel, AutoTakeTotalStar

void AutoSetInfoLevel::fields(FieldVisitor& f) {
    f("txtMode", txtMode);
    f("txtLevel", txtLevel);
}

void AutoSetInfoLevel::start() {
    std::optional<MODEINFO> m = RAMMode::_MODEINFO(RAMMode::nameMode);
    // An unknown mode gives an empty name, so the mode text for level 5 becomes a space and "5".
    std::string name = m ? m->nameUI : std::string();
    for (auto& t : txtMode)
        if (t) t->text = name + " " + RAMMode::nameLevel;
    for (auto& t : txtLevel)
        if (t) t->text = Texts::format("select.level", {RAMMode::nameLevel});
}

// Counts of 12, 30 and 0 on the child buttons give a total of 42. The list is rebuilt from
// scratch, so it holds no leftovers.
void AutoTakeTotalStar::start() {
    bttnMode.clear();
    int sum = 0;
    for (ButtonMode* b : gameObject()->getComponentsInChildren<ButtonMode>(true)) {
        bttnMode.emplace_back(b);
        sum += b->numStarActive;
    }
    CoinManager::totalStar = sum;
    CoinManager::UpTotalStar();
}

}  // namespace brunthe
