// Creation set-up of body parts: roles and tags, layers, the joint tuning by
// part name, fix colliders, lower-leg hinges, the leg untangler, boxing values.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Content.h"
#include "FixLegContact.h"
#include "HitWorld.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Builds fighters from loose body parts and reads back what the creation set-up made of them. A
// part's exact name, its role as target or attacker, its fighter's side and the boxing port decide
// the outcome. Most tests go through one shared fixture that assembles a twelve-part fighter,
// adopts it and lets two frames pass; the roles test assembles two small fighters of its own. The
// spellings in this list, with a trailing space in one name and no space before the bracket in
// another, are lookup keys and must stay as they are.
const char* const kNamed[] = {"1Quad_Nect ",          "1Quad_Nect (1)_2_bot", "2Quad_NECT (2)_1_top",
                              "2Quad_Hand_Left",      "2Quad_Hand_Left (1)",  "2Quad_Hand_Right",
                              "2Quad_Hand_Right(1)",  "3Quad_Leg_Left",       "3Quad_Leg_Left (1)",
                              "3Quad_Leg_Right",      "3Quad_Leg_Right (1)",  "Other"};

// Fixture holding one fighter and a by-name index of its parts. Tests call build() first; until
// then the map is empty and every at() lookup throws. The map only points at the parts and never
// deletes them.
class PartSetup : public HitWorld {
protected:
    // A fighter whose parts carry the names the set-up tunes, each welded to the main body.
    void build(const std::string& side) {
        // The fighter is only assembled here; its parts are handed to the engine by adopt() at the
        // end, once all names, joints and children are in place.
        F = fighter("F", side, {0, 0});
        float y = 0;
        for (const char* n : kNamed) {
            // A std::string makes the comparisons below compare text, not pointers.
            std::string name = n;
            bool lowerLeg = name == "3Quad_Leg_Left (1)" || name == "3Quad_Leg_Right (1)";
            bool upperLeg = name == "3Quad_Leg_Left" || name == "3Quad_Leg_Right";
            // An empty tag makes part() build a KICK attacker, so the lower legs attack while the
            // other parts are targets.
            GameObject* o = part(F, name, {0, y}, lowerLeg ? "" : (upperLeg ? "腿部" : "BODY"));
            // Boxes are 0.5 high, so steps of 2 leave a gap of 1.5 and no two parts touch.
            y += 2;
            o->addComponent<FixedJoint2D>()->setConnectedBody(F.body);
            // part() gives a PointForce child to attackers only. Upper legs are targets, so they
            // get theirs here; the untangler test looks it up by that name.
            if (upperLeg) {
                auto* pf = new GameObject("PointForce");
                pf->setParent(o, false);
            }
            parts[name] = o;
        }
        adopt(F);
        w.frames(2);
    }
    BoxCollider2D* box(const std::string& name) { return parts.at(name)->getComponent<BoxCollider2D>(); }

    HitFighter F;
    std::map<std::string, GameObject*> parts;
};

TEST_F(PartSetup, JointTuningByPartName) {
    build("Enemy");
    // Expected joint frequency by exact part name. "Other" stands for a name without tuning of its
    // own and stays at 0, yet damping and inertia are expected to be the same for it as for the
    // rest.
    const std::map<std::string, float> frequency = {
        {"1Quad_Nect ", 18},         {"1Quad_Nect (1)_2_bot", 9}, {"2Quad_NECT (2)_1_top", 9},
        {"2Quad_Hand_Left", 4},      {"2Quad_Hand_Left (1)", 9},  {"2Quad_Hand_Right", 4},
        {"2Quad_Hand_Right(1)", 9},  {"3Quad_Leg_Left", 8},       {"3Quad_Leg_Left (1)", 6},
        {"3Quad_Leg_Right", 8},      {"3Quad_Leg_Right (1)", 6},  {"Other", 0}};
    for (auto& [name, hz] : frequency) {
        SCOPED_TRACE(name);
        auto* j = parts.at(name)->getComponent<FixedJoint2D>();
        EXPECT_FLOAT_EQ(j->frequency(), hz);
        EXPECT_FLOAT_EQ(j->dampingRatio(), 1.0f);
        EXPECT_NEAR(parts.at(name)->getComponent<Rigidbody2D>()->inertia(), 0.31f, 1e-5);
    }
    // build() tagged both hand pieces "BODY", so this text can only come from the set-up.
    EXPECT_EQ(swap(parts.at("2Quad_Hand_Left (1)"))->nameTag, "手部");
    EXPECT_EQ(swap(parts.at("2Quad_Hand_Right(1)"))->nameTag, "手部");
    EXPECT_EQ(swap(parts.at("3Quad_Leg_Left"))->nameTag, "腿部");
    EXPECT_FLOAT_EQ(swap(parts.at("Other"))->ratioAddForceDame, 7.0f);
    EXPECT_FLOAT_EQ(swap(parts.at("Other"))->ratioAddForceHit, 0.6f);
    // Lower legs, the attackers here, get smaller force ratios than "Other": 4 against 7 and 0.2
    // against 0.6.
    EXPECT_FLOAT_EQ(swap(parts.at("3Quad_Leg_Left (1)"))->ratioAddForceDame, 4.0f);
    EXPECT_FLOAT_EQ(swap(parts.at("3Quad_Leg_Left (1)"))->ratioAddForceHit, 0.2f);
    EXPECT_FLOAT_EQ(swap(parts.at("Other"))->ratioPowerAttack, 0.26f);
}

