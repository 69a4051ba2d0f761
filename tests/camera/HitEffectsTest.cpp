// Pooled hit effects and floating texts: nothing is made during a fight, a
// busy pool drops requests, smoke keeps its distance, texts stack and live on
// game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeltWorld.h"
#include "GfxSystem.h"
#include "HitEffects.h"
#include "Log.h"
#include "Particles.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

TEST(EffectPool, FilledOnceWithNamedSwitchedOffCopies) {
    FeltWorld world;
    CreateObjectPooling* pool = world.pool("Smokes", "effects/smoke", 3);
    ASSERT_EQ(pool->objectsPool.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        GameObject* m = pool->objectsPool[i].get();
        EXPECT_EQ(m->name, "Smoke" + std::to_string(i));
        EXPECT_FALSE(m->activeSelf());
        EXPECT_EQ(m->parent(), pool->gameObject());
    }
    // Played: placed, out of the pool object, on until its particles are done.
    ASSERT_TRUE(pool->_ChooseEffect({4, -1}));
    GameObject* first = pool->objectsPool[0].get();
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->position(), Vec2(4, -1));
    world.seconds(1.5);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->getComponent<ParticleSystem>()->particleCount(), 0u);
    ASSERT_TRUE(pool->_ChooseEffect({0, 0}));
    EXPECT_TRUE(first->activeSelf()) << "the first idle member again";
}

TEST(EffectPool, AFullPoolDropsRequestsSilently) {
    FeltWorld world;
    EventRecorder rec;
    int errors = 0;
    Log::setSink([&](LogLevel level, const std::string&) { errors += level == LogLevel::Error; });
    GameObject* o = world.engine().createObject("HitCircle");
    CreateObjectPooling* pool = world.pool("Circles", "effects/impact_circle", 2);
    auto* circles = o->addComponent<HitCircleManager>();
    circles->ob = pool;
    for (int i = 0; i < 4; ++i) circles->playHit({float(i), 0});
    world.frames(1);
    EXPECT_EQ(FeltWorld::activeMembers(pool->objectsPool), 2);
    EXPECT_EQ(rec.of("effect").size(), 2u);
    EXPECT_EQ(errors, 0);
    Log::setSink({});
}

// Smoke only more than 1 unit from the last one, each with the hit sound.
TEST(EffectPool, SmokeKeepsItsDistanceFromTheLastPuff) {
    struct Case {
        float apart;
        size_t puffs, sounds;
    };
    for (Case c : {Case{0.8f, 1, 1}, Case{1.0f, 1, 1}, Case{1.2f, 2, 2}}) {
        FeltWorld world;
        EventRecorder rec;
        world.soundPlayer();
        CreateObjectPooling* pool = world.pool("Smokes", "effects/smoke", 4);
        auto* smoke = world.engine().createObject("HitSmoke")->addComponent<HitSmokeManager>();
        smoke->ob = pool;
        // Through the fighters' door, as a blow's contact plays it.
        auto* relay = world.engine().createObject("Effects")->addComponent<HitEffectsRelay>();
        (void)relay;
        port<HitEffectsPort>()->hitSmoke({5, 2});
        world.seconds(0.3);  // the first hit sound is over
        port<HitEffectsPort>()->hitSmoke({5 + c.apart, 2});
        world.frames(1);
        EXPECT_EQ(rec.of("effect").size(), c.puffs) << c.apart;
        EXPECT_EQ(rec.of("sound").size(), c.sounds) << c.apart;
    }
}

class FloatingTexts : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* o = new GameObject("SkillText");
        texts = o->addComponent<SkillTextManager>();
        texts->pref = "effects/popup_text";
        texts->maxNum = 4;
        world.engine().adopt(o);
        world.frames(1);
        ASSERT_EQ(texts->Gos.size(), 4u);
    }
    GameObject* slot(int i) { return texts->Gos[i].get(); }
    // Real seconds until slot 0 is switched off again.
    double lifeOfFirst() {
        double shown = world.now();
        while (slot(0)->activeSelf() && world.now() < shown + 10) world.frames(1);
        return world.now() - shown;
    }
    FeltWorld world;
    SkillTextManager* texts = nullptr;
};

