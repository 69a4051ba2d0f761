/*
 * Creates physics, graphics and audio, attaches them to the engine in that order, and detaches
 * them again before they are freed.
 */
#include "Systems.h"

#include "GfxSystem.h"
#include "Physics.h"

// Each platform system adds itself here.

namespace brunthe {

Systems::Systems(Engine& engine, bool headless) : engine_(engine) {
    (void)headless;
    owned_.push_back(std::make_unique<PhysicsSystem>());
    {
        auto gfx = std::make_unique<GfxSystem>(GfxOptions{.headless = headless});
        // Read before gfx is moved from. Without a window, audio is set up as in a headless run.
        window_ = gfx->hasWindow();
        owned_.push_back(std::move(gfx));
        owned_.push_back(std::make_unique<AudioSystem>(headless || !window_));
    }
    for (auto& s : owned_) engine_.addSystem(s.get());
}

Systems::~Systems() {
    // The engine was given plain pointers, so they must be withdrawn while owned_ still keeps the
    // systems alive.
    for (auto& s : owned_) engine_.removeSystem(s.get());
}

bool Systems::quitRequested() const { return GfxSystem::current() && GfxSystem::current()->quitRequested(); }
bool Systems::hasWindow() const { return window_; }

}  // namespace brunthe
