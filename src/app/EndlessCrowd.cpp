/*
 * Keeps the endless match under a steady load. A scene load resets the counters and prepares the
 * player and the spawner; after that, each frame's end counts the living and, when too few, asks
 * the spawner for one enemy.
 */
#include "EndlessCrowd.h"

#include "BadLogic.h"
#include "EndlessModeManager.h"
#include "Events.h"
#include "HealthScript.h"
#include "Time.h"

namespace brunthe {

EndlessCrowd::EndlessCrowd(Engine& engine, int crowd) : engine_(engine), crowd_(crowd) {
    engine_.sceneLoaded.push_back([this](const std::string& name) { sceneLoaded(name); });
}

void EndlessCrowd::sceneLoaded(const std::string& name) {
    inEndless_ = name == "EndlessMode";
    whole_ = false;
    next_ = 0;
    if (!inEndless_) return;
    if (GameObject* p = engine_.findWithTag("Player"))
        if (auto* h = p->getComponent<HealthScript>()) h->health = 1000000;
    // Before the spawner starts and builds its pool.
    if (auto* s = engine_.findObjectOfType<EndlessModeManager>()) s->maxEnemy += crowd_;
}

int EndlessCrowd::living(Engine& engine) {
    int n = 0;
    for (GameObject* e : engine.findAllWithTag("Enemy"))
        if (auto* h = e->getComponent<HealthScript>(); h && !h->deathed) ++n;
    return n;
}

void EndlessCrowd::endFrame() {
    if (!inEndless_ || BadLogic::pause) return;
    const int n = living(engine_);
    // whole_ stays set until the next scene load, so later dips and refills emit no second event.
    if (n >= crowd_) {
        if (!whole_) Events::emit("crowd", {{"living", n}});
        whole_ = true;
        return;
    }
    const double now = Time::unscaledTime();
    if (now < next_) return;
    EndlessModeManager* s = EndlessModeManager::Instance_.get();
    GameObject* p = engine_.findWithTag("Player");
    if (s && p) s->_GetEnemy(p->position());
    // Counted from now, so a long frame brings no burst: asked at 10.1, the next comes no sooner
    // than 10.5.
    next_ = now + kGap;
}

}  // namespace brunthe
