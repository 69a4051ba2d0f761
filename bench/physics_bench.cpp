// The physics system against raw Box2D, in one run, on the same bodies: twelve
// ragdolls of fourteen bodies (weld and hinge joints, a trigger area on every
// torso) fighting in a closed arena, steered by a force on each torso.
//
// System: engine objects and components, stepped by PhysicsSystem::physicsStep,
// every touch delivered to a counting component on both objects.
// Raw: the same bodies built straight in a b2World in the same order; after each
// step a listener's begins and a walk of the contact list with world manifolds
// are handed to a counter, and every body's pose is read back (what a game does
// to draw). Both runs are checked to end in the same state.
//
// Prints the median time of each and, last, "physics system/raw: R".
// physics_bench --pairs: system and raw back to back instead (see pairedRuns).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "BenchMain.h"
#include "Engine.h"
#include "Physics.h"
#include "PhysicsWorld.h"
#include "Time.h"

using namespace brunthe;

namespace {

constexpr int kRagdolls = 12;
constexpr int kSteps = 300;
constexpr float kDt = 0.02f;

// ---------------------------------------------------------------- the ragdoll

enum class Joint { None, Weld, Hinge };

struct PartSpec {
    const char* name;
    int parent;  // joined to this part (-1: the torso itself)
    Vec2 pos;    // centre, relative to the torso
    Vec2 size;   // box; x = radius for a circle
    bool circle;
    float mass;
    Joint joint;
    Vec2 anchor;  // hinge anchor, local to the part
    float lower, upper;
    float frequency;
};

const PartSpec kParts[] = {
    {"Torso", -1, {0, 0}, {0.6f, 1.2f}, false, 2.0f, Joint::None, {}, 0, 0, 0},
    {"Head", 0, {0, 0.95f}, {0.3f, 0}, true, 0.5f, Joint::Weld, {}, 0, 0, 9},
    {"UpperArmL", 0, {-0.45f, 0.25f}, {0.2f, 0.6f}, false, 0.4f, Joint::Hinge, {0, 0.3f}, 0, 0, 0},
    {"LowerArmL", 2, {-0.45f, -0.35f}, {0.18f, 0.6f}, false, 0.3f, Joint::Hinge, {0, 0.3f}, -90, 0, 0},
    {"HandL", 3, {-0.45f, -0.75f}, {0.2f, 0.2f}, false, 0.2f, Joint::Weld, {}, 0, 0, 4},
    {"UpperArmR", 0, {0.45f, 0.25f}, {0.2f, 0.6f}, false, 0.4f, Joint::Hinge, {0, 0.3f}, 0, 0, 0},
    {"LowerArmR", 5, {0.45f, -0.35f}, {0.18f, 0.6f}, false, 0.3f, Joint::Hinge, {0, 0.3f}, 0, 90, 0},
    {"HandR", 6, {0.45f, -0.75f}, {0.2f, 0.2f}, false, 0.2f, Joint::Weld, {}, 0, 0, 4},
    {"UpperLegL", 0, {-0.18f, -0.95f}, {0.25f, 0.7f}, false, 0.5f, Joint::Hinge, {0, 0.35f}, -60, 60, 0},
    {"LowerLegL", 8, {-0.18f, -1.65f}, {0.22f, 0.7f}, false, 0.4f, Joint::Hinge, {0, 0.35f}, -10, 43, 0},
    {"FootL", 9, {-0.18f, -2.06f}, {0.3f, 0.12f}, false, 0.2f, Joint::Weld, {}, 0, 0, 8},
    {"UpperLegR", 0, {0.18f, -0.95f}, {0.25f, 0.7f}, false, 0.5f, Joint::Hinge, {0, 0.35f}, -60, 60, 0},
    {"LowerLegR", 11, {0.18f, -1.65f}, {0.22f, 0.7f}, false, 0.4f, Joint::Hinge, {0, 0.35f}, -43, 10, 0},
    {"FootR", 12, {0.18f, -2.06f}, {0.3f, 0.12f}, false, 0.2f, Joint::Weld, {}, 0, 0, 8},
};
constexpr int kPartCount = static_cast<int>(std::size(kParts));
static_assert(kPartCount == 14);
constexpr float kTriggerRadius = 1.2f;
constexpr float kInertia = 0.31f;  // every limb's rotational inertia, as the fighters set it

Vec2 torsoStart(int r) { return {-7.0f + 4.6f * (r % 4), 3.0f + 4.2f * (r / 4)}; }

// The steering of one torso at one step, the same in both runs.
b2Vec2 steer(int r, int step, b2Vec2 pos) {
    float target = ((step / 75 + r) % 2) ? -6.0f : 6.0f;
    float fx = std::clamp((target - pos.x) * 12.0f, -90.0f, 90.0f);
    float fy = (step + r * 7) % 50 < 5 ? 260.0f : 0.0f;  // a hop now and then
    return {fx, fy};
}

// The arena: ground, two walls and a roof, as static colliders.
struct WallSpec {
    Vec2 pos, size;
};
const WallSpec kWalls[] = {{{0, -0.5f}, {22, 1}}, {{-10.5f, 8}, {1, 18}}, {{10.5f, 8}, {1, 18}}, {{0, 16.5f}, {22, 1}}};

// ---------------------------------------------------------------- system

class HitCounter : public Component {
    BRUNTHE_COMPONENT(HitCounter)
public:
    static inline std::uint64_t touches = 0;
    void onCollisionEnter(const Collision2D& c) override { touches += 1 + c.contacts.size(); }
    void onCollisionStay(const Collision2D& c) override { touches += c.contacts.size(); }
    void onTriggerEnter(Collider2D*) override { ++touches; }
    void onTriggerStay(Collider2D*) override { ++touches; }
};

struct SystemRun {
    Engine engine;
    PhysicsSystem physics;
    std::vector<Rigidbody2D*> torsos;
    double inStep = 0;

