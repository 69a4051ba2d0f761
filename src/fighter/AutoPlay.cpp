#include "AutoPlay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "Engine.h"
#include "Events.h"
#include "HealthScript.h"
#include "Input.h"
#include "MovementScript.h"
#include "Physics.h"
#include "Registry.h"
#include "RunConfig.h"
#include "SwapColorOnHit.h"
#include "Tags.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(AutoPlay);

namespace {
constexpr const char* kSource = "autoplay";
// A toggle in the window outlives the Sandbox's restarts.
bool chosen = false;
bool chosenOn = false;

constexpr float kFrame = 1.0f / 60.0f;  // real seconds of a frame, for counting the frames looked ahead
constexpr float kReach = 1.1f;         // an enemy fist or foot this close to a guarded part is a threat
constexpr float kClash = 0.3f;         // weight of a fist or foot meeting the enemy's: a clash hurts nobody and pushes
constexpr float kHeadBonus = 0.3f;     // a blow on the head is worth a little more reach
constexpr float kCrowd = 5.0f;         // closing in, other enemies nearer than this are kept off
constexpr float kAlone = 30.0f;        // no other enemy this near: the driver goes round to the enemy's head
constexpr float kBreakCap = 5.0f;      // a break ends after this many times `breakTime` of real time, steered or not

Vec2 centreOf(GameObject* fighter, const char* child) {
    GameObject* c = fighter->find(child);
    return c ? c->position() : fighter->position();
}

bool blocked(const SwapColorOnHit* s) { return !s || !s->enabled() || s->blockdame; }

}  // namespace

// Where a part can touch: its joined end, its middle and, for a fist or foot, its tip.
int AutoPlay::pointsOf(SwapColorOnHit* s, Vec2 (&out)[kPoints]) {
    int n = 0;
    out[n++] = s->gameObject()->position();
    if (auto* rb = s->rg2d.get()) out[n++] = rb->worldCenterOfMass();
    if (GameObject* tip = s->trans_pointAT.get()) out[n++] = tip->position();
    return n;
}

// The spikes' boxes: the model below asks for them many times a frame, and
// nothing moves while the driver thinks.
void AutoPlay::measureSpikes() {
    spikeBoxes_.clear();
    for (auto& ref : spikes_) {
        GameObject* o = ref.get();
        if (!o) continue;
        auto* box = o->getComponent<BoxCollider2D>();
        Vec2 scale = o->lossyScale();
        Vec2 half = box ? Vec2{box->size().x * std::fabs(scale.x), box->size().y * std::fabs(scale.y)} * 0.5f : Vec2{};
        spikeBoxes_.push_back({o->position(), half});
    }
}

// Distance from p to a spike strip's rectangle.
float AutoPlay::distanceToBox(Vec2 p, const SpikeBox& box) {
    Vec2 d = p - box.centre;
    float dx = std::max(std::fabs(d.x) - box.half.x, 0.0f), dy = std::max(std::fabs(d.y) - box.half.y, 0.0f);
    return std::sqrt(dx * dx + dy * dy);
}

void AutoPlay::fields(FieldVisitor& f) {
    f("active", active);
    f("maxWeave", maxWeave);
    f("weaveMin", weaveMin);
    f("weaveMax", weaveMax);
    f("engageRange", engageRange);
    f("lookAhead", lookAhead);
    f("thinkEvery", thinkEvery);
    f("guard", guard);
    f("spikeMargin", spikeMargin);
    f("spikeZone", spikeZone);
    f("flank", flank);
    f("stallTime", stallTime);
    f("lockTime", lockTime);
    f("breakTime", breakTime);
    f("pressAfter", pressAfter);
    f("enemyTag", enemyTag);
}

void AutoPlay::start() {
    health_ = getComponent<HealthScript>();
    movement_ = getComponent<MovementScript>();
    own_ = partsOf(gameObject());
    startedAt_ = Time::unscaledTime();
    if (RunConfig::has("autoplay")) active = true;
    if (chosen) active = chosenOn;
}

void AutoPlay::forgetToggle() { chosen = chosenOn = false; }
int AutoPlay::toggle() { return chosen ? (chosenOn ? 1 : 0) : -1; }
void AutoPlay::setToggle(int state) {
    chosen = state >= 0;
    chosenOn = state == 1;
}

