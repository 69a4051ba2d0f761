#pragma once
// The runner's --crowd N: the endless match kept at N living enemies, a load
// to measure frames under. Its pool holds N more fighters than the scene's;
// once the match runs, one more comes every 0.4 s of real time while fewer
// than N live (and every death is replaced as in the match); the player's
// fighter cannot fall. The frame the crowd is first whole logs a
// {"ev": "crowd", "living": N} event. Other scenes play as they are.
#include <string>

#include "Engine.h"

namespace brunthe {

class EndlessCrowd : public EngineSystem {
public:
    static constexpr double kGap = 0.4;
    static constexpr int kMax = 100;

    EndlessCrowd(Engine& engine, int crowd);
    void endFrame() override;
    // Enemies of the scene not yet dead.
    static int living(Engine& engine);

private:
    void sceneLoaded(const std::string& name);
    Engine& engine_;
    int crowd_;
    bool inEndless_ = false;
    bool whole_ = false;
    double next_ = 0;
};

}  // namespace brunthe
