// Guns fire on their own only while held, from a fixed pool of bullets; a
// shot with every bullet in flight releases none; the shot sounds only with
// sound switched on.
#include <gtest/gtest.h>

#include <cmath>

#include "Audio.h"
#include "WeaponWorld.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

class Firearms : public WeaponWorld {
protected:
    // The fields are set before the object is adopted, because adoption runs awake. The pool sits
    // at height 40, away from the guns and holders placed lower down.
    BulletPoolingManager* pool(int n) {
        auto* o = new GameObject("BulletPool");
        o->setPosition({0, 40});
        auto* src = o->addComponent<AudioSource>();
        src->clip = "shot";
        auto* m = o->addComponent<BulletPoolingManager>();
        m->prefBullet = "weapons/bullet";
        m->numberBullet = n;
        m->ad = src;
        w.engine->adopt(o);
        w.frames(1);
        return m;
    }
    // Counts active bullets; the null test comes first so that an empty slot adds 0 instead of
    // being dereferenced.
    static int flying(BulletPoolingManager* m) {
        int n = 0;
        for (auto& b : m->go) n += b && b->activeSelf();
        return n;
    }
};

TEST_F(Firearms, TheBulletPoolIsBuiltIdleAndFirstIdleBulletGoesFirst) {
    BulletPoolingManager* m = pool(3);
    ASSERT_EQ(m->go.size(), 3u);
    EXPECT_EQ(BulletPoolingManager::Instance.get(), m);
    EXPECT_EQ(flying(m), 0);
    EXPECT_TRUE(m->_ChooseBullet({0, 0}, {0, 2}));
    EXPECT_TRUE(m->go[0]->activeSelf());
    BulletPistol* b = m->bulletPistol[0].get();
    EXPECT_TRUE(b->shooted);
    // The aim {0, 2} points straight up, and atan2(2, 0) is 90 degrees.
    EXPECT_NEAR(b->gameObject()->rotation(), 90.0f, 0.01f);
    // It flies straight along its aim until it meets the ground.
    w.seconds(0.5);
    Vec2 at = b->gameObject()->position();
    EXPECT_NEAR(at.x, 0.0f, 0.01f);
    // The aim has length 2, yet half a second covers only half of moveSpeed: the aim gives
    // direction, not speed.
    EXPECT_NEAR(at.y, b->moveSpeed * 0.5f, 0.5f);
    auto* ground = new GameObject("Floor");
    ground->tag = "platform";
    auto* col = ground->addComponent<BoxCollider2D>();
    w.engine->adopt(ground);
    // The floor is handed to the handler directly, so the bullet need not reach it. Inactive with
    // shooted cleared, the bullet counts as idle again.
    b->onTriggerEnter(col);
    EXPECT_FALSE(m->go[0]->activeSelf());
    EXPECT_FALSE(b->shooted);
}

