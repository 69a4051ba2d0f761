#pragma once
// What the endless spawner and the wave spawner share: a pool of enemy
// fighters built inactive when the scene loads, sent one at a time to the
// spawn point farthest from the player, and a block on requests for the first
// second of real time. No fighter is created during the fight.
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class EnemySpawnPool : public Component {
public:
    std::vector<std::string> enemies;           // content: the fighter templates the pool is drawn from
    int maxEnemy = 0;                           // content: the pool size
    std::vector<Ref<GameObject>> transEnemy;    // each pooled fighter's "CenterPoint"; the fighter is its parent
    int count = 0;                              // enemies sent so far
    int numberEnemyTime = 1;                    // enemies sent per request
    std::vector<Ref<GameObject>> posSpawn;      // content: the spawn points
    bool blocked = true;                        // requests are ignored until 1 s of real time after start
    int indexMax = 0;                           // the spawn point chosen last

    // The spawn point farthest from the player; a tie keeps the earlier point.
    // Without spawn points, the spawner's own place.
    Vec2 positionSpwan(Vec2 posPlayer);
    // A uniformly random integer from 0 to max - 1 (0 when max < 1).
    static int randomIndex(int max);
    // Lifts the block 1 s of real time from now.
    void delay_resetBlocked();

    // Pooled fighters still to send.
    int left() const;

protected:
    void listFields(FieldVisitor& f);
    // Builds the pool: `maxEnemy` fighters from random templates, their AI made
    // ready at once, each deactivated. `endless` also readies every body part;
    // `logLine` is written for every fighter built (empty: none).
    void buildPool(bool endless, const std::string& logLine);
    // Moves the next pooled fighter to the spawn point, switches it on and
    // hands it to the fight camera. False when the pool is used up.
    bool sendNext(Vec2 posPlayer);

private:
    Seq resetBlocked();
};

}  // namespace brunthe
