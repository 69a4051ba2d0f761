// The spawners' pool on its own: built inactive, the farthest spawn point, the
// start-up block and the end of the pool.
#include <gtest/gtest.h>

#include <optional>

#include "EnemyMovement.h"
#include "EndlessModeManager.h"
#include "GUIScreenSpace.h"
#include "LiveMatch.h"
#include "Ui.h"
#include "VikingSpawnEnemy.h"

namespace brunthe::test {
namespace {

struct SpawnWorld : LiveMatch {
    // An endless spawner drawing `size` red endless enemies, with spawn points at `points`.
    EndlessModeManager* endless(int size, const std::vector<Vec2>& points, Vec2 at = {}) {
        // The settings are filled in before any frame has run, because the pool is built on the
        // spawner's first frame. A test that changes them must do so before it steps the world.
        GameObject* o = engine().createObject("EndlessSpawner");
        o->setPosition(at);
        auto* s = o->addComponent<EndlessModeManager>();
        s->enemies = {"fighters/endless_red"};
        s->maxEnemy = size;
        for (size_t i = 0; i < points.size(); ++i) {
            GameObject* p = engine().createObject("Spawn" + std::to_string(i + 1), o);
            // Points are children of the spawner but are placed in world coordinates, so moving
            // the spawner with `at` does not shift the positions a test expects.
            p->setPosition(points[i]);
            s->posSpawn.emplace_back(p);
        }
        return s;
    }
    // The HUD's kill counter. Outside an endless match the HUD's clock writes the
    // same text every frame; a paused match keeps it still.
    Text* counter() {
        BadLogic::pause = true;
        GameObject* o = engine().createObject("Canvas");
        Text* t = engine().createObject("txtTime", o)->addComponent<Text>();
        o->addComponent<GUIScreenSpace>()->txtTime = t;
        return t;
    }
    // A pool entry refers to the fighter's centre point, a child object, so the fighter itself is
    // the parent. An empty reference gives null.
    static GameObject* fighterOf(const Ref<GameObject>& point) { return point ? point->parent() : nullptr; }
};

TEST(SpawnPool, TheFarthestSpawnPointIsChosenAndATieKeepsTheEarlierOne) {
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        Vec2 player;
        std::optional<int> expected;  // none: no point stands, the spawner's own place
    };
    // With the player at -9 the distances are 1, 9 and 19, so index 2 is taken. In the first tie
    // they are 10, 0 and 10: a later point replaces the best one only when it is strictly farther,
    // so index 0 stays.
    const Case cases[] = {
        {"player on the left", {{-10, 0}, {0, 0}, {10, 0}}, {-9, 0}, 2},
        {"player on the right", {{-10, 0}, {0, 0}, {10, 0}}, {9, 0}, 0},
        {"tie left and right", {{-10, 0}, {0, 0}, {10, 0}}, {0, 0}, 0},
        {"tie above and below", {{0, 4}, {0, -4}, {1, 0}}, {0, 0}, 0},
        {"later point farther", {{1, 0}, {2, 0}, {3, 0}}, {0, 0}, 2},
        {"no point", {}, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SpawnWorld w;
        EndlessModeManager* s = w.endless(0, c.points, {5, 5});
        // Starts at a value no point has, so a matching index must have been written by the call
        // below.
        s->indexMax = -1;
        Vec2 at = s->positionSpwan(c.player);
        if (c.expected) {
            EXPECT_EQ(s->indexMax, *c.expected) << c.what;
            EXPECT_EQ(at, c.points[static_cast<size_t>(*c.expected)]) << c.what;
        } else {
            EXPECT_EQ(at, Vec2(5, 5)) << c.what;
        }
    }
}

TEST(SpawnPool, ALostSpawnPointIsPassedOver) {
    SpawnWorld w;
    EndlessModeManager* s = w.endless(0, {{-10, 0}, {8, 0}, {2, 0}});
    w.engine().destroy(s->posSpawn[0].get());
    w.frames(1);
    EXPECT_EQ(s->positionSpwan({-9, 0}), Vec2(8, 0));
    // From -9 the remaining points are 17 and 11 away, so 8 wins. Its index is still 1: the lost
    // point keeps its slot and the others do not move up.
    EXPECT_EQ(s->indexMax, 1);
}

TEST(SpawnPool, ThePoolIsBuiltInactiveWithItsAiReady) {
    SpawnWorld w;
    EndlessModeManager* s = w.endless(4, {{-5, 0}, {5, 0}});
    w.frames(1);
    // One frame is enough to build the whole pool. The count stays 0 because it tells how many
    // fighters were sent out, not how many were built.
    ASSERT_EQ(s->transEnemy.size(), 4u);
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->numberEnemyTime, 1);
    for (auto& point : s->transEnemy) {
        GameObject* f = SpawnWorld::fighterOf(point);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(point->name, "CenterPoint");
        EXPECT_FALSE(f->activeSelf());
        EXPECT_TRUE(f->getComponent<EnemyMovement>()->callStart);
        EXPECT_TRUE(f->getComponent<HealthScript>()->endlessMode);
    }
    // Inactive, the pool is no enemy of the scene.
    EXPECT_TRUE(w.engine().findAllWithTag("Enemy").empty());
}

TEST(SpawnPool, RequestsInTheFirstSecondAreIgnoredNotQueued) {
    SpawnWorld w;
    Text* counter = w.counter();
    EndlessModeManager* s = w.endless(3, {{-5, 0}, {5, 0}});
    w.frames(1);
    s->_GetEnemy({-4, 0});
    // Still inside the start-up block. One request came just after the first frame and another
    // follows here; the wait of 0.2 s further down carries the time past one second and lifts the
    // block.
    w.seconds(0.9);
    EXPECT_TRUE(s->blocked);
    s->_GetEnemy({-4, 0});
    EXPECT_EQ(s->count, 0);
    EXPECT_TRUE(w.living("Enemy").empty());
    w.seconds(0.2);
    EXPECT_FALSE(s->blocked);
    EXPECT_EQ(s->count, 0) << "nothing was kept for later";
    s->_GetEnemy({-4, 0});
    EXPECT_EQ(s->count, 1);
    GameObject* sent = SpawnWorld::fighterOf(s->transEnemy[0]);
    EXPECT_TRUE(sent->activeInHierarchy());
    // From the player's place at -4 the points are 1 and 9 away, so the fighter appears at the far
    // one.
    EXPECT_EQ(sent->position(), Vec2(5, 0));
    EXPECT_EQ(counter->text, " 1");
}

TEST(SpawnPool, TheEndlessCounterStopsAtThePoolSize) {
    SpawnWorld w;
    Text* counter = w.counter();
    EndlessModeManager* s = w.endless(3, {{-5, 0}, {5, 0}});
    // Waits out the start-up block; requests made before it ends would be dropped and the count
    // would stay at 0.
    w.seconds(1.1);
    // Five requests meet a pool of three. The last two must leave the count, the text and the
    // spawn log unchanged, and the third spawn reports that nothing is left.
    for (int i = 0; i < 5; ++i) {
        s->_GetEnemy({-4, 0});
        w.frames(1);
    }
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(counter->text, " 3");
    EXPECT_EQ(w.living("Enemy").size(), 3u);
    EXPECT_EQ(w.events.of("spawn").size(), 3u);
    EXPECT_EQ(w.events.of("spawn").back()["left"], 0);
}

TEST(SpawnPool, ATemplateThatCannotBeBuiltLeavesAShorterPool) {
    SpawnWorld w;
    EndlessModeManager* s = w.endless(0, {{5, 0}});
    // Replaces the usable template before the first frame, while the pool has not been built yet.
    s->enemies = {"fighters/no_such_fighter"};
    s->maxEnemy = 3;
    w.seconds(1.1);
    // A fighter that cannot be built adds no entry at all, rather than an empty one. The request
    // below then finds nothing to send and the number left is 0, not 3.
    EXPECT_TRUE(s->transEnemy.empty());
    s->_GetEnemy({0, 0});
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->left(), 0);
}

}  // namespace
}  // namespace brunthe::test
