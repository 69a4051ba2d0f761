// The collision rules of body parts: for each kind of contact, which rule
// decides it, who is hurt by how much and who is pushed which way.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "HitWorld.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

struct RuleCase {
    const char* name;
    const char* first;   // handles the contact first
    const char* second;
    bool booster;
    std::vector<int> rules;  // rules of the "hit" events, in order
    int dameP, dameE, dameE2;
    std::set<std::string> pushedFighters;  // knock-back with control lock
    std::set<std::string> sameSidePushed;  // same-side push
    std::set<std::string> pushedParts;
    const char* text;  // floating text, "" for none
    int slow;          // hit slow-downs (and hit sounds) asked for
    std::vector<std::string> sounds;  // what each hit sound is, in order
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// The cast: a player P, an enemy E and a second enemy E2, each part far from
// the others so that only the contact under test happens.
class HitRules : public HitWorld, public ::testing::WithParamInterface<RuleCase> {
protected:
    void SetUp() override {
        HitWorld::SetUp();
        P = fighter("P", "Player", {-10, -20});
        E = fighter("E", "Enemy", {10, -20});
        E2 = fighter("E2", "Enemy", {20, -20});
        obj["P.foot"] = part(P, "foot", {-2, 0}, "", TYPE_ATTACK::KICK);
        obj["P.hand"] = part(P, "hand", {-2, 3}, "", TYPE_ATTACK::PUNCH);
        obj["P.head"] = part(P, "head", {-2, 6}, "HEAD");
        obj["P.body"] = part(P, "body", {-2, 9}, "BODY");
        obj["P.leg"] = part(P, "leg", {-2, 12}, "腿部");
        obj["E.head"] = part(E, "head", {2, 0}, "头部");
        obj["E.body"] = part(E, "body", {2, 3}, "BODY");
        obj["E.leg"] = part(E, "leg", {2, 6}, "腿部");
        obj["E.fist"] = part(E, "fist", {2, 9}, "", TYPE_ATTACK::PUNCH);
        // Nested under the body: a part whose parent is another part of its fighter.
        obj["E.arm"] = part(E, "arm", {2, 12}, "ARM", TYPE_ATTACK::KICK, obj["E.body"]);
        obj["E2.body"] = part(E2, "body", {6, 3}, "BODY");
        adopt(P);
        adopt(E);
        adopt(E2);
        obj["spikes"] = spikes({0, -6});
        enemyWeapon = weapon({0, -9}, false);
        ownWeapon = weapon({0, -12}, true);
        obj["enemyWeapon"] = enemyWeapon->gameObject();
        obj["ownWeapon"] = ownWeapon->gameObject();
        w.frames(2);  // everything started
    }

    HitFighter& fighterNamed(const std::string& n) { return n == "P" ? P : n == "E" ? E : E2; }

