// Taking weapons up by touch: who can take what, the nunchaku's handle, the
// hand's 2 s cool-down after a loss, and a dead fighter's hands.
#include <gtest/gtest.h>

#include "WeaponWorld.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

class Pickup : public WeaponWorld {};

TEST_F(Pickup, AnEmptyHandTakesAFreeWeaponAtOnceAndTellsTheLog) {
    Holder e = holder("E", "Enemy", {0, 0});
    StickWeaponScript* s = weapon("stick", {2, 2});
    touch(e.left, s);
    PickUpWeapon* h = e.leftHand();
    EXPECT_TRUE(h->picked);
    EXPECT_EQ(h->stickWeapon.get(), s);
    EXPECT_TRUE(s->used);
    EXPECT_FALSE(s->ofPlayer);
    EXPECT_EQ(s->layerOfBoss, "Enemy");
    EXPECT_EQ(s->pickUp.get(), h);
    auto ev = events.of("pickup");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0]["fighter"], "E");
    EXPECT_EQ(ev[0]["side"], "enemy");
    EXPECT_EQ(ev[0]["hand"], "left");
    EXPECT_EQ(ev[0]["weapon"], "Stick");
    // The grip trigger carries the hand's tag for half a second.
    ASSERT_TRUE(h->triggerFixWeapon);
    EXPECT_TRUE(h->triggerFixWeapon->activeSelf());
    EXPECT_EQ(h->triggerFixWeapon->tag, "EnemyAttack");
    w.seconds(0.55);
    EXPECT_FALSE(h->triggerFixWeapon->activeSelf());
    // The weld holds the weapon at the grip while the hand moves.
    e.left->getComponent<Rigidbody2D>()->setVelocity({3, 0});
    w.seconds(0.3);
    Vec2 grip = h->pointWeapon->position();
    EXPECT_LT(Vec2::distance(s->gameObject()->position(), grip), 0.1f);
}

TEST_F(Pickup, AHandTouchingAWeaponSomeoneHoldsTakesNothing) {
    Holder e = holder("E", "Enemy", {4, 0});
    Holder p = holder("P", "Player", {-4, 0});
    StickWeaponScript* s = held(e.right, "stick");
    touch(p.left, s);
    EXPECT_FALSE(p.leftHand()->picked);
    EXPECT_EQ(s->gameObject()->parent(), e.right);
    EXPECT_EQ(events.of("pickup").size(), 1u);
    // Nor does a hand that already holds one take a second.
    StickWeaponScript* other = weapon("dagger", {0, 5});
    touch(e.right, other);
    EXPECT_FALSE(other->used);
}

TEST_F(Pickup, TouchingANunchakusSecondPieceTakesItByTheHandle) {
    Holder p = holder("P", "Player", {0, 0});
    StickWeaponScript* handle = weapon("nunchaku", {0, 4});
    StickWeaponScript* piece = handle->stickChil.get();
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->stickParent.get(), handle);
    contact(p.right, piece->gameObject(), piece->gameObject()->position());
    PickUpWeapon* h = p.rightHand();
    EXPECT_EQ(h->stickWeapon.get(), handle);
    EXPECT_EQ(handle->gameObject()->parent(), p.right);
    EXPECT_EQ(piece->gameObject()->parent(), handle->gameObject()) << "the piece keeps hanging from the handle";
    EXPECT_TRUE(piece->used);
    EXPECT_TRUE(piece->ofPlayer);
    EXPECT_EQ(piece->gameObject()->layer(), layer("WeaponPlayer"));
    EXPECT_EQ(events.of("pickup")[0]["weapon"], "Nunchaku");

    // Knocked out by its joint: the hand is empty again 2 s later.
    w.frames(1);
    w.engine->destroy(handle->getComponent<FixedJoint2D>());
    w.frames(2);
    EXPECT_FALSE(handle->used);
    EXPECT_FALSE(piece->used);
    EXPECT_TRUE(h->picked);
    w.seconds(1.9);
    EXPECT_TRUE(h->picked);
    w.seconds(0.15);
    EXPECT_FALSE(h->picked);
    EXPECT_FALSE(h->stickWeapon);
}

TEST_F(Pickup, AfterALossTheHandTakesNothingForTwoSeconds) {
    Holder p = holder("P", "Player", {0, 0});
    StickWeaponScript* s = held(p.left, "stick");
    PickUpWeapon* h = p.leftHand();
    w.engine->destroy(s->getComponent<FixedJoint2D>());
    w.frames(1);  // removed at the end of this frame
    w.frames(1);  // the weapon notices and drops; the hand notices after the updates
    EXPECT_FALSE(s->used);
    EXPECT_TRUE(h->delayOff);
    StickWeaponScript* next = weapon("baton", {0, 6});
    for (double t = 0; t < 1.9; t += 0.25) {
        touch(p.left, next);
        touch(p.left, s);
        w.seconds(0.25);
    }
    EXPECT_FALSE(next->used);
    EXPECT_FALSE(s->used);
    w.seconds(0.2);
    touch(p.left, next);
    EXPECT_TRUE(next->used);
    EXPECT_EQ(h->stickWeapon.get(), next);
}

TEST_F(Pickup, ADeadFightersHandsLetGoAndTakeNothing) {
    Holder e = holder("E", "Enemy", {0, 0});
    StickWeaponScript* s = held(e.left, "axe");
    e.health->deathed = true;
    e.left->getComponent<SwapColorOnHit>()->add_froceOnDeath();
    EXPECT_FALSE(s->used);
    EXPECT_EQ(s->gameObject()->parent(), nullptr);
    auto drops = events.of("drop");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]["cause"], "death");
    // Long after the cool-down, a dead hand still takes nothing.
    w.seconds(2.5);
    touch(e.left, s);
    touch(e.right, weapon("stick", {0, 8}));
    EXPECT_FALSE(e.leftHand()->picked);
    EXPECT_FALSE(e.rightHand()->picked);
    EXPECT_FALSE(s->used);
}

TEST_F(Pickup, AHandThatLostItsWeaponDoesNotPullItFromItsNewHolderWhenItDies) {
    Holder e = holder("E", "Enemy", {4, 0});
    Holder p = holder("P", "Player", {-4, 0});
    StickWeaponScript* s = held(e.left, "stick");
    s->resetStick();
    w.frames(1);
    touch(p.right, s);
    ASSERT_EQ(s->gameObject()->parent(), p.right);
    ASSERT_TRUE(e.leftHand()->picked) << "still cooling down";
    e.health->deathed = true;
    e.left->getComponent<SwapColorOnHit>()->add_froceOnDeath();
    EXPECT_TRUE(s->used);
    EXPECT_EQ(s->gameObject()->parent(), p.right);
}

}  // namespace
