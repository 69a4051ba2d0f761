#include "AutoPlay.h"

#include <limits>

#include "Engine.h"
#include "HealthScript.h"
#include "Input.h"
#include "Registry.h"
#include "RunConfig.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(AutoPlay);

namespace {
constexpr const char* kSource = "autoplay";
// A toggle in the window outlives the Sandbox's restarts.
bool chosen = false;
bool chosenOn = false;

Vec2 centreOf(GameObject* fighter, const char* child) {
    GameObject* c = fighter->find(child);
    return c ? c->position() : fighter->position();
}
}  // namespace

void AutoPlay::fields(FieldVisitor& f) {
    f("active", active);
    f("maxWeave", maxWeave);
    f("weaveMin", weaveMin);
    f("weaveMax", weaveMax);
    f("closeRange", closeRange);
}

void AutoPlay::start() {
    health_ = getComponent<HealthScript>();
    if (RunConfig::has("autoplay")) active = true;
    if (chosen) active = chosenOn;
}

void AutoPlay::forgetToggle() { chosen = chosenOn = false; }
int AutoPlay::toggle() { return chosen ? (chosenOn ? 1 : 0) : -1; }
void AutoPlay::setToggle(int state) {
    chosen = state >= 0;
    chosenOn = state == 1;
}

void AutoPlay::setActive(bool on) {
    active = on;
    if (!on) publish({});
}

void AutoPlay::onDisable() { Input::clearSource(kSource); }

GameObject* AutoPlay::nearestLivingEnemy(Vec2 from) {
    // Enemies may be spawned later; a search of the scene every frame is not needed.
    if (Time::unscaledTime() >= nextLookup_) {
        enemies_.clear();
        for (GameObject* e : Engine::current().findAllWithTag("Enemy")) enemies_.emplace_back(e);
        nextLookup_ = Time::unscaledTime() + 0.25;
    }
    GameObject* best = nullptr;
    float bestDist = std::numeric_limits<float>::max();
    for (auto& ref : enemies_) {
        GameObject* e = ref.get();
        if (!e || !e->activeInHierarchy()) continue;
        auto* h = e->getComponent<HealthScript>();
        if (!h || h->deathed) continue;
        float d = Vec2::distance(from, centreOf(e, "CenterPoint"));
        if (d < bestDist) {
            bestDist = d;
            best = e;
        }
    }
    return best;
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
    if (!active) return;
    if (health_ && health_->deathed) {
        target_.reset();
        publish({});
        return;
    }
    Vec2 from = centreOf(gameObject(), "FollowPoint");
    GameObject* enemy = nearestLivingEnemy(from);
    target_ = enemy;
    if (!enemy) {
        publish({});
        return;
    }
    if (Time::unscaledTime() >= nextWeave_) {
        weave_ = Random::range(-maxWeave, maxWeave);
        if (Random::range(0, 4) == 0) circleSign_ = -circleSign_;
        nextWeave_ = Time::unscaledTime() + Random::range(weaveMin, weaveMax);
    }
    Vec2 d = centreOf(enemy, "CenterPoint") - from;
    Vec2 dir = d.normalized();
    // Pressed right against the target, swing round it rather than push on the spot.
    float offset = d.length() < closeRange ? 70.0f * circleSign_ : weave_;
    publish(rotateDeg(dir, offset));
}

}  // namespace brunthe
