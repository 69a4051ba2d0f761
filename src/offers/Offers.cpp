/*
 * Runs the game's video offers: coins, boosters, doubled winnings, a revive and the daily coin
 * draws. An offer that opens a video asks the ad manager by position name, and its callback pays
 * the reward on Success and reports the outcome as an "offer" event. The counts live in Store, and
 * labels and buttons are redrawn from there after a change. Readiness flags in Sta are shared
 * between components, and OfferAudio keeps the sources quiet while a coin or booster video plays.
 * The draws open no video here: their panel rolls three digits and hands the number back as coins.
 */
#include "Offers.h"

#include <cstdlib>

#include "ADManager.h"
#include "Audio.h"
#include "BadLogic.h"
#include "BoosterManager.h"
#include "CoinManager.h"
#include "EndScreens.h"
#include "EnemiesManager.h"
#include "Engine.h"
#include "Events.h"
#include "GUIManager.h"
#include "Log.h"
#include "Missions.h"
#include "PlayerMovement.h"
#include "Registry.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Tags.h"
#include "Time.h"
#include "ToolManager.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(NumW);
BRUNTHE_REGISTER_COMPONENT(ADGetCoin);
BRUNTHE_REGISTER_COMPONENT(Creat);
BRUNTHE_REGISTER_COMPONENT(BoosterAD);
BRUNTHE_REGISTER_COMPONENT(IsShowAD);
BRUNTHE_REGISTER_COMPONENT(IsReadyDouble);
BRUNTHE_REGISTER_COMPONENT(OpenAD);
BRUNTHE_REGISTER_COMPONENT(ShowIfAdReady);
BRUNTHE_REGISTER_COMPONENT(ClickNum);
BRUNTHE_REGISTER_COMPONENT(WatchVideoGetCoin);
BRUNTHE_REGISTER_COMPONENT(PanelWatchVideo);
BRUNTHE_REGISTER_COMPONENT(VideoAdRelay);
BRUNTHE_UI_ACTION(ADGetCoin, OnWatchAD);
BRUNTHE_UI_ACTION(BoosterAD, OnClickAD);
BRUNTHE_UI_ACTION(IsShowAD, OnClickWatch_Health);
BRUNTHE_UI_ACTION(IsShowAD, OnClickWatch_Strength);
BRUNTHE_UI_ACTION(IsShowAD, OnClickWatch_KillAll);
BRUNTHE_UI_ACTION(OpenAD, OnOpenAD);
BRUNTHE_UI_ACTION(ClickNum, ClickEnable);
BRUNTHE_UI_ACTION(WatchVideoGetCoin, choxemvideo);
BRUNTHE_UI_ACTION(WatchVideoGetCoin, OnCLickQua);
BRUNTHE_UI_ACTION(WatchVideoGetCoin, clickBack);
BRUNTHE_UI_ACTION(WatchVideoGetCoin, OnFinishVideo);

namespace {

// An empty reference is skipped, so a scene may leave an optional object unset.
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

// With no ad manager the answer is false, so the offers that depend on it behave as if no video
// were loaded.
bool adReady(const std::string& position) {
    auto* ad = Zk::ADManager::Instance();
    return ad && ad->IsAdReady(position);
}

// The name and the result are written last, so they replace entries of the same name in extra.
void offerEvent(const char* offer, Zk::ADResult r, nlohmann::json extra = nlohmann::json::object()) {
    extra["offer"] = offer;
    extra["result"] = Zk::resultName(r);
    Events::emit("offer", extra);
}

}  // namespace

// ---- OfferAudio

void OfferAudio::lookUp() {
    Engine& e = Engine::current();
    // The index ties a name to its source and its saved volume. A source not found leaves its slot
    // empty, and silence and restore pass over it.
    for (int i = 0; i < 4; ++i) {
        GameObject* o = e.find(kNames[i]);
        sources_[i] = o ? o->getComponent<AudioSource>() : nullptr;
    }
}

// Saves the volumes, then mutes. A source at 0.6 is stored as 0.6 and set to 0; storing again
// while silenced_ is set would overwrite the 0.6 with 0, and restore would then leave it mute.
void OfferAudio::silence() {
    for (int i = 0; i < 4; ++i)
        if (AudioSource* s = sources_[i].get()) {
            // A second video before the first result keeps the volumes of before the first.
            if (!silenced_) volumes_[i] = s->volume;
            s->volume = 0;
        }
    silenced_ = true;
}

