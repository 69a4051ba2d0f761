#pragma once
// The runner summary's "fighters" section: per fighter (every MovementScript in
// the scene) its name, tag, main-body pose and velocity, lock and side flags,
// and the gravity factors of its main body and of one limb.
#include <nlohmann/json.hpp>

namespace brunthe {

class MovementScript;

// Registers the section (idempotent: a second call replaces the first).
void registerFighterSummary();
// One fighter's entry, as the section lists it.
nlohmann::json fighterSummary(const MovementScript& m);

}  // namespace brunthe
