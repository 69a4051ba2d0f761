// Whole scenes: determinism, the scene's physics section, the summary, PhysicsLab.
#include <cmath>
#include <cstring>

#include "Content.h"
#include "Events.h"
#include "PhysicsTestKit.h"

namespace brunthe::test {
namespace {

// A pile of boxes and balls, a welded chain and a hinged arm, stepped 1000 times;
// returns every body's pose and velocity bits.
std::vector<float> runPile() {
    TestWorld w;
    PhysicsSystem physics;
    w.engine->addSystem(&physics);
    auto* g = w.engine->createObject("Ground");
    g->setPosition({0, -0.5f});
    g->addComponent<BoxCollider2D>()->setSize({30, 1});
    for (int i = 0; i < 24; ++i) {
        auto* o = w.engine->createObject("Piece" + std::to_string(i));
        // Eight columns and three rows, using integer division for the row: piece 10 is column 2,
        // row 1, so it starts at (-2.26, 2.1).
        o->setPosition({-3.0f + 0.37f * (i % 8), 1.0f + 1.1f * (i / 8)});
        o->setRotation(7.0f * i);
        o->addComponent<Rigidbody2D>();
        // Every third piece is a ball, which makes 8 balls and 16 boxes.
        if (i % 3 == 0)
            o->addComponent<CircleCollider2D>()->setRadius(0.4f);
        else
            o->addComponent<BoxCollider2D>()->setSize({0.6f, 0.5f});
    }
    Rigidbody2D* prev = nullptr;
    for (int i = 0; i < 6; ++i) {
        auto* o = w.engine->createObject("Link" + std::to_string(i));
        o->setPosition({4.0f + 0.5f * i, 5});
        auto* rb = o->addComponent<Rigidbody2D>();
        // The first link has no predecessor and is static, so the rest of the chain hangs from it.
        if (!prev) rb->setBodyType(BodyType::Static);
        o->addComponent<BoxCollider2D>()->setSize({0.5f, 0.1f});
        if (prev) {
            // Joint kinds alternate: links 1, 3 and 5 are hinged to the one before, links 2 and 4
            // are welded, so both solvers' results enter the comparison.
            if (i % 2) {
                auto* j = o->addComponent<HingeJoint2D>();
                j->setConnectedBody(prev);
                j->setLimits(-20, 20);
                j->setUseLimits(true);
            } else {
                auto* j = o->addComponent<FixedJoint2D>();
                j->setConnectedBody(prev);
                j->setFrequency(5);
            }
        }
        prev = rb;
    }
    for (int i = 0; i < 1000; ++i) {
        // Ten upward pushes, at iterations 0, 100 and so on to 900, keep adding input after the
        // pile has had time to settle. The target is whichever body is last in the list, so list
        // order matters to the result too.
        if (i % 100 == 0) physics.bodies().back()->addForce({0, 30});
        w.engine->frame(Time::fixedDeltaTime);
    }
    // Six floats per body in the order of bodies(): x, y, rotation, velocity x, velocity y,
    // angular velocity. Body 1's height is therefore at index 1 * 6 + 1 = 7.
    std::vector<float> out;
    for (auto* rb : physics.bodies()) {
        Vec2 p = rb->position(), v = rb->velocity();
        out.insert(out.end(), {p.x, p.y, rb->rotation(), v.x, v.y, rb->angularVelocity()});
    }
    // Done after the states are read and before `physics` goes out of scope, since it is destroyed
    // ahead of the engine that still refers to it.
    w.engine->removeSystem(&physics);
    return out;
}

// Each run builds and tears down its own world in the same process, so state left behind by the
// first run would also show up as a difference.
TEST(PhysicsDeterminism, SameInputsGiveBitIdenticalStatesAfter1000Steps) {
    std::vector<float> a = runPile();
    std::vector<float> b = runPile();
    ASSERT_EQ(a.size(), b.size());
    // 24 pieces and 6 links; the ground has a collider but no Rigidbody2D and adds no entry.
    ASSERT_EQ(a.size(), 30u * 6u);
    // Compares bits rather than values, so even 0.0 against -0.0 counts as a difference.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // The pile really moved (not a frozen world that is trivially the same).
    EXPECT_LT(a[1 * 6 + 1], 1.0f + 1.1f * 0);
}

TEST_F(PhysicsWorldTest, SceneSectionSetsGravityAndMatrixAndReportsBadLayers) {
    std::string error;
    using J = nlohmann::json;
    // The arrays are spelled out because nlohmann's brace lists would turn a list of string-first
    // pairs into an object.
    J good = {{"gravity", {0, -20}},
              {"ignore", J::array({J::array({"Player1", "Player1"}), J::array({"WeaponPlayer", "LIMIT"})})}};
    ASSERT_TRUE(PhysicsSystem::applySettings(good, error)) << error;
    EXPECT_EQ(Physics2D::gravity().y, -20.0f);
    int p1 = Content::layerByName("Player1");
    EXPECT_TRUE(Physics2D::getIgnoreLayerCollision(p1, p1));
    // Asked in the reverse of the order given in the section: an ignored pair holds both ways
    // round.
    EXPECT_TRUE(Physics2D::getIgnoreLayerCollision(Content::layerByName("LIMIT"), Content::layerByName("WeaponPlayer")));
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(p1, 0));