TEST_F(FloatingTexts, ShownTogetherTheyStackDownByHalfAUnit) {
    for (const char* t : {"头部 KICK", "BODY PUNCH", "ARM KICK"}) texts->playEffect({3, 2}, t);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(slot(i)->activeSelf());
        EXPECT_EQ(slot(i)->position(), Vec2(3, 2 - 0.5f * i));
    }
    EXPECT_FALSE(slot(3)->activeSelf());
    EXPECT_EQ(slot(0)->getComponentInChildren<Text>()->text, "头部 KICK");
    EXPECT_EQ(slot(2)->getComponentInChildren<Text>()->text, "ARM KICK");
    // A busy pool drops the fifth; each text lives one second.
    texts->playEffect({0, 0}, "a");
    texts->playEffect({0, 0}, "b");
    EXPECT_EQ(FeltWorld::activeMembers(texts->Gos), 4);
    world.seconds(1.1);
    EXPECT_EQ(FeltWorld::activeMembers(texts->Gos), 0);
}

TEST_F(FloatingTexts, DrawnLargerTheyKeepTheirPlacesAndStayApart) {
    world.camera();  // a view 10 units high
    for (const char* t : {"头部 KICK", "BODY PUNCH", "ARM KICK"}) texts->playEffect({3, 2}, t);
    float lastY = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slot(i)->position(), Vec2(3, 2 - 0.5f * i)) << "the pool's places are kept";
        GameObject* drawn = slot(i)->getComponentInChildren<Text>()->gameObject();
        const float height = 40 * 0.0125f * drawn->localScale().y;
        EXPECT_GE(drawn->localScale().y, 1.3f);
        if (i > 0) {
            EXPECT_GE(lastY - drawn->position().y, height) << "slot " << i;
        }
        lastY = drawn->position().y;
    }
    // Used again from the first slot, the text is not grown twice.
    world.seconds(1.1);
    texts->playEffect({0, 0}, "HEAD PUNCH");
    EXPECT_FLOAT_EQ(slot(0)->getComponentInChildren<Text>()->gameObject()->localScale().y, 1.3f);
}

// A blow near the ceiling: its text comes down just below the match's top bar
// (the top 96/720 of the drawn view), wherever the drawing is shifted; one
// lower down keeps its place.
TEST_F(FloatingTexts, ATextNearTheCeilingStaysBelowTheTopBar) {
    Camera* cam = world.camera()->getComponent<Camera>();  // a view 10 units high about (0, 0)
    struct Case {
        float shiftY, blowY;
        bool moved;
    } cases[] = {{0, 3.8f, true}, {0, 0, false}, {-2, 1.8f, true}, {-2, 0, false}};
    for (const Case& c : cases) {
        cam->drawShift = {0, c.shiftY};
        world.seconds(1.1);  // every slot free again
        texts->playEffect({1, c.blowY}, "HEAD KICK");
        world.frames(2);
        GameObject* drawn = slot(0)->getComponentInChildren<Text>()->gameObject();
        const float top = drawn->position().y + 50 * 0.0125f * drawn->lossyScale().y / 2;
        const float bar = 5 + c.shiftY - 10 * 96.0f / 720;
        EXPECT_LE(top, bar + 1e-4f) << c.shiftY << " " << c.blowY;
        if (c.moved) {
            EXPECT_NEAR(top, bar, 1e-4f) << "just below the bar";
        } else {
            EXPECT_FLOAT_EQ(drawn->position().y, c.blowY + 1.1f) << "its own place";
        }
        EXPECT_FLOAT_EQ(drawn->position().x, 1) << "down only";
    }
    // Two texts of one blow near the ceiling stay a text's height apart.
    cam->drawShift = {0, 0};
    world.seconds(1.1);
    texts->playEffect({1, 3.8f}, "HEAD KICK");
    texts->playEffect({1, 3.8f}, "HEAD KICK");
    world.frames(2);
    GameObject* first = slot(0)->getComponentInChildren<Text>()->gameObject();
    GameObject* second = slot(1)->getComponentInChildren<Text>()->gameObject();
    EXPECT_GE(first->position().y - second->position().y, 40 * 0.0125f * second->lossyScale().y);
}

