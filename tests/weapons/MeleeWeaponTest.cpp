// Hand weapons: the weld and its breaking, the strike and ground pushes with
// their cool-downs, the block window, placement by kind and hand, and the
// layer switches of a held weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Sprites.h"
#include "WeaponWorld.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

class MeleeWeapon : public WeaponWorld {};

TEST_F(MeleeWeapon, ABlowThatBreaksTheWeldDropsTheWeaponOnTheNextFrameAwayFromTheHand) {
    Holder p = holder("P", "Player", {0, 0});
    StickWeaponScript* s = held(p.right, "stick");
    ASSERT_TRUE(s->used);
    ASSERT_EQ(s->gameObject()->parent(), p.right);
    Rigidbody2D* body = s->getComponent<Rigidbody2D>();
    const Vec2 away = (s->gameObject()->position() - p.right->position()).normalized();

    // A pull far above the 3000 the weld stands.
    int breakFrame = -1;
    for (int i = 0; i < 10 && breakFrame < 0; ++i) {
        body->addForce(away * 60000.0f);
        w.frames(1);
        if (!s->getComponent<FixedJoint2D>()) breakFrame = static_cast<int>(Time::frameCount());
    }
    ASSERT_GT(breakFrame, 0) << "the weld never broke";
    EXPECT_TRUE(s->used) << "the weapon is dropped in the frame after the break, not in it";
    EXPECT_TRUE(events.of("drop").empty());

    const int before = p.movement->countAdd;
    w.frames(1);
    auto drops = events.of("drop");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]["frame"], breakFrame + 1);
    EXPECT_EQ(drops[0]["cause"], "joint");
    EXPECT_EQ(drops[0]["kind"], "STICK");
    EXPECT_FALSE(s->used);
    EXPECT_EQ(s->gameObject()->parent(), nullptr);
    EXPECT_EQ(s->gameObject()->layer(), 0);
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(layer("Player1"), layer("WeaponPlayer")));
    // The holder was pushed, and the weapon flies on away from the hand.
    EXPECT_EQ(p.movement->countAdd, before + 1);
    EXPECT_GT(Vec2::dot(body->velocity(), away), 0.0f);
    // A fresh weld, out of the world until the next take-up.
    FixedJoint2D* j = s->getComponent<FixedJoint2D>();
    ASSERT_NE(j, nullptr);
    EXPECT_FALSE(j->enabled());
    EXPECT_FLOAT_EQ(j->frequency(), 16.0f);
    EXPECT_FLOAT_EQ(j->breakForce(), 3000.0f);
    EXPECT_EQ(j->connectedBody(), nullptr);
}

TEST_F(MeleeWeapon, TwoHeldWeaponsThatMeetAreStruckApartOnceEachWithinASecond) {
    Holder p = holder("P", "Player", {-3, 0});
    Holder e = holder("E", "Enemy", {3, 0});
    StickWeaponScript* a = held(p.right, "stick");
    StickWeaponScript* b = held(e.left, "baton");
    Rigidbody2D* ra = a->getComponent<Rigidbody2D>();
    Rigidbody2D* rb = b->getComponent<Rigidbody2D>();
    const Vec2 at = (a->gameObject()->position() + b->gameObject()->position()) * 0.5f;
    // A strike is a force of 2000 for one step: a jump in velocity (about 29
    // here) far above what the weld's spring does from one frame to the next (under 8).
    Vec2 lastA = ra->velocity(), lastB = rb->velocity();
    auto kicks = [&] {
        w.frames(1);
        float ka = (ra->velocity() - lastA).length(), kb = (rb->velocity() - lastB).length();
        lastA = ra->velocity();
        lastB = rb->velocity();
        return std::pair{ka, kb};
    };
    kicks();
    // The first touch strikes each weapon away from the contact point.
    contact(a->gameObject(), b->gameObject(), at);
    contact(b->gameObject(), a->gameObject(), at);
    EXPECT_TRUE(a->contactWeapon && a->attacked);
    EXPECT_TRUE(b->contactWeapon && b->attacked);
    auto [first, second] = kicks();
    EXPECT_GT(first, 20.0f);
    EXPECT_GT(second, 20.0f);
    // Staying in touch for the rest of the second strikes nobody.
    for (int i = 0; i < 50; ++i) {
        contact(a->gameObject(), b->gameObject(), at, true);
        contact(b->gameObject(), a->gameObject(), at, true);
        auto [ka, kb] = kicks();
        ASSERT_LT(ka, 12.0f) << "frame " << i;
        ASSERT_LT(kb, 12.0f) << "frame " << i;
    }
    w.seconds(0.2);
    kicks();
    contact(a->gameObject(), b->gameObject(), at, true);
    EXPECT_GT(kicks().first, 20.0f) << "a second later the clash strikes again";
}