// Ends the silence and clears the flag, so the next silence saves fresh volumes. Called with no
// silence pending, it sets the sources to full volume, 1.
void OfferAudio::restore() {
    for (int i = 0; i < 4; ++i)
        if (AudioSource* s = sources_[i].get()) s->volume = silenced_ ? volumes_[i] : 1;
    silenced_ = false;
}

// ---- NumW

void NumW::fields(FieldVisitor& f) { f("T", T); }

void NumW::awake() {
    // A label set in the scene wins; otherwise the Text on the same object is used.
    if (!T) T = getComponent<Text>();
    instance = this;
    UpdateText();
}

void NumW::onEnable() { UpdateText(); }

void NumW::UpdateText() {
    if (T) T->text = std::to_string(Store::getInt(keys::WATCHADNUM));
}

// ---- ADGetCoin

void ADGetCoin::fields(FieldVisitor& f) {
    f("panel", panel);
    f("TextCoin", TextCoin);
}

void ADGetCoin::awake() {
    Log::info("adgetcoin被复制");
    instance = this;
    refreshCoin();
}

void ADGetCoin::refreshCoin() {
    if (TextCoin) TextCoin->text = std::to_string(Store::getInt(keys::COIN));
}

void ADGetCoin::onEnable() {
    audio.lookUp();
    refreshCoin();
    startSequence(coverCheck());
}

// The cover is what stops the button once no video is left today; it also
// makes the button itself refuse presses that do not come through the screen.
Seq ADGetCoin::coverCheck() {
    Log::info("数量：" + std::to_string(Store::getInt(keys::WATCHADNUM)));
    co_await WaitGameTime{0.05f};
    // At or below zero counts as none left, so a negative count keeps the button covered too.
    bool none = Store::getInt(keys::WATCHADNUM) <= 0;
    show(panel, none);
    if (auto* b = getComponent<Button>()) b->interactable = !none;
    Log::info(std::string("视频：") + (Sta::isReady ? "True" : "False"));
}

void ADGetCoin::OnWatchAD() {
    audio.silence();
    if (AudioSource* a = audio.source(0)) Log::info("音量为：" + std::to_string(a->volume));
    if (auto* ad = Zk::ADManager::Instance())
        ad->OpenAd("home_mfzs", Zk::ADCallback::whileAlive(
                                    this, [](ADGetCoin* self, Zk::ADResult r, const Zk::ADParam*) { self->result(r); }));
    // The count is still unspent at this point unless the result has already arrived; result runs
    // the same check again after spending it.
    startSequence(coverCheck());
    if (NumW* n = NumW::instance.get()) n->UpdateText();
}

// Only Success spends a video and pays. With one left, WATCHADNUM goes from 1 to 0, and the
// coverCheck started here then covers and disables the button. Any other outcome leaves the count
// alone but still restores the sound.
void ADGetCoin::result(Zk::ADResult r) {
    if (r == Zk::ADResult::Success) {
        Store::setInt(keys::WATCHADNUM, Store::getInt(keys::WATCHADNUM) - 1);
        // The coins go in the same save as the spent video: a stop in between
        // must not cost the player either.
        Store::setInt(keys::COIN, Store::getInt(keys::COIN) + kReward);
        Store::save();
        startSequence(coverCheck());
        if (NumW* n = NumW::instance.get()) n->UpdateText();
        CoinManager::GetCoin();
        refreshCoin();
        offerEvent("coinVideo", r, {{"coins", kReward}, {"left", Store::getInt(keys::WATCHADNUM)}});
    } else {
        offerEvent("coinVideo", r, {{"left", Store::getInt(keys::WATCHADNUM)}});
    }
    audio.restore();
    if (r == Zk::ADResult::Success) signal(CoinsGained{kReward});  // heard once the sources have their volume back
    refreshCoin();
    startSequence(restoreStep());
}

// Writes the label once more from the store, to pick up a balance changed during the half second
// after the result.
Seq ADGetCoin::restoreStep() {
    co_await WaitGameTime{0.5f};
    refreshCoin();
}