float AutoPlay::chance(float lo, float hi) {
    if (!ownChance) return Random::range(lo, hi);
    // splitmix64
    std::uint64_t z = (chanceState_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return lo + (hi - lo) * static_cast<float>((z >> 40) / double(1ull << 24));
}

void AutoPlay::setActive(bool on) {
    active = on;
    if (!on) publish({});
}

void AutoPlay::onDisable() { Input::clearSource(kSource); }

AutoPlay::Parts AutoPlay::partsOf(GameObject* fighter) {
    Parts p;
    for (auto* s : fighter->getComponentsInChildren<SwapColorOnHit>(true)) {
        if (!s->isHit && !s->nameTagAttack.empty())
            p.attack.emplace_back(s);
        else if (s->isHit && s->gameObject()->tag != tags::kLeg)  // legs are never hurt by blows
            p.target.emplace_back(s);
    }
    return p;
}

GameObject* AutoPlay::nearestLivingEnemy(Vec2 from) {
    // Enemies may be spawned later; a search of the scene every frame is not needed.
    if (Time::unscaledTime() >= nextLookup_) {
        auto found = Engine::current().findAllWithTags({enemyTag, tags::kSpikes});
        enemies_.clear();
        for (GameObject* e : found[0]) enemies_.emplace_back(e);
        enemyHealthVersion_ = ~std::uint64_t{0};
        spikes_.clear();
        for (GameObject* s : found[1])
            if (s->getComponent<BoxCollider2D>()) spikes_.emplace_back(s);
        nextLookup_ = Time::unscaledTime() + 0.25;
    }
    GameObject* best = nullptr;
    float bestDist = std::numeric_limits<float>::max();
    for (size_t i = 0; i < enemies_.size(); ++i) {
        GameObject* e = enemies_[i].get();
        if (!e || !e->activeInHierarchy()) continue;
        auto* h = healthOf(i);
        if (!h || h->deathed) continue;
        float d = Vec2::distance(from, centreOf(e, "CenterPoint"));
        if (d < bestDist) {
            bestDist = d;
            best = e;
            nearestHealth_ = h;
        }
    }
    if (!best) nearestHealth_ = nullptr;
    return best;
}

// The health script of a living enemy of the list (asked for every frame).
HealthScript* AutoPlay::healthOf(size_t enemy) {
    if (enemyHealthVersion_ != GameObject::componentsVersion() || enemyHealth_.size() != enemies_.size()) {
        enemyHealth_.clear();
        for (auto& ref : enemies_) enemyHealth_.push_back(ref ? ref->getComponent<HealthScript>() : nullptr);
        enemyHealthVersion_ = GameObject::componentsVersion();
    }
    return enemyHealth_[enemy];
}

void AutoPlay::setMode(const char* m) {
    if (std::string_view(mode_) == m) return;
    mode_ = m;
    if (Events::enabled()) Events::emit("autoplay", {{"fighter", gameObject()->path()}, {"state", mode_}});
}

void AutoPlay::publish(Vec2 v) {
    axes_ = v;
    Input::setAxis(kSource, "Horizontal", v.x);
    Input::setAxis(kSource, "Vertical", v.y);
}

void AutoPlay::update() {
    if (Input::getKeyDown(Key::F2)) {
        chosen = true;
        chosenOn = !active;
        setActive(chosenOn);
    }
    if (!active) {
        setMode("idle");
        return;
    }
    if (health_ && health_->deathed) {
        target_.reset();
        setMode("idle");
        publish({});
        return;
    }
    Vec2 from = centreOf(gameObject(), "FollowPoint");
    GameObject* enemy = nearestLivingEnemy(from);
    measureSpikes();
    if (enemy != target_.get()) {
        enemy_ = enemy ? partsOf(enemy) : Parts{};
        seenDame_ = seenEnemyDame_ = -1;
    }
    target_ = enemy;
    if (!enemy) {
        setMode("idle");
        publish({});
        return;
    }
    double now = Time::unscaledTime();
    if (Time::unscaledTime() >= nextWeave_) {
        weave_ = chance(-maxWeave, maxWeave);
        nextWeave_ = now + chance(weaveMin, weaveMax);
    }
    Vec2 to = centreOf(enemy, "CenterPoint");
    bool close = Vec2::distance(from, to) < engageRange;
    const float dt = Time::unscaledDeltaTime();
    const bool free = !(movement_ && movement_->isAdded);
    // How much of the last couple of seconds the fighter spent knocked back.
    pinned_ += (1.0f - std::exp(-dt / 2.0f)) * ((free ? 0.0f : 1.0f) - pinned_);
    if (stalled(nearestHealth_)) {
        // Away from the enemy and round towards the middle of the arena, where there is room.
        Vec2 away = (from - to).normalized();
        Vec2 middle = (Vec2{0, 0} - from).normalized();
        breakDir_ = (away + middle * 0.8f).normalized();
        if (breakDir_.length() < 0.5f) breakDir_ = rotateDeg(away, 90);
        breakLeft_ = breakTime;
        breakUntil_ = now + breakTime * kBreakCap;
    }
    // Knocked back, the stick does nothing: the break counts only the time it steers.
    if (free) breakLeft_ -= dt;
    if (breakLeft_ <= 0) breakUntil_ = std::min(breakUntil_, now);
    Vec2 stick;
    if (now < breakUntil_) {
        setMode("break away");
        stick = breakDir_;
    } else if (!close) {
        setMode("close in");
        bool alone = otherEnemies(from, kAlone).empty();
        Vec2 goal = flank > 0 && alone ? flankPoint(enemy, to) : to;
        stick = closeIn(from, detour(from, goal));
    } else {
        setMode("aim");
        if (now >= nextThink_) {
            choice_ = aim();
            nextThink_ = now + thinkEvery;
        }
        stick = choice_;
    }
    publish(offSpikes(stick));
}

bool AutoPlay::stalled(HealthScript* enemy) {
    double now = Time::unscaledTime();
    int enemyDame = enemy ? enemy->dame : 0;
    int dame = enemyDame + (health_ ? health_->dame : 0);
    if (enemyDame != seenEnemyDame_) {
        seenEnemyDame_ = enemyDame;
        lastBlow_ = now;
    }
    if (dame != seenDame_) {
        seenDame_ = dame;
        lastProgress_ = now;
    }
    if (now < breakUntil_) {
        lastProgress_ = lastBlow_ = now;
        return false;
    }
    // Nobody hurt for a while: stuck. Knocked back nearly all the time with no
    // blow landed on the enemy: locked, limbs caught in the enemy's.
    bool stuck = now - lastProgress_ >= stallTime;
    bool locked = pinned_ > 0.9f && now - lastBlow_ >= lockTime;
    if (!stuck && !locked) return false;
    lastProgress_ = lastBlow_ = now;
    return true;
}

Vec2 AutoPlay::flankPoint(GameObject* enemy, Vec2 centre) {
    // Beyond the enemy's head, away from its feet, its fists and feet reach least.
    GameObject* head = enemy->find("HeadPlayer");
    if (!head) return centre;
    Vec2 feet;
    int n = 0;
    for (auto& ref : enemy_.attack)
        if (SwapColorOnHit* s = ref.get(); s && s->gameObject()->name.find("Leg") != std::string::npos) {
            feet += s->gameObject()->position();
            ++n;
        }
    if (!n) return centre;
    feet = feet * (1.0f / n);
    return head->position() + (head->position() - feet).normalized() * flank;
}

std::vector<GameObject*> AutoPlay::otherEnemies(Vec2 from, float within) {
    std::vector<GameObject*> out;
    for (size_t i = 0; i < enemies_.size(); ++i) {
        GameObject* e = enemies_[i].get();
        if (!e || e == target_.get() || !e->activeInHierarchy()) continue;
        auto* h = healthOf(i);
        if (h && !h->deathed && Vec2::distance(from, centreOf(e, "CenterPoint")) < within) out.push_back(e);
    }
    return out;
}

Vec2 AutoPlay::detour(Vec2 from, Vec2 to) {
    // The way to the goal passes the enemy's fists and feet: round them, on the
    // side of the arena's middle, where there is room.
    Vec2 way = to - from;
    float len = way.length();
    if (len < 1e-3f) return to;
    Vec2 dir = way * (1.0f / len);
    float worst = 0;
    Vec2 at;
    for (auto& ref : enemy_.attack) {
        SwapColorOnHit* s = ref.get();
        if (!s) continue;
        Vec2 p = s->gameObject()->position();
        float along = Vec2::dot(p - from, dir);
        if (along <= 0 || along >= len) continue;
        float off = ((p - from) - dir * along).length();
        float clear = kReach + 0.6f - off;
        if (clear > worst) {
            worst = clear;
            at = p;
        }
    }
    if (worst <= 0) return to;
    Vec2 side{-dir.y, dir.x};
    if (Vec2::dot(side, Vec2{0, 0} - at) < 0) side = side * -1.0f;
    return at + side * (kReach + 1.2f);
}

Vec2 AutoPlay::closeIn(Vec2 from, Vec2 to) {
    Vec2 stick = rotateDeg((to - from).normalized(), weave_);
    // One enemy at a time: the others are kept at a distance.
    for (GameObject* e : otherEnemies(from, kCrowd)) {
        Vec2 c = centreOf(e, "CenterPoint");
        float k = 1.0f - Vec2::distance(from, c) / kCrowd;
        stick = (stick * (1.0f - k) + (from - c).normalized() * (1.5f * k)).normalized();
    }
    // Knock-backs near the spikes throw the fighter onto them, and there it is
    // pushed again and again: an enemy is met away from them.
    for (const SpikeBox& s : spikeBoxes_) {
        float d = distanceToBox(from, s);
        if (d >= spikeZone) continue;
        float k = 1.0f - d / spikeZone;
        Vec2 away = (from - s.centre).normalized();
        stick = (stick * (1.0f - k) + away * (2.0f * k)).normalized();
    }
    return stick;
}

Vec2 AutoPlay::offSpikes(Vec2 stick) {
    // The model of `aim` keeps the parts off the spikes while engaged; here a
    // fighter near them is steered away whatever it was doing.
    Vec2 push;
    float nearest = spikeMargin;
    if (!spikeBoxes_.empty()) {
        ownPoints_.clear();
        for (auto* list : {&own_.attack, &own_.target})
            for (auto& p : *list) {
                if (!p) continue;
                Vec2 at[kPoints];
                for (int i = 0, n = pointsOf(p.get(), at); i < n; ++i) ownPoints_.push_back(at[i]);
            }
    }
    for (const SpikeBox& s : spikeBoxes_)
        for (Vec2 at : ownPoints_) {
            float d = distanceToBox(at, s);
            if (d >= spikeMargin) continue;
            nearest = std::min(nearest, d);
            push += (at - s.centre).normalized() * (1.0f - d / spikeMargin);
        }
    if (push.length() < 1e-3f) return stick;
    // The nearer the spikes, the more the way off them counts against the wish to fight.
    float k = 1.0f - nearest / spikeMargin;
    return (stick * (1.0f - k) + push.normalized() * (1.0f + k)).normalized();
}

// What aim() weighs each stick against: the parts of both sides and how the
// body will move over the look-ahead.
struct AutoPlay::AimPlan {
    struct Point {
        Vec2 p;
        bool head;
    };
    struct Own {
        Vec2 r;  // from the pivot
        bool attack, head;
    };
    MovementScript* m = nullptr;
    Rigidbody2D* body = nullptr;
    std::vector<Point> hits, threats;
    std::vector<Own> own;
    int steps = 1;
    float step = 0, horizon = 0;
    bool pressing = false;
    Vec2 pivot, v0, grav;
};

Vec2 AutoPlay::aim() {
    AimPlan plan;
    plan.m = movement_.get();
    plan.body = plan.m ? plan.m->rigi2d.get() : nullptr;
    if (!plan.body) return {};
    // Knocked back: the locomotion does not listen; keep the last choice.
    if (plan.m->isAdded) return choice_;

    // The locomotion pushes once a frame; the bodies move by the frame's game
    // time, only a small part of it in the slow motion of a blow.
    plan.steps = std::max(1, static_cast<int>(lookAhead / kFrame + 0.5f));
    plan.step = Time::deltaTime();
    plan.horizon = plan.steps * plan.step;
    gatherEnemyPoints(plan);
    if (plan.hits.empty())
        return closeIn(centreOf(gameObject(), "FollowPoint"), centreOf(target_.get(), "CenterPoint"));

    // A fight that drags on is pressed to an end: head against head hurts both
    // sides alike, and the player's side has the deeper health.
    plan.pressing = pressAfter > 0 && Time::unscaledTime() - startedAt_ >= pressAfter;
    plan.pivot = plan.body->worldCenterOfMass();
    plan.v0 = plan.body->velocity();
    gatherOwnPoints(plan);
    plan.grav = Physics2D::gravity() * plan.body->gravityScale();

    Vec2 bestStick = choice_;
    float bestCost = aimCost(plan, choice_) - 0.05f;  // a small preference for the current choice avoids dithering
    for (int a = 0; a < 16; ++a) {
        Vec2 dir = rotateDeg({1, 0}, a * 22.5f);
        for (float len : {1.0f, 0.3f}) {
            float c = aimCost(plan, dir * len);
            if (c < bestCost) {
                bestCost = c;
                bestStick = dir * len;
            }
        }
    }
    if (float c = aimCost(plan, {}); c < bestCost) bestStick = {};
    return bestStick;
}

// The enemies' parts, where they will be at the horizon: what a blow may hit,
// and the fists and feet that threaten.
void AutoPlay::gatherEnemyPoints(AimPlan& plan) {
    auto ahead = [&plan](SwapColorOnHit* s, std::vector<AimPlan::Point>& into, bool head) {
        auto* rb = s->rg2d.get();
        Vec2 v = rb ? rb->velocity() : Vec2{};
        Vec2 at[kPoints];
        for (int i = 0, n = pointsOf(s, at); i < n; ++i) into.push_back({at[i] + v * plan.horizon, head});
    };
    for (auto& ref : enemy_.target)
        if (SwapColorOnHit* s = ref.get(); !blocked(s)) ahead(s, plan.hits, s->isHead);
    for (auto& ref : enemy_.attack)
        if (SwapColorOnHit* s = ref.get(); !blocked(s)) ahead(s, plan.threats, false);
    // The other enemies' fists and feet hurt as much.
    const Vec2 here = centreOf(gameObject(), "FollowPoint");
    for (GameObject* e : otherEnemies(here, 8.0f))
        for (auto* s : e->getComponentsInChildren<SwapColorOnHit>())
            if (!s->isHit && !blocked(s)) ahead(s, plan.threats, false);
}

// This fighter's own parts, from the pivot: its fists and feet, and what a blow hurts.
void AutoPlay::gatherOwnPoints(AimPlan& plan) {
    for (auto& ref : own_.attack)
        if (SwapColorOnHit* s = ref.get(); !blocked(s)) {
            Vec2 at[kPoints];
            for (int i = 0, n = pointsOf(s, at); i < n; ++i) plan.own.push_back({at[i] - plan.pivot, true, false});
        }
    for (auto& ref : own_.target)
        if (SwapColorOnHit* s = ref.get()) {
            Vec2 at[kPoints];
            for (int i = 0, n = pointsOf(s, at); i < n; ++i)
                plan.own.push_back({at[i] - plan.pivot, false, s->isHead});
        }
}

// How bad holding `stick` over the look-ahead would be: lower is better.
float AutoPlay::aimCost(const AimPlan& plan, Vec2 stick) const {
    MovementScript* m = plan.m;
    const float step = plan.step;
    // The locomotion's rules: the stick's angle is the spin in degrees per
    // second, its length times the ramp is added to the velocity below the top speed.
    float spin = stick.length() > 0 ? std::atan2(stick.y, stick.x) * kRad2Deg : 0.0f;
    Vec2 v = plan.v0, shift;
    float ramp = m->speedTemp;
    bool pushes = !m->delayBlock && !m->inranger && !m->delayAddForce;
    for (int i = 0; i < plan.steps; ++i) {
        if (ramp < m->moveSpeed) ramp += m->speedVelocity;
        if (pushes) {
            if (std::fabs(v.x) < m->moveSpeed) v.x += stick.x * ramp;
            if (std::fabs(v.y) < m->moveSpeed) v.y += stick.y * ramp;
        }
        v += plan.grav * step;
        v = v * (1.0f / (1.0f + step * plan.body->linearDrag()));
        shift += v * step;
    }
    float turn = spin * plan.horizon * m->speedRo;
    float best = std::numeric_limits<float>::max(), danger = 0, spikes = 0;
    for (const AimPlan::Own& o : plan.own) {
        Vec2 at = plan.pivot + shift + rotateDeg(o.r, turn);
        for (const SpikeBox& s : spikeBoxes_) {
            float d = distanceToBox(at, s);
            if (d < spikeMargin) spikes += (spikeMargin - d) * (spikeMargin - d);
        }
        if (o.attack) {
            for (const AimPlan::Point& h : plan.hits)
                best = std::min(best, Vec2::distance(at, h.p) - (h.head ? kHeadBonus : 0.0f));
            for (const AimPlan::Point& t : plan.threats) {
                float d = kReach - Vec2::distance(at, t.p);
                if (d > 0) danger += kClash * d * d;
            }
        } else {
            if (o.head && plan.pressing)
                for (const AimPlan::Point& h : plan.hits)
                    if (h.head) best = std::min(best, Vec2::distance(at, h.p) - kHeadBonus);
            for (const AimPlan::Point& t : plan.threats) {
                float d = kReach - Vec2::distance(at, t.p);
                if (d > 0) danger += d * d * (o.head ? 1.5f : 1.0f);
            }
        }
    }
    float zone = 0;
    for (const SpikeBox& s : spikeBoxes_) {
        float d = distanceToBox(plan.pivot + shift, s);
        if (d < spikeZone) zone += (spikeZone - d) / spikeZone;
    }
    return best + (plan.pressing ? 0.25f : 1.0f) * guard * danger + 4.0f * spikes + 2.0f * zone;
}

}  // namespace brunthe