TEST_F(MeleeWeapon, AWeaponDiggingIntoTheGroundPushesItsHolderAtMostOncePerSecond) {
    Holder p = holder("P", "Player", {0, 0});
    StickWeaponScript* s = held(p.left, "axe");
    auto* ground = new GameObject("Floor");
    ground->tag = "platform";
    ground->setPosition({0, -5});
    w.engine->adopt(ground);
    // A contact every frame for 2.5 s of real time: pushes at 0, 1 and 2 s.
    int pushes = 0;
    bool was = false;
    for (int i = 0; i < 150; ++i) {
        contact(s->gameObject(), ground, s->gameObject()->position() + Vec2{0, -0.2f});
        if (p.movement->addForceFixAI && !was) ++pushes;
        was = p.movement->addForceFixAI;
        w.frames(1);
    }
    EXPECT_EQ(pushes, 3);
    // A free weapon on the ground pushes nobody.
    s->resetStick();
    w.seconds(1.1);
    contact(s->gameObject(), ground, s->gameObject()->position());
    EXPECT_FALSE(s->contactPlatform);
}

TEST_F(MeleeWeapon, TheBlockWindowClosesAQuarterSecondAfterTheLastHitReport) {
    StickWeaponScript* s = weapon("stick", {0, 0});
    s->resetBlockDame();
    EXPECT_TRUE(s->blockdame);
    w.seconds(0.2);
    EXPECT_TRUE(s->blockdame);
    w.seconds(0.1);
    EXPECT_FALSE(s->blockdame) << "one report: closed after 0.25 s";
    EXPECT_EQ(s->countBlockDame, 0);

    // A second report within the window keeps it open for another quarter second,
    // also while the world is frozen.
    Time::setTimeScale(0);
    s->resetBlockDame();
    w.seconds(0.15);
    s->resetBlockDame();
    EXPECT_EQ(s->countBlockDame, 2);
    w.seconds(0.2);
    EXPECT_TRUE(s->blockdame) << "0.35 s after the first report";
    w.seconds(0.2);
    EXPECT_FALSE(s->blockdame) << "0.4 s after the second report";
}

struct Placement {
    const char* kind;
    bool left;
    float rotation;
    Vec2 scale;
};
void PrintTo(const Placement& c, std::ostream* os) { *os << c.kind << (c.left ? " left" : " right"); }

class WeaponPlacement : public WeaponWorld, public ::testing::WithParamInterface<Placement> {};

TEST_P(WeaponPlacement, TakenUpWeaponSitsInTheHandAsItsKindSays) {
    const Placement& c = GetParam();
    Holder p = holder("P", "Player", {0, 0});
    GameObject* h = c.left ? p.left : p.right;
    StickWeaponScript* s = held(h, c.kind);
    GameObject* o = s->gameObject();
    ASSERT_EQ(o->parent(), h);
    float d = std::remainder(o->localRotation() - c.rotation, 360.0f);
    EXPECT_NEAR(d, 0.0f, 0.5f) << o->localRotation();
    EXPECT_FLOAT_EQ(o->localScale().x, c.scale.x);
    EXPECT_FLOAT_EQ(o->localScale().y, c.scale.y);
    Vec2 grip = h->getComponent<PickUpWeapon>()->pointWeapon->position();
    EXPECT_LT(Vec2::distance(o->position(), grip), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WeaponPlacement,
                         ::testing::Values(Placement{"dagger", true, 0, {1, 1}}, Placement{"dagger", false, 180, {1, 1}},
                                           Placement{"baton", true, 180, {-1, -1}},
                                           Placement{"baton", false, 180, {-1, 1}},
                                           Placement{"stick", true, -90, {1, 1}}, Placement{"axe", false, -90, {1, 1}}));

TEST_F(MeleeWeapon, DroppingOnePlayerWeaponLetsThePlayersBodyMeetEveryPlayerWeaponAgain) {
    Holder p = holder("P", "Player", {0, 0});
    StickWeaponScript* a = held(p.left, "stick");
    StickWeaponScript* b = held(p.right, "dagger");
    const int body = layer("Player1"), wp = layer("WeaponPlayer"), limit = layer("LIMIT");
    EXPECT_EQ(a->gameObject()->layer(), wp);
    EXPECT_TRUE(Physics2D::getIgnoreLayerCollision(body, wp));
    EXPECT_TRUE(Physics2D::getIgnoreLayerCollision(wp, limit));
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(layer("Enemy"), wp));
    a->resetStick();
    // The switch is world-wide: the dagger still in the other hand meets its holder again.
    EXPECT_TRUE(b->used);
    EXPECT_EQ(b->gameObject()->layer(), wp);
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(body, wp));
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(wp, limit));
}

TEST_F(MeleeWeapon, AnAxeHeadIsAHazardOnlyWhileHeldAndOnTheHoldersSideLayer) {
    StickWeaponScript* s = weapon("axe", {0, 3});
    ASSERT_TRUE(s->transAxe);
    EXPECT_EQ(s->transAxe->tag, "Untagged");
    Holder e = holder("E", "Enemy", {0, 0});
    touch(e.right, s);
    EXPECT_EQ(s->transAxe->tag, "SPIKES");
    EXPECT_EQ(s->transAxe->layer(), layer("AXEofE"));
    EXPECT_EQ(s->gameObject()->layer(), layer("WeaponEnemy"));
    e.rightHand()->_freeWeapon();
    EXPECT_EQ(s->transAxe->tag, "Untagged");
    EXPECT_EQ(s->transAxe->layer(), layer("Axe"));
    EXPECT_FALSE(s->ofPlayer) << "a free weapon keeps the side it was last held by";
}

