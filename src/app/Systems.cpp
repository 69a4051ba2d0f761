#include "Systems.h"

// Each platform system adds itself here.

namespace brunthe {

Systems::Systems(Engine& engine, bool headless) : engine_(engine) {
    (void)headless;
    for (auto& s : owned_) engine_.addSystem(s.get());
}

Systems::~Systems() {
    for (auto& s : owned_) engine_.removeSystem(s.get());
}

bool Systems::quitRequested() const { return false; }
bool Systems::hasWindow() const { return window_; }

}  // namespace brunthe
