/*
 * Builds the JSON list of fighters for the runner's summary. registerFighterSummary() hands Events
 * a callback that walks the current engine's MovementScripts, and fighterSummary() turns each into
 * one object, adding health and AI entries only when the fighter has those components. Without an
 * engine the list is an empty array.
 */
#include "FighterSummary.h"

#include "EnemyMovement.h"
#include "Engine.h"
#include "Events.h"
#include "HealthScript.h"
#include "MovementScript.h"
#include "Physics.h"

namespace brunthe {

nlohmann::json fighterSummary(const MovementScript& m) {
    const GameObject* go = m.gameObject();
    Rigidbody2D* rb = m.rigi2d.get();
    Vec2 pos = rb ? rb->position() : go->position();
    float rot = rb ? rb->rotation() : go->rotation();
    Vec2 vel = rb ? rb->velocity() : Vec2{};
    nlohmann::json limb = nullptr;
    // One limb can stand for the rest because MovementScript::SetGravity() gives them the same
    // factor and doubles only the main body's. With no other body the entry stays null.
    for (auto& r : m.rigi2dAll)
        if (r && r.get() != rb) {
            limb = r->gravityScale();
            break;
        }
    nlohmann::json out = {{"name", go->name},
            {"tag", go->tag},
            {"position", {pos.x, pos.y}},
            {"rotation", rot},
            {"velocity", {vel.x, vel.y}},
            {"isAdded", m.isAdded},
            {"isUp", m.isUp},
            {"gravityMain", rb ? nlohmann::json(rb->gravityScale()) : nlohmann::json(nullptr)},
            {"gravityLimb", limb}};
    if (auto* h = go->getComponent<HealthScript>()) {
        out["dame"] = h->dame;
        out["health"] = h->health;
        out["deathed"] = h->deathed;
    }
    if (auto* ai = go->getComponent<EnemyMovement>()) out["ai"] = ai->aiState();
    return out;
}

void registerFighterSummary() {
    Events::addSummary("fighters", [] {
        nlohmann::json list = nlohmann::json::array();
        if (Engine* e = Engine::get())
            for (auto* m : e->findObjectsOfType<MovementScript>(true)) list.push_back(fighterSummary(*m));
        return list;
    });
}

}  // namespace brunthe
