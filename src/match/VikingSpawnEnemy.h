#pragma once
// The wave spawner of a level whose roster has SpawnSmooth set: once the
// scene's own enemies are down, every further death brings the next pool
// fighter at once; when the pool is used up, the next death wins the level.
#include "EnemySpawnPool.h"

namespace brunthe {

class VikingSpawnEnemy : public EnemySpawnPool {
    BRUNTHE_COMPONENT(VikingSpawnEnemy)
public:
    static inline Ref<VikingSpawnEnemy> Instance_;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;

    // Asked by the roster with the player's position.
    void _GetEnemy(Vec2 pos);
};

}  // namespace brunthe
