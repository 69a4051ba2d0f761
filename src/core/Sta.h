#pragma once
// Flags of the current run of the game: video readiness of the offers, the back
// key count, the daily check and the running fight. Class-wide, survive scene loads.
namespace brunthe {

class Sta {
public:
    static inline bool isReady = false;        // video of "home_mfzs" ready
    static inline int backNum = 0;             // back-key presses since the exit panel was answered
    static inline bool isReady2 = false;       // video of "dj_mfzs" ready
    static inline bool isNewDay = false;       // the daily check of this run found a new day
    static inline bool isPlayAD = false;       // a booster was taken through a video this match
    static inline bool isJS = false;           // the fight is running (countdown over, match not ended)
    static inline bool isReadyDouble = false;  // video of "double_mfzs" ready
    static inline bool isResur = false;        // video of "level_fail_mfzs" ready
};

}  // namespace brunthe