TEST_F(PartSetup, FixCollidersOnTheFighterLayerAndSwitchedOffPairs) {
    build("Player");
    const int layer = Content::layerByName("Player1");
    ASSERT_GE(layer, 0);
    // Part name, then the name of its fix collider child and of the part whose box that collider
    // must ignore.
    const std::map<std::string, std::pair<std::string, std::string>> fix = {
        {"2Quad_Hand_Left", {"BoxCollider_HandLeft", "2Quad_Hand_Left (1)"}},
        {"2Quad_Hand_Right", {"BoxCollider_HandRight", "2Quad_Hand_Right(1)"}},
        {"3Quad_Leg_Left", {"BoxCollider", "3Quad_Leg_Left (1)"}},
        {"3Quad_Leg_Right", {"BoxCollider", "3Quad_Leg_Right (1)"}},
        {"2Quad_NECT (2)_1_top", {"BoxCollider_Body", "1Quad_Nect (1)_2_bot"}}};
    for (auto& [name, what] : fix) {
        SCOPED_TRACE(name);
        GameObject* p = parts.at(name);
        GameObject* f = swap(p)->boxBoxCollider.get();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->name, what.first);
        EXPECT_EQ(f->parent(), p);
        EXPECT_EQ(f->localPosition(), (Vec2{0, 0}));
        EXPECT_EQ(f->layer(), layer);
        EXPECT_EQ(swap(p)->nameboxBoxColl, what.second);
        EXPECT_TRUE(Physics2D::getIgnoreCollision(f->getComponent<BoxCollider2D>(), box(what.second)));
    }
    // Here the upper leg's own box is meant, not its fix collider: it must ignore both the lower
    // torso piece and its own lower leg, e.g. "3Quad_Leg_Left" with "3Quad_Leg_Left (1)".
    for (const char* side : {"Left", "Right"}) {
        std::string leg = std::string("3Quad_Leg_") + side;
        EXPECT_TRUE(Physics2D::getIgnoreCollision(box(leg), box("1Quad_Nect (1)_2_bot")));
        EXPECT_TRUE(Physics2D::getIgnoreCollision(box(leg), box(leg + " (1)")));
    }
    // Counter-check that collisions are switched off for chosen pairs, not for the whole fighter.
    EXPECT_FALSE(Physics2D::getIgnoreCollision(box("Other"), box("1Quad_Nect (1)_2_bot")));
    for (auto& [name, o] : parts) EXPECT_EQ(o->layer(), layer) << name;
}

TEST_F(PartSetup, LowerLegHingesJoinTheUpperLegs) {
    build("Enemy");
    struct Case { const char* lower; const char* upper; float min, max; };
    // The limits mirror each other: -10 to 43 on the left becomes -43 to 10 on the right.
    for (Case c : {Case{"3Quad_Leg_Left (1)", "3Quad_Leg_Left", -10, 43},
                   Case{"3Quad_Leg_Right (1)", "3Quad_Leg_Right", -43, 10}}) {
        SCOPED_TRACE(c.lower);
        auto* h = parts.at(c.lower)->getComponent<HingeJoint2D>();
        ASSERT_NE(h, nullptr);
        // build() fixed the lower leg to the main body only, so the link to the upper leg comes
        // from the set-up.
        EXPECT_EQ(h->connectedBody(), parts.at(c.upper)->getComponent<Rigidbody2D>());
        EXPECT_EQ(h->anchor(), (Vec2{0, 0.9678017f}));
        EXPECT_TRUE(h->autoConfigureConnectedAnchor());
        EXPECT_TRUE(h->useLimits());
        EXPECT_FALSE(h->enableCollision());
        EXPECT_FLOAT_EQ(h->lowerAngle(), c.min);
        EXPECT_FLOAT_EQ(h->upperAngle(), c.max);
    }
    EXPECT_EQ(parts.at("Other")->getComponent<HingeJoint2D>(), nullptr);
}

