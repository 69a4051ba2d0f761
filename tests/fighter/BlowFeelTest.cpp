// The feel of a landed blow: its force grows with damage and impact speed and
// reaches the camera for every blow that hurts; a hard blow the player deals
// rumbles the device when the vibration option is on (a blow taken rumbles
// as before, once).
#include <gtest/gtest.h>

#include <string>

#include "HitWorld.h"
#include "Vibration.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

TEST(BlowForce, DamageTimesImpactSpeedWithinHalfAndThreeTimes) {
    struct Case {
        int amount;
        float speed;
        float force;
    } cases[] = {
        {1, 0, 0.5f}, {1, 1.5f, 0.5f}, {1, 3, 1}, {1, 6, 2}, {1, 9, 3}, {1, 40, 3},
        {2, 6, 4},    {4, 9, 12},      {0, 9, 0}, {-1, 9, 0}, {1, std::nanf(""), 0.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(blowForce(c.amount, c.speed), c.force) << c.amount << " at " << c.speed;
    EXPECT_LT(blowForce(1, 8.9f), kHardBlowForce);
    EXPECT_GE(blowForce(1, 9), kHardBlowForce);
}

class BlowFeel : public HitWorld {
protected:
    void SetUp() override {
        HitWorld::SetUp();
        P = fighter("P", "Player", {-10, -20});
        E = fighter("E", "Enemy", {10, -20});
        foot = part(P, "foot", {-2, 0}, "", TYPE_ATTACK::KICK);
        body = part(P, "body", {-2, 3}, "BODY");
        head = part(E, "head", {2, 0}, "头部");
        fist = part(E, "fist", {2, 3}, "", TYPE_ATTACK::PUNCH);
        adopt(P);
        adopt(E);
        hazard = spikes({0, -6});
        w.frames(2);
        Vibration::resetCount();
    }
    void vibrationOption(bool on) {
        for (GameObject* o : {foot, body, head, fist}) swap(o)->isVibration = on;
    }
    // The force the camera was told of, once; -1 when it was told nothing or more than once.
    float feltOnce() const {
        auto felt = ports.of("blowFelt");
        return felt.size() == 1 ? felt[0].value : -1;
    }

    HitFighter P, E;
    GameObject *foot = nullptr, *body = nullptr, *head = nullptr, *fist = nullptr, *hazard = nullptr;
};

struct KickCase {
    const char* name;
    float speed;
    bool option;
    float force;
    int rumbles;
};

class HardKick : public BlowFeel, public ::testing::WithParamInterface<KickCase> {};

TEST_P(HardKick, RumblesOnceWithTheOptionAndALightOneOnlyShakes) {
    const KickCase& c = GetParam();
    vibrationOption(c.option);
    touch(head, foot, c.speed);
    EXPECT_EQ(E.health->dame, 1);
    EXPECT_FLOAT_EQ(feltOnce(), c.force);
    EXPECT_EQ(Vibration::count(), c.rumbles);
}

const KickCase kKickCases[] = {
    {"Light", 1, true, 0.5f, 0},
    {"Hard", 12, true, 3, 1},
    {"HardWithoutTheOption", 12, false, 3, 0},
};
INSTANTIATE_TEST_SUITE_P(Kicks, HardKick, ::testing::ValuesIn(kKickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlowFeel, ABlowTakenRumblesOnceHoweverHard) {
    vibrationOption(true);
    touch(body, fist, 12);
    EXPECT_EQ(P.health->dame, 1);
    EXPECT_FLOAT_EQ(feltOnce(), 3);
    EXPECT_EQ(Vibration::count(), 1);
}

TEST_F(BlowFeel, SpikesAndBlowsWithoutDamageAreFeltOnlyWhenTheyHurt) {
    touch(head, hazard, 6);  // the hazard hurts the enemy without slow motion
    EXPECT_EQ(E.health->dame, 2);
    EXPECT_FLOAT_EQ(feltOnce(), 4);
    ports.calls.clear();
    w.frames(30);  // the damage block is over
    touch(fist, foot, 20);  // a clash of attacks hurts nobody
    EXPECT_EQ(ports.count("blowFelt"), 0);
}

}  // namespace