    HitFighter P, E, E2;
    std::map<std::string, GameObject*> obj;
    WeaponStandIn* enemyWeapon = nullptr;
    WeaponStandIn* ownWeapon = nullptr;
};

TEST_P(HitRules, DecideHurtAndPush) {
    const RuleCase& c = GetParam();
    BadLogic::boosterStengh = c.booster;
    EventRecorder rec;
    GameObject* a = obj.at(c.first);
    GameObject* b = obj.at(c.second);
    const Vec2 p = (a->position() + b->position()) * 0.5f;
    touch(a, b);

    std::vector<int> rules;
    for (auto& e : rec.of("hit")) rules.push_back(e["rule"].get<int>());
    EXPECT_EQ(rules, c.rules);
    EXPECT_EQ(P.health->dame, c.dameP);
    EXPECT_EQ(E.health->dame, c.dameE);
    EXPECT_EQ(E2.health->dame, c.dameE2);
    EXPECT_EQ(ports.count("slowOnHit"), c.slow);
    EXPECT_EQ(ports.count("playClipDame"), c.slow);  // slow-down and hit sound come together
    EXPECT_EQ(ports.texts("playClipDame"), c.sounds);

    for (const char* f : {"P", "E", "E2"}) {
        HitFighter& h = fighterNamed(f);
        EXPECT_EQ(h.movement->countAdd > 0, c.pushedFighters.count(f) == 1) << "fighter " << f;
        EXPECT_EQ(h.movement->addForceFixAI, c.sameSidePushed.count(f) == 1) << "fighter " << f;
    }
    for (auto& [n, o] : obj) {
        auto* s = swap(o);
        if (s) {
            EXPECT_EQ(s->delayAddForce, c.pushedParts.count(n) == 1) << "part " << n;
        }
    }

    w.frames(3);
    // Everyone pushed moves away from the contact point, along x here.
    auto side = [&](const std::string& name) { return obj.at(name)->position().x - p.x; };
    for (auto& n : c.pushedParts) {
        Rigidbody2D* rb = obj.at(n)->getComponent<Rigidbody2D>();
        EXPECT_GT(rb->velocity().x * side(n), 0) << "part " << n;
    }
    for (const auto& f : c.pushedFighters) {
        const std::string mine = std::string(c.first).rfind(f + ".", 0) == 0 ? c.first : c.second;
        EXPECT_GT(fighterNamed(f).body->velocity().x * side(mine), 0) << "fighter " << f;
    }

    auto texts = rec.of("text");
    if (*c.text) {
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]["text"], c.text);
        EXPECT_NEAR(texts[0]["position"][0].get<float>(), p.x, 1e-4);
        EXPECT_EQ(ports.count("skillText"), 1);
    } else {
        EXPECT_TRUE(texts.empty());
    }
    EXPECT_EQ(rec.of("damage").size(), rec.of("flash").size());
}

