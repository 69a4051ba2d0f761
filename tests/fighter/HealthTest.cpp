/*
 * Drives a fighter's health through damage, death, reset and revival in a stepped test world. Each
 * case builds its fighters, runs a frame before the first blow, calls the health component
 * directly, then steps on by frames or seconds. Results are read from the component, from the
 * recorded port calls and events, and from the health bars, which are only read after a further
 * frame. Time scale and the win and lose flags are process-wide, so cases that alter the time
 * scale put it back to 1 at their end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BadLogic.h"
#include "Content.h"
#include "FighterBuilder.h"
#include "RecordingPorts.h"
#include "TestWorld.h"
#include "Time.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

class Health : public ::testing::Test {
protected:
    TestWorld w;
    // Must stay below the world: members are constructed in declaration order, and this one takes
    // the world's engine.
    RecordingPorts ports{*w.engine};
};

TEST_F(Health, TenBlowsOfOneKillAtTheTenthAndLaterBlowsOnlyCount) {
    Slider* bar = buildBar(*w.engine, "EnemyBlood");
    TestFighter e = buildFighter(*w.engine, "Enemy", {3, -2}, 10);
    EventRecorder rec;
    w.frames(1);
    for (int i = 1; i <= 9; ++i) e.health->changeHealth(1);
    // Death needs damage equal to health: 9 of 10 leaves the fighter alive and its movement on,
    // and the tenth blow switches both within the call itself, with no frame in between.
    EXPECT_FALSE(e.health->deathed);
    EXPECT_TRUE(e.movement->enabled());
    e.health->changeHealth(1);
    EXPECT_TRUE(e.health->deathed);
    EXPECT_EQ(e.health->perHealthLeft(), 0);
    EXPECT_FALSE(e.movement->enabled());
    w.frames(1);
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);

    // Damage is never capped; death runs once.
    e.health->changeHealth(1);
    EXPECT_EQ(e.health->dame, 11);
    // A percentage, not points: 10 health less 11 damage is -1, which is -10 percent of 10.
    EXPECT_EQ(e.health->perHealthLeft(), -10);
    EXPECT_EQ(rec.of("death").size(), 1u);
    EXPECT_EQ(ports.count("removeEnemy"), 1);
    EXPECT_EQ(ports.count("playClipDead"), 1);
    // An assertion that stops the test, because the next line indexes the first recorded call.
    ASSERT_EQ(ports.count("removeTarget"), 1);
    EXPECT_EQ(ports.of("removeTarget")[0].target, e.center);
    EXPECT_EQ(rec.of("death")[0]["tag"], "Enemy");
}

TEST_F(Health, BarsAreFoundByTagUnlessTheFighterWasGivenOne) {
    Slider* shared = buildBar(*w.engine, "EnemyBlood");
    Slider* own = buildBar(*w.engine, "EnemyBlood");
    TestFighter a = buildFighter(*w.engine, "Enemy", {3, -2}, 10, false, false);
    TestFighter b = buildFighter(*w.engine, "Enemy", {6, -2}, 10, false, false);
    // Given before the first frame, so the fighter has its own bar before it is ever stepped.
    b.health->bloodStrip = own->gameObject();
    w.frames(1);
    a.health->changeHealth(2);
    b.health->changeHealth(5);
    w.frames(1);
    // Both bars carry the same tag, so only separate values tell them apart: 8 of 10 left on the
    // one found by tag, 5 of 10 on the one handed over.
    EXPECT_FLOAT_EQ(shared->value(), 0.8f);
    EXPECT_FLOAT_EQ(own->value(), 0.5f);
}

// The percentage is cut to a whole number before it is scaled to 255, and the result is cut again.
// For 1 of 3 that is 33 percent, then 84.15, so 84; an exact third would give 85. For 2 of 7 it is
// 28 percent, then 71.4, so 71.
TEST_F(Health, OverlayAlphaFollowsWholePercentsOfDamage) {
    struct Case { int health, dame, alpha; };
    // Past full damage the overlay stays dark; a template without health must not divide by zero.
    const Case cases[] = {{20, 5, 63}, {3, 1, 84}, {10, 0, 0}, {10, 10, 255}, {10, 15, 255}, {7, 2, 71}, {0, 1, 255}};
    for (const Case& c : cases) {
        TestFighter f = buildFighter(*w.engine, "Enemy", {0, -2}, c.health, false, false);
        w.frames(1);
        // With no damage the call is skipped, so that case checks the overlay as start-up leaves
        // it.
        if (c.dame) f.health->changeHealth(c.dame);
        EXPECT_EQ(f.health->colorDame.a, c.alpha) << c.dame << " of " << c.health;
        for (auto& s : f.health->SPR_S_C) EXPECT_FLOAT_EQ(s->color.a, c.alpha / 255.0f);
        EXPECT_FLOAT_EQ(f.health->SPR_S_C[0]->color.r, 1.0f);  // the set-up's hit colour
        EXPECT_EQ(f.health->SPR_S_C[0]->sortingOrder, 3);
        if (c.health == 0) {
            EXPECT_EQ(f.health->perHealthLeft(), 0);
            EXPECT_FLOAT_EQ(f.health->barValue(), 0.0f);
        }
        // Every case builds at the same spot, so the old fighter is removed and a frame run before
        // the next one.
        w.engine->destroy(f.root);
        w.frames(1);
    }
}

TEST_F(Health, ResetDameRestoresTheBarAndClearsTheOverlay) {
    Slider* bar = buildBar(*w.engine, "PlayerBlood");
    TestFighter p = buildFighter(*w.engine, "Player", {0, -2}, 20);
    w.frames(1);
    p.health->changeHealth(5);
    w.frames(1);
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
    EXPECT_EQ(p.health->perHealthLeft(), 75);
    p.health->resetDame();
    w.frames(1);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    EXPECT_EQ(p.health->colorDame.a, 0);
    EXPECT_FLOAT_EQ(p.health->SPR_S_C[1]->color.a, 0.0f);
    EXPECT_FALSE(p.health->deathed);
}

TEST_F(Health, PlayerDeathRunsTheLoseSequenceOnRealTime) {
    TestFighter p = buildFighter(*w.engine, "Player", {0, -2}, 3);
    w.frames(1);
    // With game time standing still, a delay counted in it would never run out; only a real-time
    // one can bring the screen.
    Time::timeScale = 0;  // the lose screen must come also when the game is frozen
    double diedAt = Time::unscaledTime();
    p.health->changeHealth(3);
    EXPECT_TRUE(BadLogic::lose);
    EXPECT_EQ(ports.count("setTextOnLose"), 1);
    w.seconds(0.9);
    EXPECT_EQ(ports.count("onLose"), 0);
    w.seconds(0.2);
    ASSERT_EQ(ports.count("onLose"), 1);
    // The delay can only run out on a frame, hence a tolerance of one and a half frames.
    EXPECT_NEAR(ports.of("onLose")[0].realTime - diedAt, 1.0, 1.5 / 60);
    // The player's ragdoll stays joined.
    for (GameObject* part : p.parts) EXPECT_EQ(part->parent(), p.root);
    for (auto& j : p.health->fixedJoint2D) EXPECT_TRUE(j->enabled());
    Time::timeScale = 1;
}

TEST_F(Health, LoseTextIsTheSoloOneInTwoPlayerSoloMatchesAndThePauseButtonGoes) {
    for (bool solo : {false, true}) {
        ports.solo = solo;
        SCOPED_TRACE(solo ? "two-player solo" : "single player");
        BadLogic::lose = false;
        // The first pass leaves the lose flag raised and its calls recorded; both are cleared so
        // the second pass is judged alone.
        ports.calls.clear();
        TestFighter p = buildFighter(*w.engine, "Player", {0, -2}, 1, false, false);
        w.frames(1);
        p.health->changeHealth(1);
        EXPECT_EQ(ports.count("setTextOnLose"), solo ? 0 : 1);
        EXPECT_EQ(ports.texts("setTextSoloMode"), solo ? std::vector<std::string>{"1"} : std::vector<std::string>{});
        EXPECT_EQ(ports.flags("showPauseButton"), std::vector<bool>{false});
        w.engine->destroy(p.root);
        w.frames(1);
    }
}

TEST_F(Health, PlayerDeathAfterAWinStartsNoLoseSequenceButGoesLimp) {
    TestFighter p = buildFighter(*w.engine, "Player", {0, -2}, 3);
    w.frames(1);
    BadLogic::win = true;
    p.health->changeHealth(5);
    // Twice the one-second delay of the lose screen, so a sequence wrongly started would have
    // shown by now.
    w.seconds(2);
    EXPECT_TRUE(p.health->deathed);
    EXPECT_FALSE(BadLogic::lose);
    EXPECT_EQ(ports.count("setTextOnLose"), 0);
    EXPECT_EQ(ports.count("onLose"), 0);
    EXPECT_FALSE(p.movement->enabled());
    ASSERT_EQ(ports.count("removeTarget"), 1);
    EXPECT_EQ(ports.of("removeTarget")[0].target, p.center);
}

TEST_F(Health, DeadEnemyFallsApartAndItsPartsGoAfterFourSecondsOfGameTime) {
    TestFighter e = buildFighter(*w.engine, "Enemy", {3, -2}, 1);
    w.frames(1);
    // These handles read as false once their object is destroyed, which the raw pointers in the
    // fighter cannot tell.
    std::vector<Ref<GameObject>> parts(e.parts.begin(), e.parts.end());
    Ref<GameObject> root(e.root);
    e.head->setLocalPosition({1.0f, 0.9f});  // the head has swung off its rest place
    Time::timeScale = 0.5f;  // removal counts game time
    e.health->changeHealth(1);
    // The centre point goes onto the head first, so the death effect shows at the head.
    EXPECT_EQ(e.center->parent(), e.head);
    w.frames(6);  // one step of the fall-apart per frame
    auto effects = ports.of("deathEffect");
    ASSERT_EQ(effects.size(), 1u);
    // The root stands at (3, -2) and the head was moved to (1.0, 0.9) from it, which puts the
    // effect at (4.0, -1.1).
    EXPECT_NEAR(effects[0].at.x, 4.0f, 1e-4f);
    EXPECT_NEAR(effects[0].at.y, -1.1f, 1e-4f);
    EXPECT_EQ(ports.flags("setSlowing"), std::vector<bool>{false});  // the death slow motion ends with the fall-apart
    for (auto& j : e.health->fixedJoint2D) EXPECT_FALSE(j->enabled());
    for (auto& j : e.health->hingeJoint2D) EXPECT_FALSE(j->enabled());
    for (auto& p : parts) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->parent(), nullptr);
        auto* s = p->getComponent<SwapColorOnHit>();
        EXPECT_FALSE(s->enabled());
        EXPECT_TRUE(s->blockdame_death);
        EXPECT_TRUE(s->death);
    }
    w.seconds(7.5);  // 3.75 s of game time since the death
    EXPECT_TRUE(root);
    for (auto& p : parts) EXPECT_TRUE(p);
    // Since the blow 0.1 + 7.5 + 0.6 = 8.2 s of real time have passed, or 4.1 s of game time at
    // half speed.
    w.seconds(0.6);
    EXPECT_FALSE(root);
    for (auto& p : parts) EXPECT_FALSE(p);
    Time::timeScale = 1;
}

TEST_F(Health, EndlessEnemyIsReplacedAndGoesSooner) {
    TestFighter e = buildFighter(*w.engine, "Enemy", {3, -2}, 1);
    e.health->endlessMode = true;
    w.frames(1);
    Ref<GameObject> root(e.root), part(e.parts[0]);
    e.health->changeHealth(1);
    // An endless enemy is not reported as removed; a replacement is asked for instead, between 0.9
    // and 1.1 s after the death.
    EXPECT_EQ(ports.count("removeEnemy"), 0);
    w.seconds(0.9);
    EXPECT_EQ(ports.count("endlessGetEnemy"), 0);
    w.seconds(0.2);
    EXPECT_EQ(ports.count("endlessGetEnemy"), 1);
    w.seconds(1.0);
    // At 2.1 s the root is gone but the part remains; by 3.2 s the part is gone too, still short
    // of the usual 4 s.
    EXPECT_FALSE(root);
    EXPECT_TRUE(part);
    w.seconds(1.1);
    EXPECT_FALSE(part);
}

TEST_F(Health, RevivalPinsThePlayerAtTheCentreWithFullHealth) {
    Slider* bar = buildBar(*w.engine, "PlayerBlood");
    TestFighter p = buildFighter(*w.engine, "Player", {4, -3}, 5);
    w.frames(1);
    int layer = Content::layerByName("Player1");
    ASSERT_GE(layer, 0);
    p.health->changeHealth(5);
    ASSERT_TRUE(p.health->deathed);
    auto* armBody = p.parts[1]->getComponent<Rigidbody2D>();
    // An odd value, so that the inertia restored at the end cannot be mistaken for the 1.0 used
    // while pinned.
    armBody->setInertia(0.31f);
    armBody->setVelocity({3, 1});
    for (GameObject* part : p.parts) {
        auto* s = part->getComponent<SwapColorOnHit>();
        // Raised by hand on all parts, so the checks after the loop prove that the revival lowers
        // them.
        s->blockdame = s->death = s->blockdame_death = true;
    }

    // Drops the calls made by the death, leaving only those of the revival to count.
    ports.calls.clear();

    EventRecorder rec;
    double t0 = Time::unscaledTime();
    p.health->RevivePlayer();
    double pinnedFrom = -1, pinnedUntil = -1;
    bool alwaysPinned = true;
    // Eight seconds cover the 0.5 s wait and the 6.25 s of pinning, with time left to see the
    // normal state return.
    for (int i = 0; i < 60 * 8; ++i) {
        p.root->setPosition({2, -1});  // the ragdoll drifts; the revival holds it
        w.frames(1);
        if (p.health->inRevive) {
            if (pinnedFrom < 0) {
                pinnedFrom = Time::unscaledTime();
                EXPECT_EQ(p.health->dame, 0);
                EXPECT_TRUE(p.health->deathed);  // alive again only when it ends
                EXPECT_TRUE(Physics2D::getIgnoreLayerCollision(layer, layer));
                EXPECT_FLOAT_EQ(armBody->inertia(), 1.0f);
                EXPECT_EQ(armBody->velocity(), Vec2(0, 0));
            } else if (Time::unscaledTime() - pinnedFrom < 1.5 / 60) {
                EXPECT_FLOAT_EQ(bar->value(), 1.0f);  // the bar follows on the next frame
            }
            pinnedUntil = Time::unscaledTime();
            // Checked after every pinned frame, each of which began with the root pushed to (2,
            // -1): holding it once would not pass.
            alwaysPinned = alwaysPinned && p.root->position() == Vec2(0, 0) && p.head->localPosition() == Vec2(0, 0);
        }
    }
    EXPECT_TRUE(alwaysPinned);
    EXPECT_NEAR(pinnedFrom - t0, 0.5, 1.5 / 60);
    EXPECT_NEAR(pinnedUntil - pinnedFrom, 6.25, 2.5 / 60);
    EXPECT_FALSE(p.health->inRevive);
    EXPECT_FALSE(p.health->deathed);
    EXPECT_EQ(p.health->dame, 0);
    EXPECT_TRUE(p.movement->enabled());
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(layer, layer));
    EXPECT_FLOAT_EQ(armBody->inertia(), 0.31f);
    for (GameObject* part : p.parts) {
        auto* s = part->getComponent<SwapColorOnHit>();
        EXPECT_FALSE(s->blockdame || s->death || s->blockdame_death);
        EXPECT_TRUE(s->enabled());
    }
    EXPECT_EQ(rec.of("revive").size(), 1u);
    EXPECT_EQ(ports.count("reviveStyle"), 1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(ports.flags("setSlowing"), (std::vector<bool>{true, true}));  // raised when pinned and again after 0.25 s
    EXPECT_EQ(ports.flags("showGuiPlay"), std::vector<bool>{true});
    // And it can die again.
    p.health->changeHealth(5);
    EXPECT_TRUE(p.health->deathed);
}

}  // namespace
