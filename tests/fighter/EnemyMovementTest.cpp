/*
 * Builds a player and an enemy in a test world, steps it by frames or seconds, and compares the
 * enemy's steering command, the `h` and `v` of its movement, with a direction worked out by hand.
 * Commands are unit vectors: towards the player is a chase, the opposite a retreat. Later tests
 * start a direction switch and sample it at chosen times through retreat, sidestep and lock-out.
 * State names come from recorded "ai" events, so a recorder must exist before the frames it should
 * cover.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BadLogic.h"
#include "FighterBuilder.h"
#include "RecordingPorts.h"
#include "TestWorld.h"
#include "Time.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

class EnemyAi : public ::testing::Test {
protected:
    // The player at `playerAt`, the enemy at the origin with the given range.
    void place(Vec2 playerAt, float range = 2.0f) {
        // Overwrites the handles without destroying the fighters they held, so a test that calls
        // this twice must destroy the earlier pair itself.
        player = buildFighter(*w.engine, "Player", playerAt, 10, false, false);
        enemy = buildFighter(*w.engine, "Enemy", {0, 0}, 10, true, false);
        enemy.ai->rangeAttack = range;
    }
    Vec2 command() const { return {enemy.movement->h, enemy.movement->v}; }
    void expectCommand(Vec2 want, const char* what) {
        EXPECT_NEAR(enemy.movement->h, want.x, 1e-5f) << what;
        EXPECT_NEAR(enemy.movement->v, want.y, 1e-5f) << what;
    }

    // Must stay declared before `ports`, whose initialiser dereferences `w.engine`.
    TestWorld w;
    RecordingPorts ports{*w.engine};
    TestFighter player, enemy;
};

TEST_F(EnemyAi, FirstFrameBacksAwayThenTheMeasuredRangeDecides) {
    place({5, 0});
    EventRecorder rec;
    w.frames(1);
    expectCommand({-1, 0}, "first frame acts as in range");
    w.frames(1);
    expectCommand({1, 0}, "out of range: chase");
    auto ai = rec.of("ai");
    ASSERT_EQ(ai.size(), 2u);
    EXPECT_EQ(ai[0]["state"], "back off");
    EXPECT_EQ(ai[1]["state"], "chase");
}

TEST_F(EnemyAi, DistanceEqualToTheRangeCountsAsInRange) {
    struct Case { float x; Vec2 want; };
    const Case cases[] = {{2.0f, {-1, 0}}, {2.01f, {1, 0}}, {1.5f, {-1, 0}}};
    for (const Case& c : cases) {
        place({c.x, 0});
        // Two frames, because the first acts as in range at whatever distance: after one, the 2.01
        // case would still back away.
        w.frames(2);
        expectCommand(c.want, ("player at " + std::to_string(c.x)).c_str());
        EXPECT_FLOAT_EQ(enemy.ai->distance, c.x);
        w.engine->destroy(player.root);
        w.engine->destroy(enemy.root);
        w.frames(1);
    }
}

TEST_F(EnemyAi, BoxingFirstFrameStartsASwitchAndGivesNoCommand) {
    ports.boxer = true;
    place({3, 4});
    w.frames(1);
    EXPECT_TRUE(enemy.ai->modeBoxer);
    EXPECT_EQ(enemy.ai->transPlayer.get(), player.root);  // boxing chases the root itself
    EXPECT_TRUE(enemy.ai->switchDirec);
    EXPECT_TRUE(enemy.ai->blockSwitch);
    expectCommand({0, 0}, "no command on the frame that starts the switch");
    EXPECT_FALSE(enemy.movement->inranger);  // distance 5 > 2, copied for the locomotion
    w.seconds(0.2);
    expectCommand({-0.6f, -0.8f}, "retreat");
    player.root->setPosition({1, 0});
    // Reaches about 5.65 s after the switch began: past the lock-out, yet early enough that the
    // new switch is still in its retreat.
    w.seconds(5.45);  // the first switch ended at 5.5 s
    EXPECT_TRUE(enemy.movement->inranger);
    EXPECT_EQ(enemy.ai->aiState(), "retreat");  // in range again after the lock-out: a new switch
}

TEST_F(EnemyAi, SwitchRunsRetreatSidestepLockOutAndRefusesKnockBacksMeanwhile) {
    place({3, 4});
    w.frames(2);
    expectCommand({0.6f, 0.8f}, "chase");
    EventRecorder rec;
    enemy.movement->add_force_FixAI({1, 0});  // the same-side push asks for the switch
    ASSERT_TRUE(enemy.ai->switchDirec);
    double t0 = Time::unscaledTime();
    // Steps to a time counted from `t0`, not from the previous step, so frame rounding does not
    // add up. Times must rise from call to call.
    auto at = [&](double s) { w.seconds(t0 + s - Time::unscaledTime()); };

    at(0.25);
    expectCommand({-0.6f, -0.8f}, "retreat: straight away");
    // If this restarted the sequence, 0.6 s would be only 0.35 s into a new retreat and `move90`
    // would still be false.
    enemy.ai->switchDirection();  // knock-back during the switch
    at(0.6);
    EXPECT_TRUE(enemy.ai->move90);
    expectCommand({-0.6f, 0.8f}, "sidestep: the smaller component mirrored");
    at(2.0);
    EXPECT_FALSE(enemy.ai->switchDirec);
    expectCommand({0.6f, 0.8f}, "locked out: normal steering");
    enemy.ai->switchDirection();  // knock-back during the lock-out
    at(3.0);
    EXPECT_FALSE(enemy.ai->switchDirec);
    expectCommand({0.6f, 0.8f}, "still steering normally");
    at(5.55);
    // A request accepted at 2.0 s would have kept the lock until about 7.5 s.
    EXPECT_FALSE(enemy.ai->blockSwitch);
    enemy.ai->switchDirection();  // after the lock-out: a fresh sequence
    at(5.7);
    expectCommand({-0.6f, -0.8f}, "retreat again");

    std::vector<std::string> states;
    for (auto& e : rec.of("ai")) states.push_back(e["state"]);
    EXPECT_EQ(states, (std::vector<std::string>{"retreat", "sidestep", "locked out", "chase", "retreat"}));
}

TEST_F(EnemyAi, SidestepMirrorsAcrossTheDominantAxis) {
    struct Case { Vec2 dir, want; };
    // With {1, 0} the smaller component is zero, so mirroring changes nothing and the sidestep
    // heads straight at the player.
    const Case cases[] = {{{0.6f, -0.8f}, {-0.6f, -0.8f}}, {{-0.8f, 0.6f}, {-0.8f, -0.6f}}, {{1, 0}, {1, 0}}};
    place({5, 0});
    w.frames(2);
    enemy.ai->switchDirection();
    w.seconds(0.6);
    ASSERT_TRUE(enemy.ai->move90);
    for (const Case& c : cases) {
        player.root->setPosition(c.dir * 5.0f);
        w.frames(1);
        expectCommand(c.want, "sidestep");
    }
}

TEST_F(EnemyAi, InitialisationRunsOnce) {
    enemy = buildFighter(*w.engine, "Enemy", {0, 0}, 10, true, false);
    // The player is built only afterwards: a second run of the body would find it and fill
    // `targetMovement` and `transPlayer`.
    enemy.ai->init();  // a spawner's call, before any player exists
    player = buildFighter(*w.engine, "Player", {5, 0}, 10, false, false);
    w.frames(3);  // the start's call must not run the body again
    EXPECT_TRUE(enemy.ai->callStart);
    EXPECT_FALSE(enemy.ai->targetMovement);
    EXPECT_FALSE(enemy.ai->transPlayer);
    expectCommand({0, 0}, "nothing to chase");
}

TEST_F(EnemyAi, WithThePlayerDeadTheLastCommandStaysAndTheSwitchRunsOn) {
    place({5, 0});
    w.frames(3);
    expectCommand({1, 0}, "chase");
    player.health->changeHealth(10);
    ASSERT_TRUE(player.health->deathed);
    // Moved to the other side, so live steering would turn the command to {-1, 0}; an unchanged
    // {1, 0} proves it was kept.
    player.root->setPosition({-5, 0});
    w.frames(3);
    expectCommand({1, 0}, "last command kept");
    enemy.ai->switchDirection();
    w.seconds(0.6);
    EXPECT_TRUE(enemy.ai->move90);
    expectCommand({1, 0}, "no command while the player is dead");
    w.seconds(5);
    EXPECT_FALSE(enemy.ai->blockSwitch);
}

}  // namespace
