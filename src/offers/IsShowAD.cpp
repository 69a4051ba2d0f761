/*
 * Turns an empty booster slot of the pause panel into a video offer and grants the booster when it
 * is pressed. On enabling, applyReady compares the slot's object name and stock and swaps its
 * plain look for the offer. Each press handler first resumes the match, then applies its booster
 * and ends in taken, which sets the flag that keeps applyReady from offering another.
 */
#include "Offers.h"

#include "BadLogic.h"
#include "BoosterManager.h"
#include "EnemiesManager.h"
#include "Events.h"
#include "GUIManager.h"
#include "Log.h"
#include "OfferCommon.h"
#include "PlayerMovement.h"
#include "Registry.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Ui.h"

namespace brunthe {

using offers::show;
using offers::adReady;

BRUNTHE_REGISTER_COMPONENT(IsShowAD);
BRUNTHE_UI_ACTION(IsShowAD, OnClickWatch_Health);
BRUNTHE_UI_ACTION(IsShowAD, OnClickWatch_Strength);
BRUNTHE_UI_ACTION(IsShowAD, OnClickWatch_KillAll);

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
    // The object's name picks the booster: bg1 is health, bg2 strength, bg3 kill. A slot changes
    // only at a stock of 0, so bg2 with one strength booster left stays plain.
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

// The shared end of the three handlers. Sta::isPlayAD set here is what applyReady tests, so a
// grant that skipped this call would leave the other slots on offer.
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
    if (GUIManager* gm = GUIManager::Instance.get()) gm->click_UnPause();
    // The slot belongs to the pause panel, which hides now: the kill waits on the manager.
    if (BoosterManager* m = BoosterManager::instance.get())
        m->startSequence(killAll());
    else
        startSequence(killAll());
    taken("killAll");
}

// The enemies are looked up after the wait, so those present half a second after the press are the
// ones removed. It uses no member of the slot, which lets another component run it.
Seq IsShowAD::killAll() {
    co_await WaitRealtime{0.5f};
    if (EnemiesManager* e = EnemiesManager::Instance.get()) e->deleteAllEnemy();
}

}  // namespace brunthe
