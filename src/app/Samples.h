#pragma once
// The runner's --samples FILE: a JSON line every minute of real (simulated)
// time with what a long run must keep in bounds, for make soak:
//   {"t": 60.0, "frame": 3600, "scene": "Sandbox", "rssKb": 91234, "objects": 512,
//    "bodies": 40, "nonFinite": 0, "fights": 2, "fightSeconds": 31.5, "longestFight": 57.2}
// nonFinite counts, over every frame since the run began, the bodies seen with a
// position, rotation or velocity that is not a finite number; fightSeconds is
// how long the fight running now (Sta.isJS) has lasted, longestFight the
// longest so far, fights how many have ended; the last line is written at the
// end of the run.
#include <cstdio>
#include <string>

#include "Engine.h"

namespace brunthe {

class Samples : public EngineSystem {
public:
    static constexpr double kEvery = 60;

    ~Samples() override;
    bool open(const std::string& path);
    void endFrame() override;
    // The closing line.
    void finish();

private:
    void write();
    std::FILE* file_ = nullptr;
    double next_ = kEvery;
    long nonFinite_ = 0;
    int fights_ = 0;
    bool inFight_ = false;
    double fightBegan_ = 0, longest_ = 0;
};

}  // namespace brunthe