    SystemRun() {
        engine.addSystem(&physics);
        for (auto& w : kWalls) {
            GameObject* o = engine.createObject("Wall");
            o->tag = "platform";
            o->setPosition(w.pos);
            o->addComponent<BoxCollider2D>()->setSize(w.size);
        }
        for (int r = 0; r < kRagdolls; ++r) {
            Vec2 origin = torsoStart(r);
            int layer = r % 2 ? 3 : 1;
            std::vector<GameObject*> objs;
            for (int i = 0; i < kPartCount; ++i) {
                const PartSpec& p = kParts[i];
                GameObject* o = engine.createObject(p.name, i == 0 ? nullptr : objs[0]);
                o->setLayer(layer);
                o->setPosition(origin + p.pos);
                auto* rb = o->addComponent<Rigidbody2D>();
                rb->setMass(p.mass);
                if (i > 0) rb->setInertia(kInertia);
                if (p.circle)
                    o->addComponent<CircleCollider2D>()->setRadius(p.size.x);
                else
                    o->addComponent<BoxCollider2D>()->setSize(p.size);
                o->addComponent<HitCounter>();
                if (i == 0) {
                    torsos.push_back(rb);
                    GameObject* t = engine.createObject("SlowTrigger", o);
                    t->setLayer(layer);
                    auto* c = t->addComponent<CircleCollider2D>();
                    c->setRadius(kTriggerRadius);
                    c->setIsTrigger(true);
                }
                objs.push_back(o);
            }
            for (int i = 1; i < kPartCount; ++i) {
                const PartSpec& p = kParts[i];
                auto* other = objs[p.parent]->getComponent<Rigidbody2D>();
                if (p.joint == Joint::Weld) {
                    auto* j = objs[i]->addComponent<FixedJoint2D>();
                    j->setConnectedBody(other);
                    j->setFrequency(p.frequency);
                    j->setDampingRatio(1.0f);
                    if (i == 4 || i == 7) j->setBreakForce(1e9f);  // hands check a break force every step
                } else {
                    auto* j = objs[i]->addComponent<HingeJoint2D>();
                    j->setConnectedBody(other);
                    j->setAnchor(p.anchor);
                    j->setAutoConfigureConnectedAnchor(true);
                    if (p.lower != 0 || p.upper != 0) {
                        j->setLimits(p.lower, p.upper);
                        j->setUseLimits(true);
                    }
                }
            }
        }
    }
    ~SystemRun() { engine.removeSystem(&physics); }

    void run(int steps) {
        for (int s = 0; s < steps; ++s) {
            for (int r = 0; r < kRagdolls; ++r) {
                b2Vec2 f = steer(r, s, {torsos[r]->position().x, torsos[r]->position().y});
                torsos[r]->addForce({f.x, f.y});
            }
            physics.physicsStep(kDt);
            inStep += physics.world().world.GetProfile().step;
        }
    }
    std::vector<float> state() const {
        std::vector<float> out;
        for (auto* rb : physics.bodies()) out.insert(out.end(), {rb->position().x, rb->position().y, rb->rotation()});
        return out;
    }
};

// ---------------------------------------------------------------- raw Box2D

// The same mass rule as the system: shapes give the centre and distribution, the
// body's mass scales them, an inertia override replaces the rotational part.
void setMass(b2Body* b, float mass, float inertia) {
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    float c2 = b2Dot(md.center, md.center);
    float i = md.I - md.mass * c2;
    if (md.mass > 0) i *= mass / md.mass;
    if (inertia >= 0) i = inertia;
    md.mass = mass;
    md.I = i > 1e-7f * (1.0f + mass * c2) ? i + mass * c2 : 0.0f;
    b->SetMassData(&md);
}

struct RawRun : b2ContactListener {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<b2Body*> bodies;  // in the system's order
    std::vector<b2Body*> torsos;
    std::vector<b2Contact*> begun;
    std::vector<b2Transform> poses;
    std::uint64_t touches = 0;
    double inStep = 0;

