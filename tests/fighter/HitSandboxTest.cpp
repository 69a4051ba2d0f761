// The Sandbox: the player steered into an enemy standing still lands blows;
// every blow's events agree with each other and with the fighters' health.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "BadLogic.h"
#include "EnemyMovement.h"
#include "Engine.h"
#include "Events.h"
#include "FighterPorts.h"
#include "HealthScript.h"
#include "Input.h"
#include "Physics.h"
#include "Records.h"
#include "SwapColorOnHit.h"
#include "Systems.h"
#include "TestWorld.h"
#include "Time.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

TEST(HitSandbox, PlayerSteeredIntoAStandingEnemyLandsBlowsWithTheirTexts) {
    Records::resetAll();
    TestWorld w;
    Systems systems(*w.engine, true);
    ASSERT_TRUE(w.engine->loadSceneNow("Sandbox"));
    for (auto* ai : w.engine->findObjectsOfType<EnemyMovement>()) ai->setEnabled(false);
    EventRecorder rec;

    GameObject* enemy = w.engine->find("Enemy");
    ASSERT_NE(enemy, nullptr);
    auto* enemyHealth = enemy->getComponent<HealthScript>();
    GameObject* player = w.engine->find("Player");
    GameObject* target = enemy->find("2Quad_NECT (2)_1_top");
    ASSERT_TRUE(player && target);
    // The fight opens frozen (time scale 0) until its ready time is over.
    for (int i = 0; i < 60 * 5 && Time::timeScale == 0; ++i) w.frames(1);
    ASSERT_GT(Time::timeScale, 0) << "the Sandbox's opening did not end";
    // Blows at full strength: a knock-back is a force over one physics step,
    // which slow motion shortens.
    w.engine->ports().withdraw(port<SlowMotionPort>());
    // The stick points from the player at the enemy's chest, frame after frame.
    for (int i = 0; i < 60 * 10 && enemyHealth->dame == 0; ++i) {
        Vec2 d = (target->position() - player->position()).normalized();
        Input::setAxis("test", "Horizontal", d.x);
        Input::setAxis("test", "Vertical", d.y);
        w.frames(1);
    }
    Input::setAxis("test", "Horizontal", 0);
    Input::setAxis("test", "Vertical", 0);
    Input::setAxis("test", "Horizontal", 0);
    w.frames(30);
    ASSERT_GT(enemyHealth->dame, 0) << "no blow landed on the standing enemy";

    // Damage events add up to each fighter's health, and every hurt part flashes.
    std::map<std::string, int> dame;
    std::multiset<std::string> hurtParts, flashed;
    for (auto& d : rec.of("damage")) {
        dame[d["fighter"].get<std::string>()] += d["amount"].get<int>();
        hurtParts.insert(d["part"].get<std::string>());
        GameObject* f = w.engine->find(d["fighter"].get<std::string>());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(d["health"], f->getComponent<HealthScript>()->health);
        EXPECT_EQ(d["side"], f->tag == "Player" ? "player" : "enemy");
    }
    for (auto& f : rec.of("flash")) flashed.insert(f["part"].get<std::string>());
    EXPECT_EQ(hurtParts, flashed);
    EXPECT_EQ(dame["Enemy"], enemyHealth->dame);

    // Each blow received shows "<part word> <kind of the attacking part>".
    std::multiset<std::string> shown;
    for (auto& t : rec.of("text")) shown.insert(t["text"].get<std::string>());
    int enemyBlows = 0;
    for (auto& h : rec.of("hit")) {
        if (h["rule"] != 4) continue;
        const std::string path = h["part"].get<std::string>();
        EXPECT_EQ(h["side"], path.rfind("Player/", 0) == 0 ? "player" : "enemy") << h.dump();
        GameObject* part = w.engine->find(path);
        ASSERT_NE(part, nullptr);
        const std::string text = part->getComponent<SwapColorOnHit>()->nameTag + " " + h["kind"].get<std::string>();
        EXPECT_TRUE(shown.count(text)) << text;
        if (path.rfind("Enemy/", 0) == 0) {
            ++enemyBlows;
            EXPECT_TRUE(h["kind"] == "KICK" || h["kind"] == "PUNCH") << h.dump();
            EXPECT_EQ(h["other"].get<std::string>().rfind("Player/", 0), 0u) << h.dump();
        }
    }
    EXPECT_GT(enemyBlows, 0);
    Input::reset();
}

// A fallen enemy's parts are let go of (their paths lose the fighter's name);
// what they touch afterwards is still told as the enemy's.
TEST(HitSandbox, EventsNameTheSideAlsoAfterThePartsAreLetGo) {
    Records::resetAll();
    TestWorld w;
    Systems systems(*w.engine, true);
    ASSERT_TRUE(w.engine->loadSceneNow("Sandbox"));
    for (auto* ai : w.engine->findObjectsOfType<EnemyMovement>()) ai->setEnabled(false);
    w.seconds(3.5);  // past the frozen opening: parts fall again
    EventRecorder rec;
    w.frames(2);
    auto* enemy = w.engine->find("Enemy")->getComponent<HealthScript>();
    GameObject* head = w.engine->find("Enemy/HeadPlayer");
    enemy->changeHealth(enemy->health);
    w.frames(10);
    ASSERT_EQ(rec.of("fallapart").size(), 1u);
    EXPECT_EQ(rec.of("fallapart")[0]["side"], "enemy");
    ASSERT_EQ(rec.of("death").size(), 1u);
    EXPECT_EQ(rec.of("death")[0]["side"], "enemy");

    GameObject* spikes = w.engine->find("Spikes");
    ASSERT_TRUE(head && spikes);
    ASSERT_EQ(head->parent(), nullptr);
    auto* body = head->getComponent<Rigidbody2D>();
    head->setPosition(spikes->position() + Vec2{0, 0.9f});
    body->setVelocity({0, -6});
    nlohmann::json touch;
    for (int i = 0; i < 60 && touch.is_null(); ++i) {
        w.frames(1);
        for (auto& h : rec.of("hit"))
            if (h["part"] == "HeadPlayer") touch = h;
    }
    ASSERT_FALSE(touch.is_null()) << "the let-go head never touched the spikes";
    EXPECT_EQ(touch["side"], "enemy");
    EXPECT_EQ(touch["rule"], 0);

    auto* player = w.engine->find("Player")->getComponent<HealthScript>();
    player->changeHealth(player->health);
    ASSERT_EQ(rec.of("death").size(), 2u);
    EXPECT_EQ(rec.of("death")[1]["side"], "player");
}

}  // namespace
