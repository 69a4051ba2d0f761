#pragma once
// State of the current match and a few fight-wide tuning values. Class-wide
// values only: they get their defaults once per process and survive scene loads;
// only the game's own writers change them.
namespace brunthe {

class BadLogic {
public:
    static inline bool win = false;    // the current match is won
    static inline bool lose = false;   // the current match is lost
    static inline bool pause = false;  // the match is frozen (opening, pause menu, end screens)
    static inline float ranger = 0.8f;              // factor on a body part's knock-back of itself
    static inline float rangerMoveScript = 6.0f;    // factor on the main body's knock-back force
    static inline bool boosterStengh = false;       // strength booster on for this match
    static inline bool useHealth = false;           // health booster used in this match
    static inline float powerOfStick = 2000.0f;     // base power of melee weapons
    static inline bool isVibration = false;         // vibration option, copied by body parts
    static inline float speedVelocity = 0.0f;       // game-speed option: steering acceleration step
};

}  // namespace brunthe