    void BeginContact(b2Contact* c) override { begun.push_back(c); }
    void EndContact(b2Contact*) override { ++touches; }

    RawRun() {
        world.SetContactListener(this);
        // As the system runs it with no body asking for continuous collision.
        world.SetContinuousPhysics(false);
        b2BodyDef gd;
        world.CreateBody(&gd);  // the system's holder of world-anchored joints
        // Bodies first, in the order the system builds them; then shapes; then masses; then joints.
        std::vector<Vec2> centers;
        for (int r = 0; r < kRagdolls; ++r)
            for (int i = 0; i < kPartCount; ++i) {
                b2BodyDef d;
                d.type = b2_dynamicBody;
                d.angularDamping = 0.05f;
                // As the engine composes a child's world position from its local one.
                Vec2 t = torsoStart(r);
                Vec2 p = t + kParts[i].pos;
                if (i > 0) p = t + (p - t);
                d.position = {p.x, p.y};
                bodies.push_back(world.CreateBody(&d));
                if (i == 0) torsos.push_back(bodies.back());
            }
        auto fixture = [](b2Body* b, const b2Shape& s, bool sensor) {
            b2FixtureDef fd;
            fd.shape = &s;
            fd.density = sensor ? 0.0f : 1.0f;
            fd.friction = 0.4f;
            fd.isSensor = sensor;
            b->CreateFixture(&fd);
        };
        for (auto& w : kWalls) {
            b2BodyDef d;
            d.position = {w.pos.x, w.pos.y};
            b2PolygonShape box;
            box.SetAsBox(w.size.x / 2, w.size.y / 2, b2Vec2(0, 0), 0);
            fixture(world.CreateBody(&d), box, false);
        }
        for (int r = 0; r < kRagdolls; ++r)
            for (int i = 0; i < kPartCount; ++i) {
                const PartSpec& p = kParts[i];
                b2Body* b = bodies[r * kPartCount + i];
                if (p.circle) {
                    b2CircleShape c;
                    c.m_radius = p.size.x;
                    fixture(b, c, false);
                } else {
                    b2PolygonShape box;
                    box.SetAsBox(p.size.x / 2, p.size.y / 2, b2Vec2(0, 0), 0);
                    fixture(b, box, false);
                }
                if (i == 0) {
                    b2CircleShape c;
                    c.m_radius = kTriggerRadius;
                    fixture(b, c, true);
                }
            }
        for (int r = 0; r < kRagdolls; ++r)
            for (int i = 0; i < kPartCount; ++i) setMass(bodies[r * kPartCount + i], kParts[i].mass, i ? kInertia : -1);
        for (int r = 0; r < kRagdolls; ++r)
            for (int i = 1; i < kPartCount; ++i) {
                const PartSpec& p = kParts[i];
                b2Body* self = bodies[r * kPartCount + i];
                b2Body* other = bodies[r * kPartCount + p.parent];
                if (p.joint == Joint::Weld) {
                    b2WeldJointDef d;
                    d.Initialize(self, other, self->GetPosition());
                    b2AngularStiffness(d.stiffness, d.damping, p.frequency, 1.0f, d.bodyA, d.bodyB);
                    world.CreateJoint(&d);
                } else {
                    b2RevoluteJointDef d;
                    d.bodyA = other;
                    d.bodyB = self;
                    b2Vec2 wa = self->GetPosition() + b2Vec2(p.anchor.x, p.anchor.y);
                    d.localAnchorB = self->GetLocalPoint(wa);
                    d.localAnchorA = other->GetLocalPoint(wa);
                    d.referenceAngle = self->GetAngle() - other->GetAngle();
                    d.enableLimit = p.lower != 0 || p.upper != 0;
                    d.lowerAngle = p.lower * kDeg2Rad;
                    d.upperAngle = p.upper * kDeg2Rad;
                    world.CreateJoint(&d);
                }
            }
        poses.resize(bodies.size());
    }

