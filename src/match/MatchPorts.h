#pragma once
// What the match flow needs of later folders: the missions judged at the end
// (progress), the title screen's fade for the continue entry (menus), the
// video revive of the endless match (offers) and the replay of the last
// knock-out (the runner). Each is provided by its component while it lives; a
// missing one does nothing.
#include <string>

namespace brunthe {

class MissionJudgePort {
public:
    virtual ~MissionJudgePort() = default;
    // Judges the three missions, shows the marks, pays and stores on a win.
    virtual void _setAllMisssion(bool win, const std::string& nameMode, const std::string& nameLevel) = 0;
};

class TitleScreenPort {
public:
    virtual ~TitleScreenPort() = default;
    virtual void offAll() = 0;
    virtual void fade_LoadOut(float seconds) = 0;
};

// The last knock-out of the match shown again: the runner keeps the match's
// inputs from its start and provides this.
class KnockOutReplayPort {
public:
    virtual ~KnockOutReplayPort() = default;
    // A knock-out of this match can be shown again.
    virtual bool knockOutReplayable() const = 0;
    // Shows it once this frame is over; the game then comes back to where it is now.
    virtual void replayKnockOut() = 0;
};

// Signal: the endless match's revive video ended without a revive (failed,
// skipped, not ready); the end card it hid comes back.
struct EndlessReviveDeclined {};

class VideoReviveRelayPort {
public:
    virtual ~VideoReviveRelayPort() = default;
    virtual void setRevivePlayer() = 0;
    virtual void ShowAd(const std::string& zone) = 0;
};

}  // namespace brunthe
