#pragma once
// The current selection (mode, level) carried from the title screen into the
// fight scene and on to the next level or mode. Class-wide; survives scene loads.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MODEINFO.h"

namespace brunthe {

using ModeList = std::shared_ptr<std::vector<MODEINFO>>;

class RAMMode {
public:
    static inline std::string nameMode = "Classic";  // key of the current mode
    static inline std::string nameLevel = "1";       // current level number as decimal text
    static inline std::string nameUI = "Classic";    // display name of the current mode
    static inline std::string keyModeNext;           // key of the mode after the current one
    static inline int maxlevel = 0;                  // level count of the current mode
    static inline bool replayLevel = false;          // set by restart; the next match start consumes it
    static inline ModeList MODEINFOS;                // the catalogue registered by the mode list (none at first)
    static inline std::optional<MODEINFO> CURMODEINFO;  // the entry last found by _MODEINFO

    // MODEINFOS = infos: the same list, so later keyNext updates are seen here.
    static void CreateClould(ModeList infos);
    // The first entry of MODEINFOS keyed `key` becomes CURMODEINFO; returns
    // CURMODEINFO, which stays the previous one (or none) when nothing matches.
    static std::optional<MODEINFO> _MODEINFO(const std::string& key);

    // Sets mode, display name, level count and next key together from one entry.
    static void selectMode(const MODEINFO& info);
};

}  // namespace brunthe
