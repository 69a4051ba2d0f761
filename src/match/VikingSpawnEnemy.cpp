#include "VikingSpawnEnemy.h"

#include "BadLogic.h"
#include "EnemiesManager.h"
#include "Registry.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(VikingSpawnEnemy);

void VikingSpawnEnemy::fields(FieldVisitor& f) { listFields(f); }

void VikingSpawnEnemy::awake() {
    count = 0;
    blocked = true;
    if (!Instance_) Instance_ = this;
    buildPool(false, "维京人");
    numberEnemyTime = 1;
}

void VikingSpawnEnemy::start() { delay_resetBlocked(); }

void VikingSpawnEnemy::_GetEnemy(Vec2 pos) {
    if (blocked) return;
    if (sendNext(pos)) return;
    // The pool is used up: this death wins the level, unless the player already
    // lost or the level is already won (one victory pays once).
    if (BadLogic::lose || BadLogic::win) return;
    BadLogic::win = true;
    if (EnemiesManager* roster = EnemiesManager::Instance.get()) roster->delayOnWin();
}

}  // namespace brunthe