TEST_F(Firearms, WithEveryBulletInFlightAShotReleasesNone) {
    BulletPoolingManager* m = pool(2);
    EXPECT_TRUE(m->_ChooseBullet({0, 0}, {1, 0}));
    EXPECT_TRUE(m->_ChooseBullet({0, 1}, {1, 0}));
    EXPECT_FALSE(m->_ChooseBullet({0, 2}, {1, 0}));
    EXPECT_EQ(flying(m), 2);
    // A gun firing now logs its shot without a bullet.
    Holder p = holder("P", "Player", {0, -20});
    StickWeaponScript* gun = held(p.right, "pistol");
    // Called by hand, so the shot does not wait for the gun's interval. Both bullets must still be
    // flying when it comes, which the last check confirms.
    gun->getComponent<PistolWeaponScript>()->_Shoot();
    w.seconds(1.0);
    auto shots = events.of("shot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]["bullet"], false);
    EXPECT_EQ(flying(m), 2);
}

TEST_F(Firearms, AGunOnTheGroundNeverFiresAndAHeldOneFiresAlongItsBarrel) {
    BulletPoolingManager* m = pool(4);
    StickWeaponScript* gun = weapon("pistol", {0, 0});
    auto* pistol = gun->getComponent<PistolWeaponScript>();
    w.frames(1);
    EXPECT_GE(pistol->timeShoot, 1.2f);
    EXPECT_LE(pistol->timeShoot, 1.6f);
    // Longer than the longest interval of 1.6 s plus a second of firing delay, so a gun that
    // counted on the ground would have fired by now.
    w.seconds(5);
    EXPECT_TRUE(events.of("shot").empty());
    EXPECT_EQ(pistol->timer, 0.0f);

    Holder p = holder("P", "Player", {0, -10});
    touch(p.left, gun);
    // Fires about 0.9 s after each interval ends; the bullet starts at the
    // muzzle and flies towards the point ahead of it, wherever the gun points.
    int frames = 0;
    while (events.of("shot").empty() && frames++ < 240) w.frames(1);
    // The loop looks for a shot before it counts, so frames is the number stepped. Its limit of
    // 240 is 4 s, beyond the latest shot at 1.6 + 1.0 = 2.6 s. With an interval of 1.4 s the shot
    // must come between 2.2 and 2.4 s, in frames 133 to 143.
    EXPECT_GT(frames / 60.0, pistol->timeShoot + 0.8);
    EXPECT_LT(frames / 60.0, pistol->timeShoot + 1.0);
    auto shots = events.of("shot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]["bullet"], true);
    BulletPistol* b = m->bulletPistol[0].get();
    ASSERT_TRUE(b->shooted);
    // The loop stops in the frame that logs the shot, before the bullet has had time to leave the
    // muzzle.
    EXPECT_LT(Vec2::distance(b->gameObject()->position(), pistol->posStart->position()), 0.05f);
    Vec2 aim = pistol->posEnd->position() - pistol->posStart->position();
    float want = std::atan2(aim.y, aim.x) * kRad2Deg;
    // The remainder wraps the difference into -180 to 180, so headings of 179.9 and -179.9 differ
    // by 0.2 degrees and not by 359.8.
    EXPECT_NEAR(std::remainder(b->gameObject()->rotation() - want, 360.0f), 0.0f, 0.5f);
    // It keeps that heading, whatever the gun does next.
    w.frames(3);
    Vec2 v = b->getComponent<Rigidbody2D>()->velocity();
    EXPECT_NEAR(std::remainder(std::atan2(v.y, v.x) * kRad2Deg - want, 360.0f), 0.0f, 0.5f);
    EXPECT_NEAR(v.length(), b->moveSpeed, 0.01f);

    // Dropped, the gun stops counting and keeps the time it had.
    gun->resetStick();
    w.frames(1);
    float kept = pistol->timer;
    w.seconds(3);
    // Exact equality is meant: even one frame of counting over these three seconds would change
    // the value.
    EXPECT_EQ(pistol->timer, kept);
}

// Six bullets for a burst of three, so the pool's size cannot be what ends the burst.
TEST_F(Firearms, AMachinePistolFiresABurstOfThree) {
    BulletPoolingManager* m = pool(6);
    Holder e = holder("E", "Enemy", {0, -10});
    StickWeaponScript* gun = held(e.right, "machinepistol");
    auto* mac = gun->getComponent<PistolWeaponScript>();
    ASSERT_TRUE(mac->MAC10);
    mac->_Shoot();
    w.seconds(1.5);
    EXPECT_EQ(events.of("shot").size(), 3u);
    EXPECT_EQ(flying(m), 3);
}

struct SoundCase {
    const char* name;
    int stored;  // -1: no key
    bool audible;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class ShotSound : public Firearms, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(ShotSound, TheShotAndTheSawSoundOnlyWithSoundOn) {
    const SoundCase& c = GetParam();
    // Stored before the pool and the saw exist, so a setting read during their set-up is already
    // in place. A negative value writes nothing, which leaves the missing-key case.
    if (c.stored >= 0) Store::setInt("SOUND", c.stored);
    BulletPoolingManager* m = pool(1);
    StickWeaponScript* saw = weapon("saw", {0, 0});
    w.frames(1);
    m->playSound();
    EXPECT_EQ(m->ad->mute, !c.audible);
    EXPECT_EQ(m->ad->effectiveVolume() > 0, c.audible);
    auto* sawSound = saw->getComponent<AudioSource>();
    // Nothing plays the saw here; its mute state must already be right after its first frame.
    EXPECT_EQ(sawSound->mute, !c.audible);
}

// The value 2 shows that sound is on for exactly 1, not for any non-zero value, and a missing key
// counts as off.
INSTANTIATE_TEST_SUITE_P(Stored, ShotSound,
                         ::testing::Values(SoundCase{"missing", -1, false}, SoundCase{"off", 0, false},
                                           SoundCase{"two", 2, false}, SoundCase{"on", 1, true}));

}  // namespace