    struct Bad {
        nlohmann::json section;
        const char* mentions;
    };
    // Each `mentions` is only a part of the expected message, enough to point at the faulty key or
    // list index.
    const Bad bad[] = {
        {{{"ignore", J::array({J::array({"Player1", "NoSuchLayer"})})}}, "physics.ignore[0]: unknown layer 'NoSuchLayer'"},
        {{{"ignore", J::array({J::array({"Player1"})})}}, "physics.ignore[0]"},
        {{{"ignore", J::array({J::array({"", "Player1"})})}}, "physics.ignore[0]"},
        {{{"ignore", "Player1"}}, "physics.ignore"},
        {{{"gravity", "down"}}, "physics.gravity"},
        {nlohmann::json::array(), "physics"},
    };
    for (const auto& b : bad) {
        // Cleared so that a message left by the previous case cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(PhysicsSystem::applySettings(b.section, error));
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
    // A new scene starts from the defaults.
    physics.sceneLoading("Next", nlohmann::json::object());
    // Gravity was -20 and the Player1 pair was ignored until here, so both checks show that an
    // empty scene document undoes earlier settings.
    EXPECT_EQ(Physics2D::gravity().y, -9.81f);
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(p1, p1));
}

TEST_F(PhysicsWorldTest, GravityChangeAppliesFromTheNextStep) {
    auto* rb = box("Body", {0, 0}, {1, 1})->getComponent<Rigidbody2D>();
    Physics2D::setGravity({3, 0});
    step();
    EXPECT_NEAR(rb->velocity().x, 3 * 0.02f, 1e-6f);
    // Zero here shows that the new vector replaces the default downward gravity instead of adding
    // to it.
    EXPECT_EQ(rb->velocity().y, 0.0f);
}

TEST_F(PhysicsWorldTest, PhysicsLabRunsAndItsSummaryListsEveryBody) {
    ASSERT_TRUE(engine->loadSceneNow("PhysicsLab"));
    GameObject* area = engine->find("TriggerArea");
    ASSERT_NE(area, nullptr);
    // Attached after loading but before the first step() call, so the log covers the whole
    // simulated run.
    auto* areaLog = area->addComponent<ContactLog>();
    step(250);  // five seconds

    // The boxes fell through the trigger area onto the ground.
    EXPECT_GE(areaLog->count("trigger-enter"), 3);
    EXPECT_GE(areaLog->count("trigger-stay"), 3);
    for (const char* name : {"Box1", "Box2", "Box3"}) {
        auto* rb = engine->find(name)->getComponent<Rigidbody2D>();
        EXPECT_LT(rb->position().y, 3.0f) << name;
        EXPECT_GT(rb->position().y, 0.0f) << name;
    }
    // The chain holds together: every link still 0.8 from the one before.
    for (int i = 1; i <= 5; ++i) {
        // Link 1 is measured from the anchor and the others from the link before: i = 3 compares
        // Link2 with Link3.
        Vec2 a = engine->find(i == 1 ? "Chain/Anchor" : "Chain/Link" + std::to_string(i - 1))->position();
        Vec2 b = engine->find("Chain/Link" + std::to_string(i))->position();
        EXPECT_NEAR(Vec2::distance(a, b), 0.8f, 0.05f) << "link " << i;
    }
    // The door stays within its limits.
    auto* hinge = engine->find("Door")->getComponent<HingeJoint2D>();
    // The absolute value checks both ends of the swing at once.
    EXPECT_LE(std::fabs(hinge->jointAngle()), 33.0f);
    // LabA passes through LabB and lands on the ground; the default-layer stone stays on the shelf.
    EXPECT_NEAR(engine->find("Crate")->position().y, 0.4f, 0.05f);
    // The centre rests 0.4 above its support: 3.15 + 0.4 = 3.55 here, against 0.4 for the crate on
    // the ground.
    EXPECT_NEAR(engine->find("Stone")->position().y, 3.15f + 0.4f, 0.05f);

    nlohmann::json bodies = Events::summary()["bodies"];
    ASSERT_TRUE(bodies.is_array());
    EXPECT_EQ(bodies.size(), physics.bodies().size());
    // A fixed total of 13 as well, because comparing the two lists alone would miss a body absent
    // from both. The 3 are the boxes and the 6 are the chain's anchor and five links.
    EXPECT_EQ(bodies.size(), 3u + 6u + 2u + 2u);
    // Without this flag the loop would pass even if no entry were named Door.
    bool sawDoor = false;
    for (auto& b : bodies) {
        ASSERT_TRUE(b.contains("name"));
        ASSERT_EQ(b["position"].size(), 2u);
        ASSERT_EQ(b["velocity"].size(), 2u);
        ASSERT_TRUE(b["rotation"].is_number());
        if (b["name"] == "Door") {
            sawDoor = true;
            EXPECT_NEAR(b["position"][0].get<float>(), engine->find("Door")->position().x, 1e-4f);
        }
    }
    EXPECT_TRUE(sawDoor);
}

}  // namespace
}  // namespace brunthe::test