// ---- Creat

void Creat::fields(FieldVisitor& f) {
    f("ca", ca);
    f("ad", ad);
}

void Creat::start() {
    if (auto* tool = Zk::ToolManager::Instance()) tool->SetKeyEnable();
    Engine& e = Engine::current();
    // The tag is the guard against a second offers UI: the prefab is created only when no tagged
    // object is found and a prefab is set.
    if (!e.findWithTag(tags::kOffersUi) && !ca.empty()) e.instantiate(ca);
}

void Creat::onEnable() {
    Sta::isReady = adReady("home_mfzs");
    startSequence(showEntry());
}

// The flag is read after the wait, so the entry follows its value at that moment rather than the
// one seen on enabling.
Seq Creat::showEntry() {
    co_await WaitGameTime{1.0f};
    show(ad, Sta::isReady);
}

// ---- BoosterAD

void BoosterAD::fields(FieldVisitor& f) {
    f("p", p);
    f("p2", p2);
    f("b", b);
    f("t", t);
}

void BoosterAD::awake() { instance = this; }

void BoosterAD::refreshStock() {
    if (t) t->text = "X " + std::to_string(Store::getInt(keys::BOOSTER_KILL));
}

void BoosterAD::onEnable() {
    audio.lookUp();
    refreshStock();
    Sta::isReady2 = adReady("dj_mfzs");
    startSequence(applyReady());
}

// Chooses between the video and the purchase. IsShowAD writes the same Sta::isReady2, for the same
// position, so the value used is the latest check by either.
Seq BoosterAD::applyReady() {
    co_await WaitGameTime{0.05f};
    bool ready = Sta::isReady2;
    show(p, ready);
    show(p2, !ready);
    // A ready video disables the row and this object's button; with none ready both can be used.
    if (Item_Booster* row = b.get()) row->setEnabled(!ready);
    if (auto* btn = getComponent<Button>()) btn->interactable = !ready;
}

void BoosterAD::OnClickAD() {
    audio.silence();
    auto* ad = Zk::ADManager::Instance();
    if (!ad) return;
    ad->OpenAd("dj_mfzs", Zk::ADCallback::whileAlive(this, [](BoosterAD* self, Zk::ADResult r, const Zk::ADParam*) {
                   if (r == Zk::ADResult::Success) {
                       // The reward is one booster: a stock of 2 becomes 3, and the label, the row
                       // and the event all read that 3 back from the store.
                       Store::setInt(keys::BOOSTER_KILL, Store::getInt(keys::BOOSTER_KILL) + 1);
                       Store::save();
                       self->refreshStock();
                       // The coin purchase counts from its own copy: it must see this one too.
                       if (Item_Booster* row = self->b.get()) {
                           row->value = Store::getInt(keys::BOOSTER_KILL);
                           row->setValueText(row->value);
                       }
                       offerEvent("boosterVideo", r, {{"stock", Store::getInt(keys::BOOSTER_KILL)}});
                   } else {
                       offerEvent("boosterVideo", r);
                   }
                   self->audio.restore();
               }));
}

// ---- IsShowAD

void IsShowAD::fields(FieldVisitor& f) {
    f("isWatch", isWatch);
    f("g1", g1);
    f("g2", g2);
    f("g3", g3);
    f("g4", g4);
    f("g5", g5);
    f("g6", g6);
    f("boo1", boo1);
}

void IsShowAD::onEnable() {
    Sta::isReady2 = adReady("dj_mfzs");
    startSequence(applyReady());
}

// The panel shows with the match frozen: the wait is on the real clock, or it
// would never end.
Seq IsShowAD::applyReady() {
    co_await WaitRealtime{0.1f};
    const std::string& name = gameObject()->name;
    // One booster by video a match: after it the slots keep their plain look.
    if (Sta::isPlayAD || !Sta::isReady2) co_return;
    // Both the name and a stock of 0 must match, so each slot reacts to its own booster only: bg2
    // strength, bg1 health, bg3 kill. Renaming these objects in the scene would end their offers.
    if (Store::getInt(keys::BOOSTER_STRENGH) == 0 && name == "bg2") {
        Log::info("STRENGH=0");
        show(isWatch, true);
        show(g3, false);
        show(g4, false);
    } else if (Store::getInt(keys::BOOSTER_HEALTH) == 0 && name == "bg1") {
        show(isWatch, true);
        show(g1, false);
        show(g2, false);
    } else if (Store::getInt(keys::BOOSTER_KILL) == 0 && name == "bg3") {
        show(isWatch, true);
        show(g5, false);
        show(g6, false);
    }
}

