/*
 * Runs an engine frame by frame at 60 frames a second and checks what it does and in which order:
 * lifecycle hooks, removal, scene reloads, sequences, physics steps, content loading and cloning.
 * Hooks are recorded in one global trace, which a test clears before the part it compares;
 * sequences write to a vector lent by the test through a pointer. Game time follows the static
 * scale and step in Time, so tests change those between frames and count the steps that result. A
 * system added to an engine here is a local of the test and is removed again before the test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Content.h"
#include "Engine.h"
#include "Registry.h"
#include "TestWorld.h"
#include "Time.h"

using namespace brunthe;
using brunthe::test::TestWorld;

namespace {

// One list for all objects, so the order between different objects can be compared and not just
// the order within one. It is not emptied by itself: a test that reads it clears it first.
std::vector<std::string> gTrace;

// Writes every lifecycle call as "name.hook".
class Probe : public Component {
    BRUNTHE_COMPONENT(Probe)
public:
    std::string label;
    void fields(FieldVisitor& f) override { f("label", label); }
    // An empty label falls back to the object's name, so tests can tell probes apart by naming
    // their objects.
    std::string id() const { return label.empty() ? gameObject()->name : label; }
    void awake() override { gTrace.push_back(id() + ".awake"); }
    void onEnable() override { gTrace.push_back(id() + ".enable"); }
    void start() override { gTrace.push_back(id() + ".start"); }
    void update() override { gTrace.push_back(id() + ".update"); }
    void lateUpdate() override { gTrace.push_back(id() + ".late"); }
    void onDisable() override { gTrace.push_back(id() + ".disable"); }
    void onDestroy() override { gTrace.push_back(id() + ".destroy"); }
};

// Offers one sequence for each kind of wait. The vector behind out belongs to the test; it has to
// be set before a sequence gets past its first wait, and to live as long as sequences may run.
class Waiter : public Component {
    BRUNTHE_COMPONENT(Waiter)
public:
    std::vector<std::string>* out = nullptr;
    // The tag is taken by value on purpose: a coroutine keeps its parameters in its own frame,
    // while a reference to the caller's temporary text would be dead by the time the wait ends.
    Seq realWait(std::string tag, float s) {
        co_await WaitRealtime{s};
        out->push_back(tag);
    }
    Seq gameWait(std::string tag, float s) {
        co_await WaitGameTime{s};
        out->push_back(tag);
    }
    // Writes the frame number at both resumes, which shows whether the end-of-frame wait finished
    // in the frame that resumed it or in a later one.
    Seq frameThenEnd(std::string tag) {
        co_await NextFrame{};
        out->push_back(tag + ".next@" + std::to_string(Time::frameCount()));
        co_await EndOfFrame{};
        out->push_back(tag + ".end@" + std::to_string(Time::frameCount()));
    }
    // Never returns, so it ends only when something outside kills it. Waiting comes before
    // writing: one "tick" stands for one frame passed.
    Seq loop() {
        for (;;) {
            co_await NextFrame{};
            out->push_back("tick");
        }
    }
};

// One field of each kind that the loading and cloning tests compare. The two references differ:
// one is to an object, the other to a component on an object.
class Referrer : public Component {
    BRUNTHE_COMPONENT(Referrer)
public:
    Ref<GameObject> target;
    Ref<Probe> probe;
    float speed = 0;
    int count = 0;
    bool flag = false;
    Vec2 offset;
    std::vector<std::string> names;
    void fields(FieldVisitor& f) override {
        f("target", target);
        f("probe", probe);
        f("speed", speed);
        f("count", count);
        f("flag", flag);
        f("offset", offset);
        f("names", names);
    }
};

// Content finds components by these registered names. The other components in the tests are added
// from code, so they need no entry.
BRUNTHE_REGISTER_COMPONENT(Probe);
BRUNTHE_REGISTER_COMPONENT(Referrer);

// Gives the first match. SIZE_MAX means not found and is larger than any real index, so a missing
// entry compares as later than one that is there; check for presence as well when order is what
// counts.
size_t indexOf(const std::string& s) {
    for (size_t i = 0; i < gTrace.size(); ++i)
        if (gTrace[i] == s) return i;
    return SIZE_MAX;
}

// Building and handing over are two steps: the roots go to the engine in file order, and only if
// the whole build succeeded. On failure error holds the reason and nothing is adopted.
bool build(Engine& e, const nlohmann::json& objects, std::vector<GameObject*>& roots, std::string& error) {
    if (!Content::buildObjects(e, "test.json", objects, roots, error)) return false;
    for (auto* r : roots) e.adopt(r);
    return true;
}

}  // namespace

TEST(Lifecycle, LoadedObjectsAllAwakeBeforeAnyStartsThenUpdateInOrder) {
    TestWorld w;
    gTrace.clear();
    std::vector<GameObject*> roots;
    std::string error;
    auto objects = nlohmann::json::parse(R"([
      {"name": "A", "components": [{"type": "Probe"}],
       "children": [{"name": "A1", "components": [{"type": "Probe"}]}]},
      {"name": "B", "components": [{"type": "Probe"}]},
      {"name": "Off", "active": false, "components": [{"type": "Probe"}]}])");
    ASSERT_TRUE(build(*w.engine, objects, roots, error)) << error;
    w.frames(1);
    // Grouped by phase, and within a phase in file order with a parent before its children. Awake
    // and enable form one phase, run as a pair for each object; no start comes before the last
    // enable, and no update before the last start.
    std::vector<std::string> expect = {"A.awake", "A.enable", "A1.awake", "A1.enable", "B.awake", "B.enable",
                                       "A.start", "A1.start", "B.start", "A.update", "A1.update", "B.update",
                                       "A.late", "A1.late", "B.late"};
    EXPECT_EQ(gTrace, expect);
    // An inactive object gets nothing until it is activated.
    EXPECT_EQ(indexOf("Off.awake"), SIZE_MAX);
    gTrace.clear();
    w.engine->find("B")->setActive(false);  // find sees active objects only
    // The inactive object is reached through roots, since find would not return it.
    roots[2]->setActive(true);
    // Compared without a frame in between, so these hooks run inside setActive itself. Start is
    // not among them; it waits for the next frame.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"B.disable", "Off.awake", "Off.enable"}));
    gTrace.clear();
    w.frames(1);
    EXPECT_EQ(gTrace.front(), "Off.start");
}

TEST(Lifecycle, ObjectCreatedDuringPlayStartsBeforeItsFirstUpdate) {
    TestWorld w;
    gTrace.clear();
    w.frames(2);
    GameObject* o = w.engine->createObject("New");
    o->addComponent<Probe>();
    // Adding a component to an active object wakes and enables it within the call, before
    // addComponent returns.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"New.awake", "New.enable"}));
    w.frames(1);
    // The trace was not cleared, so the first two entries are the earlier ones. The frame adds
    // start, update and late, in that order.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"New.awake", "New.enable", "New.start", "New.update", "New.late"}));
}

TEST(Lifecycle, DisabledComponentSkipsUpdatesButKeepsSequences) {
    TestWorld w;
    std::vector<std::string> out;
    GameObject* o = w.engine->createObject("W");
    auto* c = o->addComponent<Waiter>();
    c->out = &out;
    c->startSequence(c->loop());
    w.frames(1);
    c->setEnabled(false);
    w.frames(2);
    // One tick from the enabled frame and two from the frames after setEnabled(false): 1 + 2 = 3.
    EXPECT_EQ(out.size(), 3u);
    // Deactivating the object kills its sequences for good.
    o->setActive(false);
    // Switched back on at once, with no frame between. The loop would go on ticking if it had
    // merely been paused; three more frames leave the count at 3.
    o->setActive(true);
    w.frames(3);
    EXPECT_EQ(out.size(), 3u);
}

TEST(Removal, DeferredToEndOfFrameAndDelayedInGameTime) {
    TestWorld w;
    gTrace.clear();
    GameObject* now = w.engine->createObject("Now");
    now->addComponent<Probe>();
    GameObject* later = w.engine->createObject("Later");
    later->addComponent<Probe>();
    // Handles, not raw pointers: they turn false once their object is gone, while the pointers
    // would be left dangling.
    Ref<GameObject> rNow(now), rLater(later);
    w.frames(1);
    w.engine->destroy(now);
    w.engine->destroy(later, 1.0f);
    EXPECT_TRUE(rNow);  // still there until the frame ends
    w.frames(1);
    EXPECT_FALSE(rNow);
    // Checked for presence first, because the comparison of order below would mean little for a
    // hook that never ran.
    EXPECT_NE(indexOf("Now.disable"), SIZE_MAX);
    EXPECT_LT(indexOf("Now.disable"), indexOf("Now.destroy"));
    // Delays run on game time: frozen at time scale 0.
    Time::timeScale = 0;
    // Twice the delay passes in real time, but at scale 0 none of it counts.
    w.seconds(2.0);
    EXPECT_TRUE(rLater);
    Time::timeScale = 1;
    // Game time since the call is now one frame plus 0.9 s, about 0.92 s, still short of the delay
    // of 1 s. The 0.2 s that follow bring it to about 1.12 s.
    w.seconds(0.9);
    EXPECT_TRUE(rLater);
    w.seconds(0.2);
    EXPECT_FALSE(rLater);
}

TEST(Handles, ReadAsNoneAfterTheirSceneIsUnloaded) {
    TestWorld w;
    ASSERT_TRUE(w.engine->loadSceneNow("Demo"));
    GameObject* any = w.engine->roots().front();
    Ref<GameObject> handle(any);
    GameObject* keeper = w.engine->createObject("Keeper");
    // Without this the keeper would go with the scene, like the objects the scene loaded.
    w.engine->dontDestroyOnLoad(keeper);
    Ref<GameObject> kept(keeper);
    w.frames(1);
    // The same scene is loaded again, so its name cannot show that anything happened; the handle
    // to an old root does.
    w.engine->loadScene("Demo");
    EXPECT_TRUE(handle);  // loads are deferred to the end of the frame
    w.frames(1);
    EXPECT_FALSE(handle);
    EXPECT_TRUE(kept);
    EXPECT_EQ(w.engine->sceneName(), "Demo");
}

// A component added in the same frame as a reload is freed with the old scene
// before its start: the queue of starts must forget it, and keep a survivor's.
TEST(Handles, AStartQueuedInTheFrameOfAReloadDiesWithTheSceneOrSurvivesWithItsObject) {
    TestWorld w;
    ASSERT_TRUE(w.engine->loadSceneNow("Demo"));
    w.frames(1);
    gTrace.clear();
    GameObject* doomed = w.engine->createObject("Doomed");
    // Awake has run, but the start is still queued for the next frame when the reload below frees
    // the object.
    doomed->addComponent<Probe>();
    GameObject* keeper = w.engine->createObject("Keeper");
    w.engine->dontDestroyOnLoad(keeper);
    keeper->addComponent<Probe>();
    // The immediate form, with no frame run since the two probes were added, so both starts are
    // still waiting.
    ASSERT_TRUE(w.engine->loadSceneNow("Demo"));
    w.frames(1);
    EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "Doomed.start"), 0);
    // Exactly one: the reload must neither lose the survivor's start nor queue it a second time.
    EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "Keeper.start"), 1);
}

TEST(Sequences, EachWaitKind) {
    TestWorld w;
    std::vector<std::string> out;
    auto* c = w.engine->createObject("W")->addComponent<Waiter>();
    c->out = &out;
    w.frames(1);  // frame 1
    c->startSequence(c->frameThenEnd("s"));
    w.frames(1);  // frame 2: next frame, then the end of that same frame
    // Started between frames 1 and 2, so the next frame is frame 2, and the end of the frame is
    // reached within it.
    EXPECT_EQ(out, (std::vector<std::string>{"s.next@2", "s.end@2"}));

    out.clear();
    c->startSequence(c->realWait("real", 0.5f));
    c->startSequence(c->gameWait("game", 0.5f));
    Time::timeScale = 0;
    w.seconds(0.5);  // real time passes, game time stands still
    EXPECT_EQ(out, (std::vector<std::string>{"real"}));
    // At half speed the 0.5 s of game time take 1 s of real time. After 0.99 s about 0.495 s have
    // passed and the wait holds; after 1.01 s it is about 0.505 s and it ends.
    Time::timeScale = 0.5f;
    w.seconds(0.99);
    EXPECT_EQ(out.size(), 1u);
    w.seconds(0.02);
    EXPECT_EQ(out, (std::vector<std::string>{"real", "game"}));
}

TEST(Sequences, RealTimeWaitEndsOnTheFirstFrameThatReachesIt) {
    TestWorld w;
    std::vector<std::string> out;
    auto* c = w.engine->createObject("W")->addComponent<Waiter>();
    c->out = &out;
    c->startSequence(c->realWait("done", 0.2f));
    w.frames(11);  // 11/60 s < 0.2 s
    EXPECT_TRUE(out.empty());
    // The wait must allow for rounding: 0.2f is stored as about 0.200000003, a hair above 12/60,
    // and an exact comparison could put the end off by one more frame.
    w.frames(1);  // 12/60 s = 0.2 s
    EXPECT_EQ(out.size(), 1u);
}

TEST(Sequences, SameFrameWaitsResumeInStartOrder) {
    TestWorld w;
    std::vector<std::string> out;
    auto* a = w.engine->createObject("A")->addComponent<Waiter>();
    auto* b = w.engine->createObject("B")->addComponent<Waiter>();
    // Both components write to the same vector, which makes the order between them visible.
    a->out = b->out = &out;
    // Started in this order, with waits that all end on the same frame.
    b->startSequence(b->realWait("first", 0.1f));
    // A game-time wait between two real-time ones, on the object that was created first. Sorting
    // by kind of wait or by object would give a different order; at normal speed all three end on
    // the same frame.
    a->startSequence(a->gameWait("second", 0.1f));
    b->startSequence(b->realWait("third", 0.1f));
    w.seconds(0.2);
    EXPECT_EQ(out, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(Sequences, DieWithTheirComponent) {
    TestWorld w;
    std::vector<std::string> out;
    GameObject* o = w.engine->createObject("W");
    auto* c = o->addComponent<Waiter>();
    c->out = &out;
    c->startSequence(c->realWait("never", 0.1f));
    w.engine->destroy(o);
    // The object goes at the end of the first frame, well before the 0.1 s (six frames) of the
    // wait are over.
    w.seconds(0.5);
    EXPECT_TRUE(out.empty());
    // The sequence has to be taken off the engine's list too, not just kept from resuming.
    EXPECT_EQ(w.engine->runningSequences(), 0u);
}

namespace {
// Stands in for a physics system: the engine calls physicsStep once per fixed step, so steps is
// the number run since a test last set it to 0.
class StepCounter : public EngineSystem {
public:
    int steps = 0;
    float lastDt = 0;
    void physicsStep(float dt) override {
        ++steps;
        lastDt = dt;
    }
};
}  // namespace

TEST(FixedStep, NoneAtTimeScaleZeroAndStepFollowsFixedDeltaTime) {
    TestWorld w;
    StepCounter counter;
    w.engine->addSystem(&counter);
    w.seconds(1.0);
    // One second of game time in steps of 0.02 s: 1 / 0.02 = 50.
    EXPECT_EQ(counter.steps, 50);
    EXPECT_FLOAT_EQ(counter.lastDt, 0.02f);

    counter.steps = 0;
    // Assigned directly, which changes the scale alone. setTimeScale below also changes the length
    // of the step.
    Time::timeScale = 0;
    w.seconds(1.0);
    EXPECT_EQ(counter.steps, 0);

    // Slow motion sets the step with the scale: the steps per real second stay.
    counter.steps = 0;
    // The step becomes 0.02 * 0.05 = 0.001 s, and a real second now holds 0.05 s of game time:
    // 0.05 / 0.001 is again 50 steps.
    Time::setTimeScale(0.05f);
    EXPECT_FLOAT_EQ(Time::timeScale, 0.05f);
    w.seconds(1.0);
    EXPECT_NEAR(counter.steps, 50, 1);
    EXPECT_FLOAT_EQ(counter.lastDt, 0.001f);
    w.engine->removeSystem(&counter);
}

TEST(FixedStep, AFrozenScaleKeepsAUsableStep) {
    // Zero, negative, not a number and minus infinity: all of them must come out as a scale of 0.
    const float frozen[] = {0.0f, -1.0f, std::nanf(""), -std::numeric_limits<float>::infinity()};
    for (float scale : frozen) {
        SCOPED_TRACE(scale);
        TestWorld w;
        StepCounter counter;
        w.engine->addSystem(&counter);
        // Gives the step a value other than its base, 0.02 * 0.5 = 0.01. The checks below can then
        // tell that freezing kept the last step instead of setting it to 0 or back to the base.
        Time::setTimeScale(0.5f);
        Time::setTimeScale(scale);
        EXPECT_EQ(Time::timeScale, 0.0f);
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.01f);
        w.seconds(1.0);
        EXPECT_EQ(counter.steps, 0);
        // Compared exactly: the clock was frozen before the first frame, so nothing may have been
        // added to it.
        EXPECT_EQ(Time::time(), 0.0);
        Time::setTimeScale(1.0f);
        // Worked out from the base step and not from the one in force, so leaving the freeze does
        // not carry over the half-length step.
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime, Time::baseFixedDeltaTime);
        w.seconds(1.0);
        EXPECT_NEAR(counter.steps, 50, 1);
        w.engine->removeSystem(&counter);
    }
}

TEST(FixedStep, WhatOneFrameCannotRunIsDroppedNotOwed) {
    TestWorld w;
    test::EventRecorder rec;
    StepCounter counter;
    w.engine->addSystem(&counter);
    // A step far shorter than the scale asks for: a frame of 1/60 s would need 83 steps.
    Time::fixedDeltaTime = 0.0002f;
    w.seconds(1.0);
    // Each of the 60 frames runs into the cap, so the total is exactly 60 times the cap.
    EXPECT_EQ(counter.steps, 60 * Engine::kMaxStepsPerFrame);
    auto dropped = rec.of("stepsDropped");
    ASSERT_EQ(dropped.size(), 60u);
    double droppedSeconds = 0;
    for (auto& e : dropped) {
        // Only whole steps are dropped, so a frame reports 19 or 20; the third of a step left over
        // is carried to the next frame.
        EXPECT_NEAR(e["steps"].get<long long>(), 19.5, 0.5);  // 83 1/3 steps due, 64 run
        droppedSeconds += e["seconds"].get<double>();
    }
    // Steps run and steps dropped together account for the game time.
    EXPECT_NEAR(counter.steps * 0.0002 + droppedSeconds, Time::time(), 0.0002);

    // The step restored: no catch-up burst, the next frame runs at most one step.
    Time::setTimeScale(1.0f);
    counter.steps = 0;
    w.frames(1);
    // A frame of 1/60 s is worth about 0.83 of a 0.02 s step. Added to less than one step owed,
    // that stays below two, so at most one can run.
    EXPECT_LE(counter.steps, 1);
    w.seconds(1.0);
    EXPECT_NEAR(counter.steps, 50, 1);
    // Still the 60 reports from before: at the normal step no frame reaches the cap.
    EXPECT_EQ(rec.of("stepsDropped").size(), 60u);
    w.engine->removeSystem(&counter);
}

// What is owed of a step stays a share of a step when the step changes: slow
// motion beginning (the step twenty times shorter) runs no burst of short
// steps, and its end no burst of long ones.
TEST(FixedStep, AChangedStepKeepsTheShareOwedAndRunsNoBurst) {
    TestWorld w;
    StepCounter counter;
    w.engine->addSystem(&counter);
    int most = 0;
    // Runs frames one at a time and keeps the largest number of steps any single frame ran. A
    // total over several frames would hide a burst.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            counter.steps = 0;
            w.frames(1);
            most = std::max(most, counter.steps);
        }
    };
    for (int k = 0; k < 10; ++k) {
        // A growing number of frames makes the share owed differ at the moment of the change; five
        // frames, for example, are worth 4.17 steps and leave 0.17.
        frames(5 + k);  // at normal speed, leaving some of a step owed
        Time::setTimeScale(0.05f);
        frames(12);
        Time::setTimeScale(1.0f);
    }
    // A frame is worth about 0.83 of a step at either speed. Had the debt been kept in seconds,
    // 0.8 of a long step, 0.016 s, would turn into 16 short steps in one frame.
    EXPECT_LE(most, 2);
    // Steps per real second stay what they were.
    counter.steps = 0;
    Time::setTimeScale(0.05f);
    w.seconds(1.0);
    EXPECT_NEAR(counter.steps, 50, 1);
    w.engine->removeSystem(&counter);
}

TEST(FixedStep, AStallIsClampedToTheMaximumFrameTime) {
    TestWorld w;
    StepCounter counter;
    w.engine->addSystem(&counter);
    w.frames(1, 5.0);  // a five-second hitch
    // The clamped frame time divided by the step. The cast cuts off the fraction, so 0.5 is added
    // to round a quotient that lands just below a whole number.
    EXPECT_EQ(counter.steps, static_cast<int>(Time::maximumDeltaTime / 0.02f + 0.5f));
    EXPECT_NEAR(Time::unscaledTime(), 5.0, 1e-9);  // the real clock is not clamped
    w.engine->removeSystem(&counter);
}

TEST(Content, FieldsAndReferencesLoad) {
    TestWorld w;
    std::vector<GameObject*> roots;
    std::string error;
    auto objects = nlohmann::json::parse(R"([
      {"name": "Root", "tag": "Player", "position": [1, 2], "rotation": 90,
       "components": [{"type": "Referrer", "target": "Root/Child", "probe": "Root/Child",
                       "speed": 2.5, "count": 3, "flag": true, "offset": [4, 5], "names": ["a", "b"]}],
       "children": [{"name": "Child", "position": [1, 0], "components": [{"type": "Probe"}]}]}])");
    ASSERT_TRUE(build(*w.engine, objects, roots, error)) << error;
    auto* r = roots[0]->getComponent<Referrer>();
    ASSERT_TRUE(r);
    // A path in content begins with the root's own name, while find starts below the object it is
    // called on.
    EXPECT_EQ(r->target.get(), roots[0]->find("Child"));
    // The file names an object; the loader looks up the component of the field's type on it.
    EXPECT_EQ(r->probe.get(), roots[0]->find("Child")->getComponent<Probe>());
    EXPECT_FLOAT_EQ(r->speed, 2.5f);
    EXPECT_EQ(r->count, 3);
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->offset, Vec2(4, 5));
    EXPECT_EQ(r->names, (std::vector<std::string>{"a", "b"}));
    // Child at local (1, 0) under a parent turned by 90 degrees at (1, 2).
    Vec2 p = roots[0]->find("Child")->position();
    // Turning (1, 0) by 90 degrees gives (0, 1), and adding the parent's (1, 2) gives (1, 3).
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 3, 1e-5);
    EXPECT_EQ(w.engine->findWithTag("Player"), roots[0]);
}

TEST(Content, ErrorsNameFileObjectAndField) {
    TestWorld w;
    // The expected texts show the form of an error: file, object path, component, field, reason. A
    // nested object is named by its full path, as in 'A/B'.
    struct Case {
        const char* objects;
        const char* expect;
    } cases[] = {
        {R"([{"name": "A", "components": [{"type": "Nope"}]}])", "test.json: object 'A': component 'Nope': unknown component"},
        {R"([{"name": "A", "components": [{"type": "Referrer", "sped": 1}]}])",
         "test.json: object 'A': component 'Referrer': field 'sped': unknown field"},
        {R"([{"name": "A", "children": [{"name": "B", "components": [{"type": "Referrer", "speed": "fast"}]}]}])",
         "test.json: object 'A/B': component 'Referrer': field 'speed': expected a number"},
        {R"([{"name": "A", "components": [{"type": "Referrer", "target": "A/Missing"}]}])",
         "test.json: object 'A': component 'Referrer': field 'target': no object at path 'A/Missing'"},
        {R"([{"name": "A", "components": [{"type": "Referrer", "probe": "A"}]}])",
         "test.json: object 'A': component 'Referrer': field 'probe': the object at 'A' has no component"},
        {R"([{"name": "A", "layer": "NoSuchLayer"}])", "test.json: object 'A': field 'layer': unknown layer"},
        {R"([{"name": "A", "children": [5]}])", "test.json: object 'A': expected an object"},
        {R"([{"name": "A", "template": "no/such"}])", "test.json: object 'A': field 'template': content/templates/no/such.json: cannot be read"},
    };
    for (auto& c : cases) {
        std::vector<GameObject*> roots;
        std::string error;
        size_t before = w.engine->objectCount();
        // Calls the builder directly, since a failed build has nothing to hand to the engine.
        EXPECT_FALSE(Content::buildObjects(*w.engine, "test.json", nlohmann::json::parse(c.objects), roots, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << "got: " << error << "\nwanted: " << c.expect;
        EXPECT_TRUE(roots.empty());
        // Compared with the count before the call, because all cases share one world.
        EXPECT_EQ(w.engine->objectCount(), before);  // nothing half-built is left behind
    }
}

TEST(Content, BadSceneFileIsReportedAndTheOldSceneStays) {
    TestWorld w;
    ASSERT_TRUE(w.engine->loadSceneNow("Demo"));
    EXPECT_FALSE(w.engine->loadSceneNow("NoSuchScene"));
    // The new scene must be read successfully before the old one is given up, so a failed load
    // leaves name and objects as they were.
    EXPECT_EQ(w.engine->sceneName(), "Demo");
    EXPECT_FALSE(w.engine->roots().empty());
}

TEST(Content, CloneCopiesFieldsAndRemapsInnerReferences) {
    TestWorld w;
    std::vector<GameObject*> roots;
    std::string error;
    auto objects = nlohmann::json::parse(R"([
      {"name": "Outside", "components": [{"type": "Probe"}]},
      {"name": "Root", "components": [{"type": "Referrer", "target": "Root/Child", "probe": "Outside", "speed": 7}],
       "children": [{"name": "Child"}]}])");
    ASSERT_TRUE(build(*w.engine, objects, roots, error)) << error;
    // Copies the root with its child. Its two references test both sides: one points inside the
    // copied tree, the other at an object outside it.
    GameObject* copy = w.engine->clone(roots[1]);
    ASSERT_TRUE(copy);
    auto* r = copy->getComponent<Referrer>();
    EXPECT_FLOAT_EQ(r->speed, 7);
    EXPECT_EQ(r->target.get(), copy->find("Child"));  // inside the copy
    // Still the original's component, because Outside was not part of what was cloned and has no
    // copy to point to.
    EXPECT_EQ(r->probe.get(), roots[0]->getComponent<Probe>());  // outside stays
}

TEST(Clocks, RandomRangesAndSeedsAndTheDateOverride) {
    Random::seed(42);
    std::vector<float> first;
    for (int i = 0; i < 200; ++i) {
        float f = Random::range(-1.5f, 2.5f);
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.5f);
        first.push_back(f);
        // Drawn between the floats so that both kinds of range take part in the repeated series.
        int n = Random::range(3, 6);  // half-open: 3, 4 or 5
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 6);
    }
    // An empty half-open range gives its lower bound.
    EXPECT_EQ(Random::range(5, 5), 5);
    Random::seed(42);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(Random::range(-1.5f, 2.5f), first[i]);
        // The result is not needed, but the draw is: it keeps the generator in step with the first
        // loop, where a whole number was drawn after each float.
        Random::range(3, 6);
    }
    LocalDate::setOverride({2026, 3, 14});
    EXPECT_EQ(LocalDate::today().day, 14);
    EXPECT_EQ(LocalDate::today().month, 3);
    // The override is static and would otherwise hold for the tests that run after this one.
    LocalDate::clearOverride();
}

namespace {
// Overrides a single hook with an empty body: a hook counts as present because it is overridden,
// whatever it does.
class StayListener : public Component {
    BRUNTHE_COMPONENT(StayListener)
public:
    void onCollisionStay(const Collision2D&) override {}
};
class DerivedProbe : public Probe {};  // inherits its parent's hooks
}  // namespace

TEST(Lifecycle, HooksAComponentHasAreKnownAndInherited) {
    TestWorld w;
    GameObject* o = w.engine->createObject("O");
    unsigned probe = o->addComponent<Probe>()->hooks();
    EXPECT_TRUE(probe & Component::kUpdate);
    EXPECT_TRUE(probe & Component::kLateUpdate);
    EXPECT_FALSE(probe & Component::kFixedUpdate);
    EXPECT_FALSE(probe & Component::kCollisionStay);
    // The derived class overrides nothing itself, so its bits must equal those of the parent.
    EXPECT_EQ(o->addComponent<DerivedProbe>()->hooks(), probe);
    // Compared as a whole and not bit by bit, so a bit set for a hook the class does not override
    // would fail here.
    EXPECT_EQ(o->addComponent<StayListener>()->hooks(), static_cast<unsigned>(Component::kCollisionStay));
}