// A held stick that meets the other side's target part hurts it, and the
// damage event names the weapon; the weapon then rests in its block window.
TEST_F(MeleeWeapon, AWeaponHitIsADamageEventWithTheWeaponsKind) {
    Holder p = holder("P", "Player", {-3, 0});
    StickWeaponScript* s = held(p.right, "stick");
    auto* target = new GameObject("Torso");
    Holder e = holder("E", "Enemy", {6, 0});
    target->setParent(e.root, false);
    target->setPosition({0, 5});
    target->addComponent<Rigidbody2D>();
    target->addComponent<BoxCollider2D>();
    target->addComponent<SwapColorOnHit>()->nameTag = "BODY";
    w.engine->adopt(target, false);
    w.frames(1);
    contact(target, s->gameObject(), target->position());
    auto dmg = events.of("damage");
    ASSERT_EQ(dmg.size(), 1u);
    EXPECT_EQ(dmg[0]["kind"], "STICK");
    EXPECT_EQ(dmg[0]["fighter"], "E");
    EXPECT_TRUE(s->blockdame);
    EXPECT_EQ(s->countBlockDame, 1);
}

TEST_F(MeleeWeapon, AFreeWeaponLungesAtTheSideItWasLastHeldAgainst) {
    StickWeaponScript* s = weapon("stick", {0, 0});
    GameObject* trig = s->gameObject()->childNamed("AutoAttack");
    ASSERT_NE(trig, nullptr);
    auto* area = new GameObject("SLOWTRIGGER");
    area->tag = "SLOWTRIGGER";
    area->setPosition({3, 0});
    auto* col = area->addComponent<CircleCollider2D>();
    col->setIsTrigger(true);
    w.engine->adopt(area);
    w.frames(1);
    auto* lunge = trig->getComponent<AutoStickAttack>();
    lunge->onTriggerEnter(col);
    EXPECT_FALSE(s->attacked) << "never held: it looks for the player's areas";
    s->ofPlayer = true;  // last held by the player's side
    lunge->onTriggerEnter(col);
    EXPECT_TRUE(s->attacked);
    w.frames(1);
    EXPECT_GT(s->getComponent<Rigidbody2D>()->velocity().x, 1.0f);
}

}  // namespace

namespace {

// Every weapon reads at 720p: drawn at least 1.5 units long (at most 1.8 times
// as made) about its grip; one long enough already is drawn as made; the
// colliders keep their size.
TEST_F(MeleeWeapon, SmallWeaponsAreDrawnLargerAboutTheGripAndKeepTheirColliders) {
    for (const char* kind : {"pistol", "machinepistol", "dagger", "nunchaku", "axe", "saw", "baton", "stick"}) {
        StickWeaponScript* s = weapon(kind, {0, 0});
        ASSERT_NE(s, nullptr);
        GameObject* o = s->gameObject();
        auto* box = o->getComponent<BoxCollider2D>();
        ASSERT_NE(box, nullptr);
        const Vec2 made = box->size();
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        float scale = 0;
        for (auto* r : o->getComponentsInChildren<SpriteRenderer>(true)) {
            if (r->gameObject()->tag == "BLOCKCOLOR" || r->gameObject()->parent()->name == "Piece") continue;
            EXPECT_TRUE(scale == 0 || scale == r->drawScale) << kind << ": one scale for the whole weapon";
            scale = r->drawScale;
            EXPECT_EQ(r->drawAnchor.get(), o) << kind;
            lo = {std::min(lo.x, r->bounds().min.x), std::min(lo.y, r->bounds().min.y)};
            hi = {std::max(hi.x, r->bounds().max.x), std::max(hi.y, r->bounds().max.y)};
        }
        const float longest = std::max(hi.x - lo.x, hi.y - lo.y);
        EXPECT_GE(scale, 1) << kind;
        EXPECT_LE(scale, 1.8f) << kind;
        if (longest >= StickWeaponScript::kReadableLength) {
            EXPECT_EQ(scale, 1) << kind;
        } else if (scale < 1.8f) {
            EXPECT_NEAR(longest * scale, StickWeaponScript::kReadableLength, 1e-3f) << kind;
        }
        w.frames(1);
        EXPECT_EQ(box->size(), made) << kind;
    }
    EXPECT_EQ(weapon("pistol", {5, 0})->sprs.front()->drawScale, 1.8f) << "a gun is small: the most";
    EXPECT_EQ(weapon("stick", {5, 0})->sprs.front()->drawScale, 1) << "a stick is long enough";
}

}  // namespace
