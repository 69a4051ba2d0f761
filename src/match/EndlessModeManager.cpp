#include "EndlessModeManager.h"

#include "CameraScript.h"
#include "EnemiesManager.h"
#include "Engine.h"
#include "GUIScreenSpace.h"
#include "PlayerMovement.h"
#include "Registry.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(EndlessModeManager);

void EndlessModeManager::fields(FieldVisitor& f) {
    f("enemiesMan", enemiesMan);
    listFields(f);
}

void EndlessModeManager::awake() {
    blocked = true;
    // Here, not at start: the end screen and the run's summary read the kills from the first frame on.
    if (!Instance_) Instance_ = this;
}

void EndlessModeManager::start() {
    count = 0;
    buildPool(true, "");
    numberEnemyTime = 1;
    delay_resetBlocked();
}

void EndlessModeManager::_GetEnemy(Vec2 pos) {
    if (blocked) return;
    if (!sendNext(pos)) return;  // the pool is used up: the counter stays where it is
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) hud->setTextTime(count);
}

void EndlessModeManager::replaceFallen() {
    Vec2 at;
    CameraScript* cam = CameraScript::Instance.get();
    if (GameObject* follow = cam ? cam->followPoint() : nullptr)
        at = follow->position();
    else if (PlayerMovement* p = PlayerMovement::Instance.get())
        at = p->gameObject()->position();
    _GetEnemy(at);
}

}  // namespace brunthe
