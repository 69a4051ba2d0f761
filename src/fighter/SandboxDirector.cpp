#include "SandboxDirector.h"

#include "BadLogic.h"
#include "Engine.h"
#include "Events.h"
#include "HealthScript.h"
#include "Registry.h"
#include "Sta.h"
#include "Tags.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SandboxDirector);

void SandboxDirector::fields(FieldVisitor& f) {
    f("restartDelay", restartDelay);
    f("markerTime", markerTime);
    f("drawAfter", drawAfter);
}

void SandboxDirector::start() {
    // The Sandbox has no match controller to open the match: a fresh fight.
    BadLogic::win = false;
    BadLogic::lose = false;
    Sta::isJS = false;
    startSequence(opening());
}

Seq SandboxDirector::opening() {
    co_await WaitRealtime{markerTime};
    if (!ended_) Sta::isJS = true;
}

// The Sandbox's fighters are all there from the start.
void SandboxDirector::collect() {
    collected_ = true;
    Engine& engine = Engine::current();
    if (GameObject* p = engine.findWithTag(tags::kPlayer)) player_ = p->getComponent<HealthScript>();
    for (GameObject* e : engine.findAllWithTag(tags::kEnemy))
        if (auto* h = e->getComponent<HealthScript>()) enemies_.emplace_back(h);
    progressed();
    lastProgress_ = Time::unscaledTime();
}

bool SandboxDirector::progressed() {
    // A removed enemy keeps the damage last seen on it: its death counted when it happened.
    seenDame_.resize(enemies_.size() + 1, 0);
    bool changed = false;
    auto see = [&](HealthScript* h, int& seen) {
        if (h && h->dame != seen) {
            seen = h->dame;
            changed = true;
        }
    };
    see(player_.get(), seenDame_[0]);
    for (size_t i = 0; i < enemies_.size(); ++i) see(enemies_[i].get(), seenDame_[i + 1]);
    return changed;
}

void SandboxDirector::update() {
    if (ended_) return;
    if (!collected_) collect();
    // A removed enemy (gone 4 s after its death) counts as dead.
    int living = 0;
    for (auto& h : enemies_)
        if (h && !h->deathed) ++living;
    double now = Time::unscaledTime();
    if (progressed()) lastProgress_ = now;
    if (player_ && player_->deathed) {
        result_ = "lose";
    } else if (!enemies_.empty() && living == 0) {
        result_ = "win";
    } else if (now - lastProgress_ >= drawAfter) {
        result_ = "draw";
        Events::emit("draw", {{"quiet", now - lastProgress_}, {"enemiesLeft", living}});
    } else {
        return;
    }
    ended_ = true;
    Sta::isJS = false;
    Events::emit("fightend", {{"result", result_}});
    startSequence(restart());
}

Seq SandboxDirector::restart() {
    co_await WaitRealtime{restartDelay};
    Engine& engine = Engine::current();
    engine.loadScene(engine.sceneName());
}

}  // namespace brunthe