    void run(int steps) {
        for (int s = 0; s < steps; ++s) {
            for (int r = 0; r < kRagdolls; ++r) torsos[r]->ApplyForceToCenter(steer(r, s, torsos[r]->GetPosition()), true);
            world.Step(kDt, 8, 3);
            inStep += world.GetProfile().step;
            for (size_t i = 0; i < bodies.size(); ++i) poses[i] = bodies[i]->GetTransform();
            std::sort(begun.begin(), begun.end());
            for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
                if (!c->IsTouching()) continue;
                bool isNew = !begun.empty() && std::binary_search(begun.begin(), begun.end(), c);
                if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) {
                    touches += 2;
                    continue;
                }
                b2WorldManifold wm;
                c->GetWorldManifold(&wm);
                touches += 2 * (c->GetManifold()->pointCount + (isNew ? 1 : 0));
            }
            begun.clear();
        }
    }
    std::vector<float> state() const {
        std::vector<float> out;
        for (auto* b : bodies) out.insert(out.end(), {b->GetPosition().x, b->GetPosition().y, b->GetAngle() * kRad2Deg});
        return out;
    }
};

// ---------------------------------------------------------------- benchmarks

void BM_System(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Time::reset();
        auto* run = new SystemRun();
        state.ResumeTiming();
        run->run(kSteps);
        state.PauseTiming();
        benchmark::DoNotOptimize(HitCounter::touches);
        delete run;
        state.ResumeTiming();
    }
}

void BM_Raw(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* run = new RawRun();
        state.ResumeTiming();
        run->run(kSteps);
        state.PauseTiming();
        benchmark::DoNotOptimize(run->touches);
        delete run;
        state.ResumeTiming();
    }
}


// Keeps the medians for the closing line.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the output is read by scripts
    double system = 0, raw = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
            double t = r.GetAdjustedCPUTime();
            if (r.benchmark_name().rfind("BM_System", 0) == 0) system = t;
            if (r.benchmark_name().rfind("BM_Raw", 0) == 0) raw = t;
        }
    }
};

// A check for a busy machine: system and raw back to back, 31 times, alternating
// which goes first; prints the median of the pairs' ratios and the share of
// each run spent inside Box2D's step.
int pairedRuns() {
    auto cpuMs = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    std::vector<double> ratios, systemMs, rawMs, systemStep, rawStep;
    for (int k = 0; k < 31; ++k) {
        Time::reset();
        auto* system = new SystemRun();
        auto* raw = new RawRun();
        for (int order = 0; order < 2; ++order) {
            bool systemNow = (order == 0) == (k % 2 == 0);
            double t0 = cpuMs();
            if (systemNow)
                system->run(kSteps);
            else
                raw->run(kSteps);
            (systemNow ? systemMs : rawMs).push_back(cpuMs() - t0);
        }
        systemStep.push_back(system->inStep);
        rawStep.push_back(raw->inStep);
        ratios.push_back(systemMs.back() / rawMs.back());
        delete system;
        delete raw;
    }
    std::printf("physics paired runs: system %.2f ms, raw %.2f ms, inside Box2D's step %.2f / %.2f ms (wall)\n",
                bench::median(systemMs), bench::median(rawMs), bench::median(systemStep),
                bench::median(rawStep));
    std::printf("physics system/raw (median of pairs): %.3f\n", bench::median(ratios));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Many short repetitions, interleaved so drift in the machine's speed hits
    // both alike: the median shrugs off other load on the machine.
    bench::BenchStart start("physics_bench", {"--benchmark_repetitions=61",
                                              "--benchmark_enable_random_interleaving=true",
                                              "--benchmark_report_aggregates_only=true"});
    start.mode("--pairs", {}, [](char**) { return pairedRuns(); });
    if (int done = start.start(argc, argv); done >= 0) return done;
    // One run per repetition, unless a minimum time on the command line asks the library to choose.
    const bool minTime = start.given("--benchmark_min_time");
    using Fn = void (*)(benchmark::State&);
    for (auto [name, fn] : {std::pair<const char*, Fn>{"BM_System", BM_System}, std::pair<const char*, Fn>{"BM_Raw", BM_Raw}}) {
        auto* b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
        if (!minTime) b->Iterations(1);
    }

    // Same bodies, same inputs: both runs must end in the same state.
    bool same = false;
    {
        Time::reset();
        std::vector<float> a, b;
        {
            SystemRun system;
            system.run(kSteps);
            a = system.state();
        }
        {
            RawRun raw;
            raw.run(kSteps);
            b = raw.state();
        }
        same = a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }

    MedianReporter reporter;
    bench::runBenchmarks(&reporter);
    std::printf("physics: %d ragdolls x %d bodies, %d steps per run\n", kRagdolls, kPartCount, kSteps);
    std::printf("physics system and raw end in the same state: %s\n", same ? "yes" : "no");
    std::printf("physics system median: %.3f ms CPU per run\n", reporter.system);
    std::printf("physics raw median: %.3f ms CPU per run\n", reporter.raw);
    bench::printRatio("physics system/raw", reporter.system, reporter.raw, 3);
    return 0;
}
