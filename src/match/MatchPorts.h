#pragma once
// What the match flow needs of later folders: the missions judged at the end,
// the title screen's fade for the continue entry, and the pieces of later match
// issues (versus, wave spawner, the video revive of the endless match). Each is
// provided by its component while it lives; a missing one does nothing.
#include <string>

#include "Math.h"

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

class SoloModePort {
public:
    virtual ~SoloModePort() = default;
    virtual void _OnEndGame(const std::string& numberPlayer) = 0;
    virtual void clickPause() = 0;
};

class WaveSpawnerPort {
public:
    virtual ~WaveSpawnerPort() = default;
    virtual void _GetEnemy(Vec2 playerPosition) = 0;
};

class EndlessCountPort {
public:
    virtual ~EndlessCountPort() = default;
    virtual int count() const = 0;  // kills of the endless match
};

class VideoReviveRelayPort {
public:
    virtual ~VideoReviveRelayPort() = default;
    virtual void setRevivePlayer() = 0;
    virtual void ShowAd(const std::string& zone) = 0;
};

}  // namespace brunthe
