// The WeaponLab under autoplay: fighters take weapons up and land blows with
// them, and no weapon or bullet gets out of the arena.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "BadLogic.h"
#include "Boot.h"
#include "Engine.h"
#include "Events.h"
#include "Firearms.h"
#include "Input.h"
#include "Physics.h"
#include "Records.h"
#include "RunConfig.h"
#include "StickWeaponScript.h"
#include "Store.h"
#include "Systems.h"
#include "TempFolder.h"
#include "Time.h"

using namespace brunthe;

namespace {

// One 40 s autoplayed WeaponLab fight from `seed`.
struct LabRun {
    int pickups = 0;
    std::set<std::string> kinds;
    float deepest = 0;
    bool finite = true;
};

LabRun runLab(unsigned seed) {
    Time::reset();
    Input::reset();
    Random::seed(seed);
    Records::resetAll();
    RunConfig::set("autoplay");
    test::TempStore store("weaponlab");
    LabRun r;
    int& pickups = r.pickups;
    std::set<std::string>& kinds = r.kinds;
    float& deepest = r.deepest;
    bool& finite = r.finite;
    {
        Engine engine;
        Systems systems(engine, true);
        bootScene("WeaponLab");
        if (!engine.loadSceneNow("WeaponLab")) {
            ADD_FAILURE() << "WeaponLab does not load";
            return r;
        }
        Events::setListener([&](const nlohmann::json& e) {
            std::string ev = e.value("ev", "");
            pickups += ev == "pickup";
            if (ev == "damage") kinds.insert(e.value("kind", ""));
        });
        auto past = [&](Vec2 p) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) finite = false;
            // Inner faces of the outer walls (x = +-13) and of the floor and ceiling (y = +-8).
            deepest = std::max({deepest, std::fabs(p.x) - 13.0f, std::fabs(p.y) - 8.0f});
        };
        engine.frame(1.0 / 60.0);
        // Only weapons and bullets ask for the continuous pass, so a fight's
        // cost does not grow with every fighter part resting on the floor.
        int continuous = 0;
        for (auto* rb : engine.findObjectsOfType<Rigidbody2D>(true)) {
            GameObject* o = rb->gameObject();
            bool weapon = o->getComponent<StickWeaponScript>() || o->getComponent<BulletPistol>();
            EXPECT_EQ(rb->continuousCollision(), weapon) << o->path();
            continuous += rb->continuousCollision();
        }
        EXPECT_EQ(continuous, 9 + 8) << "nine weapon bodies (the nunchaku has two) and eight pooled bullets";
        while (Time::unscaledTime() < 40) {
            engine.frame(1.0 / 60.0);
            for (auto* w : engine.findObjectsOfType<StickWeaponScript>()) past(w->gameObject()->position());
            for (auto* b : engine.findObjectsOfType<BulletPistol>())
                if (b->shooted) past(b->gameObject()->position());
        }
        Events::setListener({});
    }
    Store::close();
    Records::resetAll();
    RunConfig::clear();
    Input::reset();
    return r;
}

// Which fight lands a weapon blow depends on the seed, so a few are tried;
// every one of them must keep weapons and bullets inside the arena.
TEST(WeaponLab, AutoplayedFightTakesWeaponsUpAndKeepsThemInTheArena) {
    int pickups = 0, weaponKinds = 0;
    for (unsigned seed = 1; seed <= 5 && weaponKinds == 0; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LabRun r = runLab(seed);
        pickups += r.pickups;
        for (const char* k : {"STICK", "BATON", "DAGGER", "NUNCHAKU", "AXE", "刀砍", "PISTOL", "MAC10", "BULLET"})
            weaponKinds += r.kinds.count(k) > 0;
        EXPECT_LT(r.deepest, 1.0f) << "a weapon or bullet went through a wall";
        EXPECT_TRUE(r.finite);
    }
    EXPECT_GT(pickups, 0);
    EXPECT_GT(weaponKinds, 0) << "no damage event names a weapon";
}

}  // namespace
