/*
 * Builds a reserve of inactive fighters and releases them one by one during the match. buildPool()
 * must run first: it fills transEnemy, and sendNext() then walks that list with count as the index
 * of the next fighter to go. Each release picks a place with positionSpwan(), switches the fighter
 * on, tells the camera and emits a "spawn" event. The blocked flag is only held and lifted here;
 * sendNext() does not test it.
 */
#include "EnemySpawnPool.h"

#include <algorithm>

#include "CameraScript.h"
#include "EnemyMovement.h"
#include "Engine.h"
#include "Events.h"
#include "Log.h"
#include "SwapColorOnHit.h"
#include "Time.h"

namespace brunthe {

void EnemySpawnPool::listFields(FieldVisitor& f) {
    f("enemies", enemies);
    f("maxEnemy", maxEnemy);
    f("posSpawn", posSpawn);
}

int EnemySpawnPool::randomIndex(int max) { return max < 1 ? 0 : Random::range(0, max); }

Vec2 EnemySpawnPool::positionSpwan(Vec2 posPlayer) {
    // Points the scene lost are passed over; the first one standing is the start.
    int best = -1;
    float bestDistance = 0;
    for (size_t i = 0; i < posSpawn.size(); ++i) {
        GameObject* p = posSpawn[i].get();
        if (!p) continue;
        float d = (p->position() - posPlayer).length();
        // The first usable point is taken even at distance 0, and the strict comparison keeps the
        // earlier of two equals: distances 3, 7, 7 give index 1.
        if (best < 0 || d > bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (best < 0) {
        Log::warning(gameObject()->name + ": no spawn point, the enemy comes in at the spawner");
        return gameObject()->position();
    }
    // Kept for the "spawn" event. The fallback above leaves it at the previous choice.
    indexMax = best;
    return posSpawn[static_cast<size_t>(best)]->position();
}

void EnemySpawnPool::delay_resetBlocked() { startSequence(resetBlocked()); }

Seq EnemySpawnPool::resetBlocked() {
    co_await WaitRealtime{1.0f};
    blocked = false;
}

int EnemySpawnPool::left() const {
    int size = static_cast<int>(transEnemy.size());
    // The pool can be shorter than maxEnemy: with maxEnemy 10, 8 fighters built and 3 sent, 5 are
    // left. The outer max keeps the result from going below zero.
    return std::max(0, std::min(maxEnemy, size) - count);
}

void EnemySpawnPool::buildPool(bool endless, const std::string& logLine) {
    Engine& engine = Engine::current();
    transEnemy.clear();
    if (maxEnemy > 0 && enemies.empty()) Log::error(gameObject()->name + ": a pool of " + std::to_string(maxEnemy) +
                                                    " enemies and no template to draw them from");
    for (int i = 0; i < maxEnemy && !enemies.empty(); ++i) {
        if (!logLine.empty()) Log::info(logLine);
        const std::string& name = enemies[static_cast<size_t>(randomIndex(static_cast<int>(enemies.size())))];
        GameObject* fighter = engine.instantiate(name, gameObject()->position());
        if (!fighter) continue;  // the content error is logged; the pool is one shorter
        GameObject* point = fighter->childNamed("CenterPoint");
        if (!point) {
            Log::error("template " + name + ": a pooled enemy needs a child \"CenterPoint\"");
            fighter->setActive(false);
            engine.destroy(fighter);
            continue;
        }
        // Apart in the event log and the summary: the pool's place, counted from 1.
        fighter->name += " (pool " + std::to_string(transEnemy.size() + 1) + ")";
        transEnemy.emplace_back(point);
        // Done while the fighter is still active and before the match needs it, so that sendNext()
        // has only to place it and switch it on.
        if (auto* ai = fighter->getComponent<EnemyMovement>()) ai->init();
        if (endless)
            for (SwapColorOnHit* part : fighter->getComponentsInChildren<SwapColorOnHit>(true)) {
                part->offCalls();
                part->start();
            }
        fighter->setActive(false);
    }
}

bool EnemySpawnPool::sendNext(Vec2 posPlayer) {
    // Both limits are needed, because the list may be shorter than maxEnemy and shrinks further
    // when a waiting fighter has vanished.
    while (count < maxEnemy && count < static_cast<int>(transEnemy.size())) {
        GameObject* point = transEnemy[static_cast<size_t>(count)].get();
        GameObject* fighter = point ? point->parent() : nullptr;
        if (!fighter || fighter->destroyed()) {
            // Removed by something else while it waited: the next one goes instead.
            transEnemy.erase(transEnemy.begin() + count);
            // count stays as it is, since after the erase the same index names the following
            // fighter: with count 2 of 5 entries, the former fourth entry is tried next.
            continue;
        }
        // Placed before it is switched on, so it is never active at the spot where the pool was
        // built.
        fighter->setPosition(positionSpwan(posPlayer));
        fighter->setActive(true);
        count += 1;
        if (CameraScript* cam = CameraScript::Instance.get()) cam->addNewEnemies(numberEnemyTime, {point});
        // Emitted after count has risen, so "count" includes this fighter and "left" does not.
        Events::emit("spawn", {{"spawner", gameObject()->name},
                               {"fighter", fighter->path()},
                               {"count", count},
                               {"point", indexMax},
                               {"left", left()}});
        return true;
    }
    return false;
}

}  // namespace brunthe