const RuleCase kRuleCases[] = {
    {"KickOnEnemyHead", "E.head", "P.foot", false, {4, 0}, 0, 1, 0, {"P", "E"}, {}, {"P.foot", "E.head"}, "头部 KICK", 1, {"leg"}},
    {"KickOnEnemyHeadBoosted", "P.foot", "E.head", true, {4}, 0, 2, 0, {"P", "E"}, {}, {"P.foot", "E.head"}, "头部 KICK", 1, {"leg"}},
    {"PunchOnPlayerBodyNeverBoosted", "P.body", "E.fist", true, {4, 0}, 1, 0, 0, {"P", "E"}, {}, {"P.body", "E.fist"}, "BODY PUNCH", 1, {"fist"}},
    {"KickOnLegHurtsNobody", "E.leg", "P.foot", false, {}, 0, 0, 0, {}, {}, {}, "", 0, {}},
    {"SpikesOnEnemyHead", "E.head", "spikes", true, {1}, 0, 2, 0, {"E"}, {}, {"E.head"}, "头部 SPIKES", 0, {}},
    {"SpikesOnEnemyBody", "E.body", "spikes", true, {1}, 0, 1, 0, {"E"}, {}, {"E.body"}, "BODY SPIKES", 0, {}},
    {"SpikesOnEnemyLeg", "E.leg", "spikes", false, {1}, 0, 1, 0, {"E"}, {}, {"E.leg"}, "腿部 SPIKES", 0, {}},
    {"SpikesOnPlayerHead", "P.head", "spikes", false, {1}, 1, 0, 0, {"P"}, {}, {"P.head"}, "HEAD SPIKES", 1, {"weapon"}},
    {"SpikesOnPlayerLeg", "P.leg", "spikes", false, {1}, 1, 0, 0, {"P"}, {}, {"P.leg"}, "腿部 SPIKES", 1, {"weapon"}},
    {"SpikesOnAttackingPart", "P.foot", "spikes", false, {1}, 1, 0, 0, {"P"}, {}, {"P.foot"}, " SPIKES", 1, {"weapon"}},
    {"EnemyWeaponOnPlayerBody", "P.body", "enemyWeapon", false, {2}, 1, 0, 0, {"P"}, {}, {"P.body"}, "BODY STICK", 1, {"weapon"}},
    {"EnemyWeaponOnPlayerLeg", "P.leg", "enemyWeapon", false, {2}, 1, 0, 0, {"P"}, {}, {"P.leg"}, "腿部 STICK", 1, {"weapon"}},
    {"EnemyWeaponOnAttackingPart", "P.foot", "enemyWeapon", false, {2}, 0, 0, 0, {"P"}, {}, {"P.foot"}, "", 0, {}},
    {"OwnWeaponPassesThrough", "P.body", "ownWeapon", false, {}, 0, 0, 0, {}, {}, {}, "", 0, {}},
    {"ClashOfAttacks", "E.fist", "P.hand", false, {3}, 0, 0, 0, {"P", "E"}, {}, {"P.hand", "E.fist"}, "", 0, {}},
    {"HeadClashJudgedByPlayerHead", "P.head", "E.head", false, {5, 0}, 2, 2, 0, {"P"}, {}, {"P.head", "E.head"}, "HEAD BOUNCE", 2, {"fist", "fist"}},
    {"HeadClashBoosted", "P.head", "E.head", true, {5, 0}, 2, 4, 0, {"P"}, {}, {"P.head", "E.head"}, "HEAD BOUNCE", 2, {"fist", "fist"}},
    {"HeadClashJudgedByEnemyHead", "E.head", "P.head", false, {6, 0}, 0, 1, 0, {"P", "E"}, {}, {}, "头部 BUTT", 1, {"fist"}},
    {"BodyContactBetweenSides", "P.body", "E.body", false, {6, 0}, 0, 0, 0, {"P", "E"}, {}, {}, "", 0, {}},
    {"SameSideFightersPushEachOther", "E.body", "E2.body", false, {7, 7}, 0, 0, 0, {}, {"E", "E2"}, {}, "", 0, {}},
    {"SameFighterSiblings", "E.body", "E.head", false, {}, 0, 0, 0, {}, {}, {}, "", 0, {}},
    {"SameFighterNestedPart", "E.arm", "E.body", false, {}, 0, 0, 0, {}, {}, {}, "", 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Contacts, HitRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Real contacts: parts placed to overlap meet in the physics step.
class HitContacts : public HitWorld {};

TEST_F(HitContacts, PartsPlacedToTouchAreJudgedInThePhysicsStep) {
    HitFighter P = fighter("P", "Player", {-10, -20});
    HitFighter E = fighter("E", "Enemy", {10, -20});
    GameObject* foot = part(P, "foot", {0, 0}, "", TYPE_ATTACK::KICK);
    GameObject* head = part(E, "head", {0.45f, 0}, "头部");
    GameObject* body = part(E, "body", {0, 5}, "BODY");
    adopt(P);
    adopt(E);
    spikes({0.45f, 5});
    EventRecorder rec;
    w.frames(3);

    auto hits = rec.of("hit");
    std::map<std::string, int> decided;
    for (auto& h : hits)
        if (h["rule"] != 0) decided[h["part"].get<std::string>()] = h["rule"].get<int>();
    EXPECT_EQ(decided[head->path()], 4);
    EXPECT_EQ(decided[body->path()], 1);
    EXPECT_EQ(E.health->dame, 2);  // 1 for the kick, 1 for the spikes on the body
    std::set<std::string> texts;
    for (auto& t : rec.of("text")) texts.insert(t["text"].get<std::string>());
    EXPECT_EQ(texts, (std::set<std::string>{"头部 KICK", "BODY SPIKES"}));
    for (auto& d : rec.of("damage")) {
        EXPECT_EQ(d["fighter"], E.root->path());
        EXPECT_EQ(d["health"], 10);
    }
    (void)foot;
}

// Every rule that hurts or pushes both sides closes both parts for 0.25 s of
// real time, whatever the time scale.
class DamageBlock : public HitWorld, public ::testing::WithParamInterface<float> {};

TEST_P(DamageBlock, IgnoresSpikesWeaponsAndBlowsThenHurtsAgain) {
    Time::timeScale = GetParam();
    HitFighter P = fighter("P", "Player", {-10, -20});
    HitFighter E = fighter("E", "Enemy", {10, -20});
    GameObject* foot = part(P, "foot", {-2, 0}, "", TYPE_ATTACK::KICK);
    GameObject* body = part(E, "body", {2, 0}, "BODY");
    adopt(P);
    adopt(E);
    GameObject* spike = spikes({0, -6});
    WeaponStandIn* stick = weapon({0, -9}, true);
    w.frames(2);

    EventRecorder rec;
    touch(body, foot);
    EXPECT_EQ(E.health->dame, 1);
    EXPECT_TRUE(swap(body)->blockdame);
    EXPECT_TRUE(swap(foot)->blockdame);

    // Kept out for just under 0.25 s of real time: spikes, weapon and blow alike.
    w.seconds(0.1);
    touch(body, spike);
    touch(body, stick->gameObject());
    w.seconds(0.1);
    swap(foot)->blockdame = false;  // the attacker is free again, the target is not
    touch(body, foot);
    EXPECT_EQ(E.health->dame, 1);
    EXPECT_EQ(stick->pushes, 0);
    std::vector<int> rules;
    for (auto& e : rec.of("hit")) rules.push_back(e["rule"].get<int>());
    EXPECT_EQ(rules, (std::vector<int>{4, 0, 0, 0, 0}));

    w.seconds(0.07);  // 0.27 s of real time after the blow
    EXPECT_FALSE(swap(body)->blockdame);
    touch(body, spike);
    EXPECT_EQ(E.health->dame, 2);
    w.seconds(0.3);
    touch(body, stick->gameObject());
    EXPECT_EQ(E.health->dame, 3);
    EXPECT_EQ(stick->pushes, 1);
    EXPECT_EQ(stick->resets, 1);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, DamageBlock, ::testing::Values(1.0f, 0.05f));

TEST_F(HitContacts, DeathBlockHoldsUntilRevival) {
    HitFighter E = fighter("E", "Enemy", {10, -20});
    GameObject* body = part(E, "body", {2, 0}, "BODY");
    adopt(E);
    GameObject* spike = spikes({0, -6});
    w.frames(2);
    swap(body)->BlockDame_();
    swap(body)->BlockDame_Death();
    w.seconds(1.0);
    touch(body, spike);
    EXPECT_EQ(E.health->dame, 0);
    swap(body)->revivePlayer();
    touch(body, spike);
    EXPECT_EQ(E.health->dame, 1);
}

TEST_F(HitContacts, APartHurtThisFrameIsStillPushedAndTheLaterRulesAreTried) {
    HitFighter P = fighter("P", "Player", {-10, -20});
    HitFighter E = fighter("E", "Enemy", {10, -20});
    GameObject* foot = part(P, "foot", {-2, 0}, "", TYPE_ATTACK::KICK);
    GameObject* head = part(P, "head", {-2, 3}, "HEAD");
    GameObject* ehead = part(E, "head", {2, 0}, "头部");
    adopt(P);
    adopt(E);
    w.frames(2);

    // Hurt this frame (shield) but not blocked: the blow still pushes both sides.
    swap(ehead)->delayShield();
    EventRecorder rec;
    touch(ehead, foot);
    EXPECT_EQ(E.health->dame, 0);
    EXPECT_EQ(E.movement->countAdd, 1);
    EXPECT_EQ(P.movement->countAdd, 1);
    EXPECT_TRUE(swap(ehead)->delayAddForce);
    EXPECT_TRUE(swap(foot)->delayAddForce);
    EXPECT_TRUE(rec.of("text").empty());
    // Nothing blocked it, so the next frame's blow hurts.
    w.frames(1);
    EXPECT_FALSE(swap(ehead)->shield);
    EXPECT_FALSE(swap(ehead)->blockdame);

    // A shielded player head in a head clash still hurts the other head.
    swap(head)->delayShield();
    touch(head, ehead);
    EXPECT_EQ(E.health->dame, 2);
    EXPECT_EQ(P.health->dame, 0);
}

TEST_F(HitContacts, DeadPartsGiveNoSameSidePush) {
    HitFighter E = fighter("E", "Enemy", {10, -20});
    HitFighter E2 = fighter("E2", "Enemy", {20, -20});
    GameObject* a = part(E, "body", {2, 0}, "BODY");
    GameObject* b = part(E2, "body", {6, 0}, "BODY");
    adopt(E);
    adopt(E2);
    w.frames(2);
    swap(a)->death = true;
    swap(b)->death = true;
    touch(a, b);
    EXPECT_FALSE(E.movement->addForceFixAI);
    EXPECT_FALSE(E2.movement->addForceFixAI);
}

}  // namespace
