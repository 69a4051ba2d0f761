#include "SandboxDirector.h"

#include "BadLogic.h"
#include "Engine.h"
#include "Events.h"
#include "HealthScript.h"
#include "Registry.h"
#include "Sta.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SandboxDirector);

void SandboxDirector::fields(FieldVisitor& f) {
    f("restartDelay", restartDelay);
    f("markerTime", markerTime);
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
    if (GameObject* p = engine.findWithTag("Player")) player_ = p->getComponent<HealthScript>();
    for (GameObject* e : engine.findAllWithTag("Enemy"))
        if (auto* h = e->getComponent<HealthScript>()) enemies_.emplace_back(h);
}

void SandboxDirector::update() {
    if (ended_) return;
    if (!collected_) collect();
    // A removed enemy (gone 4 s after its death) counts as dead.
    int living = 0;
    for (auto& h : enemies_)
        if (h && !h->deathed) ++living;
    if (player_ && player_->deathed)
        result_ = "lose";
    else if (!enemies_.empty() && living == 0)
        result_ = "win";
    else
        return;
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