// Marks the match's video booster as used, which applyReady checks before it offers a slot. It
// builds its event by hand because there is no ADResult to report.
void IsShowAD::taken(const char* booster) {
    BoosterManager::UsedSkill = true;
    if (HideBT* h = HideBT::instance.get()) h->Hide();
    Sta::isPlayAD = true;
    Events::emit("offer", {{"offer", "matchBooster"}, {"booster", booster}, {"result", "Granted"}});
}

void IsShowAD::OnClickWatch_Health() {
    if (GUIManager* gm = GUIManager::Instance.get()) gm->click_UnPause();
    if (PlayerMovement* pm = PlayerMovement::Instance.get()) pm->resetDameHealth();
    BadLogic::useHealth = true;
    taken("health");
}

void IsShowAD::OnClickWatch_Strength() {
    if (GUIManager* gm = GUIManager::Instance.get()) gm->click_UnPause();
    BadLogic::boosterStengh = true;
    taken("strength");
}

void IsShowAD::OnClickWatch_KillAll() {
    // The match is resumed before the booster is applied, as in the other two handlers.
    if (GUIManager* gm = GUIManager::Instance.get()) gm->click_UnPause();
    // The slot belongs to the pause panel, which hides now: the kill waits on the manager.
    if (BoosterManager* m = BoosterManager::instance.get())
        m->startSequence(killAll());
    else
        startSequence(killAll());
    taken("killAll");
}

// Waits on the real clock, then looks up the enemies manager, so the removal covers the enemies of
// that later moment. No member of the slot is used, so the sequence can run on another component.
Seq IsShowAD::killAll() {
    co_await WaitRealtime{0.5f};
    if (EnemiesManager* e = EnemiesManager::Instance.get()) e->deleteAllEnemy();
}

// ---- IsReadyDouble, OpenAD, ShowIfAdReady

void IsReadyDouble::onEnable() {
    // Snapshots taken on enabling; they do not follow a video that loads later until the object is
    // enabled again.
    Sta::isReadyDouble = adReady("double_mfzs");
    Sta::isResur = adReady("level_fail_mfzs");
}

void OpenAD::OnOpenAD() {
    // Disabled before the video opens, so a second press cannot ask for the double twice.
    if (auto* b = getComponent<Button>()) b->interactable = false;
    auto* ad = Zk::ADManager::Instance();
    if (!ad) return;
    // The callback captures nothing and finds the mission manager itself, so the coins are doubled
    // even if this button is gone by then.
    ad->OpenAd("double_mfzs", Zk::ADCallback([](Zk::ADResult r, const Zk::ADParam*) {
                   if (r == Zk::ADResult::Success) {
                       MissionManager* m = MissionManager::Instance.get();
                       if (m) m->DoubleCoin();
                       // Reports 50 coins for each unit of num, so 12 gives 600, and 0 when there
                       // is no mission manager.
                       offerEvent("doubleCoins", r, {{"coins", m ? m->num * 50 : 0}});
                   } else {
                       Log::info("看double视频失败");
                       offerEvent("doubleCoins", r);
                   }
               }));
}

void ShowIfAdReady::fields(FieldVisitor& f) {
    f("position", position);
    f("target", target);
}

// Checked once per enabling, with no wait; the target keeps that state until the next one.
void ShowIfAdReady::onEnable() { show(target, adReady(position)); }

// ---- ClickNum

void ClickNum::ClickEnable() {
    Text* t = getComponentInChildren<Text>(true);
    std::string text = t ? t->text : std::string();
    Log::info(text);
    // Labels count from 1 and pan from 0: "3" becomes 2. A missing label or one without a leading
    // number parses as 0 and gives -1.
    pan = std::atoi(text.c_str()) - 1;
    gameObject()->setActive(false);
}