// A blow against a side wall: its whole text stays on screen, pushed in from
// whichever edge it would cross; one well inside keeps its place.
TEST_F(FloatingTexts, ATextByASideEdgeStaysOnScreen) {
    GfxSystem gfx(GfxOptions{.headless = true, .width = 1280, .height = 720});  // texts measured as drawn
    world.engine().addSystem(&gfx);
    Camera* cam = world.camera()->getComponent<Camera>();  // a view 10 units high about (0, 0)
    const float halfWidth = 5 * cam->aspect();
    for (float blowX : {halfWidth + 1, -halfWidth - 1, 0.f}) {
        world.seconds(1.1);  // every slot free again
        texts->playEffect({blowX, 0}, "HEAD KICK");
        world.frames(2);
        Text* t = slot(0)->getComponentInChildren<Text>();
        float w = 0, h = 0;
        ASSERT_TRUE(GfxSystem::drawnTextSize(*t, w, h));
        const float half = w * (10 / Input::screenSize().y) / 2;
        const float x = t->gameObject()->position().x;
        EXPECT_GE(x - half, -halfWidth - 1e-3f) << blowX;
        EXPECT_LE(x + half, halfWidth + 1e-3f) << blowX;
        if (blowX == 0) {
            EXPECT_FLOAT_EQ(x, 0) << "its own place";
        }
    }
    world.engine().removeSystem(&gfx);
}

TEST(ImpactRing, DrawnLargerTheFartherTheViewIsZoomedOut) {
    struct Case {
        float cameraSize, scale;
    } cases[] = {{5, 1.35f}, {11, 0.095f * 22 / 1.3f}, {40, 2.5f}};
    for (const Case& c : cases) {
        FeltWorld world;
        world.camera()->getComponent<Camera>()->orthographicSize = c.cameraSize;
        GameObject* o = world.engine().createObject("HitCircle");
        auto* circles = o->addComponent<HitCircleManager>();
        circles->ob = world.pool("Circles", "effects/impact_circle", 1);
        circles->playHit({0, 0});
        GameObject* ring = circles->ob->lastPlayed.get();
        ASSERT_NE(ring, nullptr);
        auto systems = ring->getComponentsInChildren<ParticleSystem>(true);
        ASSERT_EQ(systems.size(), 3u);
        for (auto* ps : systems) EXPECT_NEAR(ps->drawScale, c.scale, 1e-5f) << c.cameraSize;
        EXPECT_FLOAT_EQ(systems[0]->sizeMax, 1.3f) << "the particles keep their size";
    }
}

TEST_F(FloatingTexts, ATextShownDuringSlowMotionLastsLongerInRealTime) {
    texts->playEffect({0, 0}, "HEAD PUNCH");
    const double normal = lifeOfFirst();
    EXPECT_NEAR(normal, 1.0, 1.5 / 60);

    SlowMotionScript* s = world.runningSlowMotion();
    s->_SlowOnHit();
    world.frames(1);
    texts->playEffect({0, 0}, "HEAD PUNCH");
    const double slowed = lifeOfFirst();
    // About 0.2 s of the second ran at 1/20.
    EXPECT_GT(slowed, normal + 0.15);
    EXPECT_LT(slowed, normal + 0.25);
}

}  // namespace
