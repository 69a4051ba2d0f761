#include "SandboxDirector.h"

#include "BadLogic.h"
#include "Engine.h"
#include "Events.h"
#include "HealthScript.h"
#include "Registry.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SandboxDirector);

void SandboxDirector::fields(FieldVisitor& f) { f("restartDelay", restartDelay); }

void SandboxDirector::start() {
    // The Sandbox has no match controller to open the match: a fresh fight.
    BadLogic::win = false;
    BadLogic::lose = false;
}

void SandboxDirector::update() {
    if (ended_) return;
    Engine& engine = Engine::current();
    bool playerDead = false;
    if (GameObject* p = engine.findWithTag("Player"))
        if (auto* h = p->getComponent<HealthScript>()) playerDead = h->deathed;
    int living = 0;
    for (GameObject* e : engine.findAllWithTag("Enemy")) {
        auto* h = e->getComponent<HealthScript>();
        if (!h) continue;
        sawEnemy_ = true;
        if (!h->deathed) ++living;
    }
    if (playerDead)
        result_ = "lose";
    else if (sawEnemy_ && living == 0)
        result_ = "win";
    else
        return;
    ended_ = true;
    Events::emit("fightend", {{"result", result_}});
    startSequence(restart());
}

Seq SandboxDirector::restart() {
    co_await WaitRealtime{restartDelay};
    Engine& engine = Engine::current();
    engine.loadScene(engine.sceneName());
}

}  // namespace brunthe