// ---- WatchVideoGetCoin

void WatchVideoGetCoin::fields(FieldVisitor& f) {
    f("goPanel", goPanel);
    f("blockClick", blockClick);
    f("blockQua", blockQua);
    f("effetQua", effetQua);
    f("buy", buy);
    f("videoTime", videoTime);
}

void WatchVideoGetCoin::awake() {
    Instance = this;
    // The first start of the game opens the draws; later ones open with each new day.
    if (!Store::hasKey(keys::WATCHVIDEO)) {
        Store::setInt(keys::WATCHVIDEO, 1);
        Store::setInt(keys::COUNTVIDEO, 0);
        Store::save();
    }
    // The store holds 1 for open and 0 for closed. The effect shows while the draws are open and
    // the blocker while they are closed, so the two are always set as opposites.
    watchVideo = Store::getInt(keys::WATCHVIDEO) == 1;
    countVideo = Store::getInt(keys::COUNTVIDEO);
    show(effetQua, watchVideo);
    show(blockClick, !watchVideo);
}

void WatchVideoGetCoin::start() {
    show(goPanel, false);
    startSequence(newDayCheck());
}

// The draws come back each day: the daily check of the title scene has run by
// the end of its first frame.
Seq WatchVideoGetCoin::newDayCheck() {
    co_await NextFrame{};
    // Draws still open are left as they are: one used yesterday stays counted, since only closed
    // draws are reset by a new day.
    if (Sta::isNewDay && !watchVideo) choxemvideo();
}

// Opens the draws with none used. The store and the fields change together because awake rebuilds
// the fields from the store at the next load.
void WatchVideoGetCoin::choxemvideo() {
    watchVideo = true;
    Store::setInt(keys::WATCHVIDEO, 1);
    Store::setInt(keys::COUNTVIDEO, 0);
    Store::save();
    countVideo = 0;
    show(blockClick, false);
    show(effetQua, true);
}

void WatchVideoGetCoin::OnCLickQua() {
    if (!watchVideo) return;
    show(goPanel, true);
    CoinManager::GetCoin();
}

void WatchVideoGetCoin::clickBack() { show(goPanel, false); }

void WatchVideoGetCoin::OnFinishVideo() {
    if (!watchVideo) return;  // no draw left: the blocker's press must not reach a draw
    // A roll under way is left to finish, since starting again would set its step count back to 0
    // and put off the payout.
    if (PanelWatchVideo* p = PanelWatchVideo::Instance.get(); p && !p->play) p->StartAnim();
}

// Called by the panel at the end of a roll with the number it shows. It pays that many coins,
// counts the draw and closes the offer at the limit.
void WatchVideoGetCoin::randomCoin(int coin) {
    countVideo += 1;
    CoinManager::GetCoin();
    CoinManager::coin += coin;
    CoinManager::UpCoin();
    // With videoTime at 3, the third draw makes countVideo 3 and closes the offer: the blocker
    // shows and WATCHVIDEO is stored as 0, so it stays closed after a restart.
    if (countVideo >= videoTime) {
        show(blockClick, true);
        watchVideo = false;
        show(effetQua, false);
        Store::setInt(keys::WATCHVIDEO, 0);
        Store::save();
    }
    Store::setInt(keys::COUNTVIDEO, countVideo);
    Store::save();
    if (EventAnimBuyCompleted* b = buy.get()) b->setTextCoin("+ " + std::to_string(coin));
    Events::emit("offer", {{"offer", "randomCoins"}, {"result", "Granted"}, {"coins", coin}, {"draws", countVideo}});
}

// ---- PanelWatchVideo

void PanelWatchVideo::fields(FieldVisitor& f) {
    f("txtNumber", txtNumber);
    f("durationFrame", durationFrame);
    f("imgBlockOnRandomCoin", imgBlockOnRandomCoin);
    f("wvds", wvds);
}

void PanelWatchVideo::start() { Instance = this; }

void PanelWatchVideo::onEnable() {
    // Enabling can come before start, and OnFinishVideo reaches the panel through Instance, so it
    // is set here if still empty.
    if (!Instance) Instance = this;
    show(imgBlockOnRandomCoin, false);
}