TEST_F(PartSetup, LeftUpperLegGetsTheUntanglerOutsideBoxing) {
    build("Enemy");
    GameObject* left = parts.at("3Quad_Leg_Left");
    GameObject* right = parts.at("3Quad_Leg_Right");
    auto* fix = left->getComponent<FixLegContact>();
    ASSERT_NE(fix, nullptr);
    EXPECT_TRUE(fix->checking);
    EXPECT_EQ(fix->swapMain.get(), swap(left));
    EXPECT_EQ(fix->swapDual.get(), swap(right));
    EXPECT_EQ(fix->swapMain_2.get(), swap(parts.at("3Quad_Leg_Left (1)")));
    EXPECT_EQ(fix->swapDual_2.get(), swap(parts.at("3Quad_Leg_Right (1)")));
    EXPECT_EQ(fix->pointMain.get(), left->childNamed("PointForce"));
    EXPECT_EQ(fix->pointDual.get(), right->childNamed("PointForce"));
    // Must hold before the pointers are followed below. build() makes no child of this name, so
    // the set-up creates it under the force point.
    ASSERT_TRUE(fix->transMainDirec);
    EXPECT_EQ(fix->transMainDirec->name, "PosFixLeg");
    EXPECT_EQ(fix->transMainDirec->parent(), left->childNamed("PointForce"));
    EXPECT_EQ(fix->transDualDirec->name, "PosFixLegDual");
    // One untangler on the left leg handles both legs; a second would double the work.
    EXPECT_EQ(right->getComponent<FixLegContact>(), nullptr);
}

TEST_F(PartSetup, BoxingHalvesPowerAndDropsTheUntangler) {
    // The port has to be set before build(), as the set-up runs inside it. Switching it back
    // before the checks shows that the parts keep the values they were given.
    ports.boxer = true;
    build("Enemy");
    ports.boxer = false;
    EXPECT_EQ(parts.at("3Quad_Leg_Left")->getComponent<FixLegContact>(), nullptr);
    // fighter() sets power 100, which boxing halves to 50 on the part. The ratios differ from the
    // normal ones too, 0.3 instead of 0.26 and 6 instead of 7, while the lower leg keeps its 4.
    SwapColorOnHit* other = swap(parts.at("Other"));
    EXPECT_TRUE(other->bolbox);
    EXPECT_TRUE(other->modeBoxer);
    // The part copies the fighter's power before the locomotion's boxing bonus.
    EXPECT_FLOAT_EQ(other->power, 50.0f);
    EXPECT_FLOAT_EQ(other->ratioPowerAttack, 0.3f);
    EXPECT_FLOAT_EQ(other->ratioAddForceDame, 6.0f);
    EXPECT_FLOAT_EQ(swap(parts.at("3Quad_Leg_Left (1)"))->ratioAddForceDame, 4.0f);
}

TEST_F(PartSetup, RolesTagsAndSides) {
    HitFighter P = fighter("P", "Player", {-10, 0});
    HitFighter E = fighter("E", "Enemy", {10, 0});
    GameObject* pHead = part(P, "head", {-2, 0}, "HEAD");
    GameObject* pFoot = part(P, "foot", {-2, 3}, "", TYPE_ATTACK::KICK);
    GameObject* eFist = part(E, "fist", {2, 0}, "", TYPE_ATTACK::PUNCH);
    GameObject* eArm = part(E, "arm", {2, 3}, "ARM");
    // Has neither a target tag nor an attack tag, so the set-up must leave its own tag alone and
    // not make it a target.
    auto* plain = new GameObject("plain");
    plain->tag = "Keep";
    plain->setParent(E.root, false);
    plain->addComponent<SwapColorOnHit>();
    adopt(P);
    adopt(E);
    w.frames(1);

    // A target's object tag becomes its nameTag, an attacker's becomes its side's attack tag.
    // Targets listen for the opposite side's tag: the player's head for "EnemyAttack", which is
    // what the enemy's fist carries.
    EXPECT_EQ(pHead->tag, "HEAD");
    EXPECT_TRUE(swap(pHead)->isHit && swap(pHead)->isHead && swap(pHead)->isPlayer);
    EXPECT_EQ(swap(pHead)->tagHit, "EnemyAttack");
    EXPECT_EQ(swap(pHead)->tagTriggerCheckAttack, "SLOWTRIGGER");
    EXPECT_EQ(pFoot->tag, "PlayerAttack");
    EXPECT_FALSE(swap(pFoot)->isHit);
    EXPECT_EQ(swap(pFoot)->trans_pointAT.get(), pFoot->childNamed("PointForce"));
    EXPECT_EQ(eFist->tag, "EnemyAttack");
    EXPECT_EQ(swap(eFist)->tagTriggerCheckAttack, "SLOW_PLAYER");
    EXPECT_EQ(swap(eArm)->tagHit, "PlayerAttack");
    EXPECT_TRUE(swap(eArm)->isHand);
    EXPECT_EQ(plain->tag, "Keep");
    EXPECT_FALSE(swap(plain)->isHit);
    EXPECT_EQ(eArm->layer(), Content::layerByName("Enemy"));
    EXPECT_EQ(pHead->layer(), Content::layerByName("Player1"));
    // Both values come from the fighter, not the part: power from its movement, the delay from its
    // set-up component, as fighter() filled them in.
    EXPECT_FLOAT_EQ(swap(pHead)->power, 100.0f);
    EXPECT_FLOAT_EQ(swap(pHead)->timedelay, 0.3f);
}

}  // namespace
