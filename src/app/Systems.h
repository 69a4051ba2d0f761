#pragma once
// The platform systems of a run (physics, drawing, audio, input devices),
// created once per process and attached to the engine.
#include <memory>
#include <vector>

#include "Engine.h"

namespace brunthe {

class Systems {
public:
    // headless: no window and no audio device; the same drawing goes offscreen.
    explicit Systems(Engine& engine, bool headless);
    ~Systems();

    // Frames the window loop should stop at (window closed); always false headless.
    bool quitRequested() const;
    // Whether a real window exists.
    bool hasWindow() const;

private:
    Engine& engine_;
    std::vector<std::unique_ptr<EngineSystem>> owned_;
    bool window_ = false;
};

}  // namespace brunthe
