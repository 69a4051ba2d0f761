/*
 * Runs endless mode on a pool of fighters: each fallen enemy is replaced by the next one, with
 * more health as the kills rise. replaceFallen picks the place, _GetEnemy sends the fighter, and
 * count serves as both kill counter and pool position.
 */
#include "EndlessModeManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CameraScript.h"
#include "EnemiesManager.h"
#include "Engine.h"
#include "Events.h"
#include "HealthScript.h"
#include "GUIScreenSpace.h"
#include "PlayerMovement.h"
#include "Registry.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Texts.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(EndlessModeManager);

void EndlessModeManager::fields(FieldVisitor& f) {
    f("enemiesMan", enemiesMan);
    f("txtBest", txtBest);
    listFields(f);
}

void EndlessModeManager::awake() {
    // Nothing is sent while this is set; start ends by calling delay_resetBlocked.
    blocked = true;
    // Here, not at start: the end screen and the run's summary read the kills from the first frame on.
    if (!Instance_) Instance_ = this;
}

void EndlessModeManager::start() {
    count = 0;
    buildPool(true, "");
    numberEnemyTime = 1;
    bestKill = Store::getInt(keys::BESTKILL);
    showBest();
    delay_resetBlocked();
}

// Adds a tenth per kill: 1.0 at 0 kills, 1.5 at 5, and 3.0 from 20 on. Negative counts act as 0.
float EndlessModeManager::healthFactor(int kills) { return std::min(3.0f, 1.0f + 0.1f * std::max(kills, 0)); }

void EndlessModeManager::escalate(GameObject* fighter, int kills) {
    auto* h = fighter ? fighter->getComponent<HealthScript>() : nullptr;
    if (!h) return;
    // With 150 health and 5 kills this gives 225; the result is never below 1.
    h->health = std::max(1, static_cast<int>(std::lround(static_cast<float>(h->health) * healthFactor(kills))));
    Events::emit("escalate", {{"fighter", fighter->path()}, {"kills", kills}, {"health", h->health}});
}

void EndlessModeManager::showBest() {
    if (!txtBest) return;
    // bestKill is the record read at start, so the new-best text stays once passed.
    if (count > bestKill) {
        txtBest->text = Texts::format("hud.endless_new_best", {std::to_string(count)});
        txtBest->color = {0.96f, 0.77f, 0.26f, 1};
    } else {
        txtBest->text = Texts::format("hud.endless_best", {std::to_string(bestKill)});
    }
}

void EndlessModeManager::_GetEnemy(Vec2 pos) {
    if (blocked) return;
    if (!sendNext(pos)) return;  // the pool is used up: the counter stays where it is
    // Each death brings one: the count sent is the kills so far.
    GameObject* sent = transEnemy[static_cast<size_t>(count - 1)].get();
    // The pool entry is a child object; the health belongs to its parent.
    escalate(sent ? sent->parent() : nullptr, count);
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) hud->setTextTime(count);
    showBest();
}

void EndlessModeManager::replaceFallen() {
    Vec2 at;
    // Prefers the camera's follow point, then the player's position.
    CameraScript* cam = CameraScript::Instance.get();
    if (GameObject* follow = cam ? cam->followPoint() : nullptr)
        at = follow->position();
    else if (PlayerMovement* p = PlayerMovement::Instance.get())
        at = p->gameObject()->position();
    _GetEnemy(at);
}

}  // namespace brunthe
