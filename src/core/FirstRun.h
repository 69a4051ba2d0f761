#pragma once
// The title screen's first-run set-up, run before any other title-screen code.
#include <string>

namespace brunthe {

struct FirstRunResult {
    bool loadLevel = false;          // "ToLevel" was 1: open the level list directly
    bool firstTimePlayGame = false;  // this was a first run ("FirstTimePlayGame" was not 1)
    std::string channel;             // the channel the set-up was given
    std::string titleText;           // "Velkor" on the "oppo" channel, else "Brunthe"
    bool operator==(const FirstRunResult&) const = default;
};

// Time scale 1; on a first run writes every first-run value and saves; then loads
// the coin balance and sets the title from the channel. `isSucai` is the showcase
// switch; `channel` is what the publisher service reports (its caller asks it).
FirstRunResult FirstRunSetup(bool isSucai, const std::string& channel);

// The two channel literals the game compares with (exact, case-sensitive).
inline constexpr const char* kChannelOppo = "oppo";
inline constexpr const char* kChannelVivo = "vivo";

// Title text for a channel: "Velkor" for "oppo", else "Brunthe".
std::string titleForChannel(const std::string& channel);

}  // namespace brunthe