// Starts a roll that update carries on. Clearing s matters: drawStep appends to it, and digits
// left from the last draw would lengthen the new amount.
void PanelWatchVideo::StartAnim() {
    count = 0;
    play = true;
    s.clear();
    show(imgBlockOnRandomCoin, true);
}

void PanelWatchVideo::update() {
    if (!play) return;
    // Unscaled time keeps the digits rolling while the game's own clock is stopped.
    timer += static_cast<float>(Time::unscaledDeltaTime());
    if (timer >= durationFrame) {
        drawStep();
        // The remainder is dropped, so a long frame gives one step and not several to catch up.
        timer = 0;
    }
}

// One step of the roll: new digits each time, of which only the last set is paid.
void PanelWatchVideo::drawStep() {
    count += 1;
    int r = Random::range(1, 10);
    number.resize(3);
    // The hundreds digit is drawn from the low range when r is 8 or less and from the high range
    // otherwise, which keeps large prizes rarer.
    number[0] = r <= 8 ? Random::range(0, 3) : Random::range(6, 10);
    number[1] = Random::range(1, 10);
    number[2] = Random::range(1, 10);
    // The 21st step is the last. Play is cleared before the labels are written, so the same step
    // shows the final digits and pays them.
    if (count >= 21) play = false;
    for (size_t i = 0; i < 3 && i < txtNumber.size(); ++i)
        if (txtNumber[i]) txtNumber[i]->text = std::to_string(number[i]);
    if (!play) {
        // The digits are joined as text and read as one number: 2, 5, 7 pays 257, and 0, 4, 7
        // reads "047" and pays 47.
        for (int d : number) s += std::to_string(d);
        // The reference set in the scene comes first, the shared instance second.
        WatchVideoGetCoin* w = wvds ? wvds.get() : WatchVideoGetCoin::Instance.get();
        if (w) w->randomCoin(std::atoi(s.c_str()));
        show(imgBlockOnRandomCoin, false);
    }
}

// ---- VideoAdRelay

void VideoAdRelay::providePorts(Ports& ports) { ports.provide<VideoReviveRelayPort>(this, lifeToken()); }

void VideoAdRelay::awake() {
    // Kept across loads: a later scene's relay leaves the first in charge.
    if (VideoAdRelay* first = instance.get(); first && first != this) {
        duplicate_ = true;
        // Takes back what providePorts offered for this relay, so the port does not lead to an
        // object about to be destroyed.
        Engine::current().ports().withdraw<VideoReviveRelayPort>(this);
        Engine::current().destroy(gameObject());
        return;
    }
    instance = this;
}

void VideoAdRelay::start() {
    // The duplicate's object is already marked for destruction and must not be detached and kept
    // across loads.
    if (duplicate_) return;
    gameObject()->setParent(nullptr, true);  // only a scene's top object is kept across loads
    Engine::current().dontDestroyOnLoad(gameObject());
}

void VideoAdRelay::ShowAd(const std::string&) {
    auto* ad = Zk::ADManager::Instance();
    if (!ad) return;
    ad->OpenAd("level_fail_mfzs",
               Zk::ADCallback::whileAlive(
                   this, [](VideoAdRelay* self, Zk::ADResult r, const Zk::ADParam*) { self->AdCallbackhandler(r); }));
}

// Ends a revive request. The player comes back only if the video succeeded and revivePlayer was
// set beforehand; otherwise EndlessReviveDeclined tells the listeners that no revive follows.
void VideoAdRelay::AdCallbackhandler(Zk::ADResult result) {
    bool revive = result == Zk::ADResult::Success && revivePlayer;
    // The request is used up by any result, so a later video cannot revive unless it is set again.
    revivePlayer = false;
    if (revive) {
        Log::info("观看视频成功，复活");
        if (Resur* r = Resur::instance.get()) r->Resu();
    } else {
        Log::info("看复活视频失败");
    }
    // Result and revived are separate facts: a video can succeed with no request pending, which
    // reports Success with revived false.
    offerEvent("endlessRevive", result, {{"revived", revive}});
    if (!revive) Engine::current().ports().emit(EndlessReviveDeclined{});
}

}  // namespace brunthe
