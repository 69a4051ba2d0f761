#pragma once
// The endless match: every enemy death, 1 s of real time later, brings the
// next fighter of the pool to the spawn point farthest from the player; the
// number brought so far is the HUD's kill counter and the count the end screen
// sets against the best. There is no victory: the player's defeat ends it.
#include "EnemySpawnPool.h"

namespace brunthe {

class EnemiesManager;

class EndlessModeManager : public EnemySpawnPool {
    BRUNTHE_COMPONENT(EndlessModeManager)
public:
    static inline Ref<EndlessModeManager> Instance_;
    Ref<EnemiesManager> enemiesMan;  // content; the spawner does not use it

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;

    // Sends the next pool enemy; `pos` is the player's position.
    void _GetEnemy(Vec2 pos);
    // An endless enemy died a second ago: the next one, placed against the
    // point the camera follows.
    void replaceFallen();
};

}  // namespace brunthe
