#pragma once
// The title screen's first-run set-up, run before any other title-screen code.
#include <string>

namespace brunthe {

struct FirstRunResult {
    bool loadLevel = false;          // "ToLevel" was 1: open the level list directly
    bool firstTimePlayGame = false;  // this was a first run ("FirstTimePlayGame" was not 1)
    std::string channel;             // what the publisher service reported
    std::string titleText;           // "Velkor" on the "oppo" channel, else "Brunthe"
};

// Time scale 1; on a first run writes every first-run value and saves; then loads
// the coin balance and asks for the channel. `isSucai` is the showcase switch.
FirstRunResult FirstRunSetup(bool isSucai);

}  // namespace brunthe
