#pragma once
// The three missions of a campaign level: kill all, no booster, and either
// keep health above a share or win within a time. Judged at the end of a
// match; stars and mission coins are paid and stored on a win.
#include <string>
#include <vector>

#include "MatchPorts.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Text;
class Image;

enum class MISSION : int { KILL_ALL = 0, DO_NOT_USE_BOOSTER = 1, HEALTH_LEFT = 2, COMPLETE_IN = 3 };

struct MissionConfig {
    std::string text;
    bool state = false;   // achieved in an earlier win
    float special = 0;    // threshold
};

// A mission line's mark: exactly one of the two images shows.
class CompleteMissionScript : public Component {
    BRUNTHE_COMPONENT(CompleteMissionScript)
public:
    Ref<GameObject> checkY;  // not achieved
    Ref<GameObject> checkX;  // achieved
    void fields(FieldVisitor& f) override;
    void changeStatus(bool status);
};

class MissionScript : public Component {
    BRUNTHE_COMPONENT(MissionScript)
public:
    Ref<Text> txtMission;
    Ref<CompleteMissionScript> completedMission;
    void fields(FieldVisitor& f) override;
    void setInfo(const std::string& text);
    void setState(bool state);
};

class LoadInfoMission : public Component {
    BRUNTHE_COMPONENT(LoadInfoMission)
public:
    Ref<MissionScript> missA, missB, missC;
    void fields(FieldVisitor& f) override;
    void setInfoAll();
    void setInfoStart(MissionScript* line, const MissionConfig* config);
    void SetCompletedMission(bool stateA, bool stateB, bool stateC);
};

class PanelMission : public Component {
    BRUNTHE_COMPONENT(PanelMission)
public:
    Ref<Text> txtLevel;  // optional: the level the missions belong to
    void fields(FieldVisitor& f) override;
    void start() override;
    void clickStart();
};

// The level's stars on the end screen: the first `n` of the star texts lit.
class StarRow : public Component {
    BRUNTHE_COMPONENT(StarRow)
public:
    std::vector<Ref<Text>> stars;
    Color onColor{0.96f, 0.77f, 0.26f, 1};
    Color offColor{0.3f, 0.33f, 0.4f, 1};
    // Optional pictures, one per star: `onSprite` for an earned star, else `offSprite`.
    std::vector<Ref<Image>> pictures;
    std::string onSprite = "star", offSprite = "star_empty";
    void fields(FieldVisitor& f) override;
    void show(int n);
};

class MissionManager : public Component, public MissionJudgePort {
    BRUNTHE_COMPONENT(MissionManager)
public:
    Ref<Text> starNum;
    int num = 0;
    Ref<Text> starNumReward;
    Ref<Text> JC;
    Ref<StarRow> starRow;  // optional: the stars of a win, drawn
    static inline Ref<MissionManager> Instance;
    MISSION missA = MISSION::KILL_ALL;
    MISSION missB = MISSION::DO_NOT_USE_BOOSTER;
    MISSION missC = MISSION::HEALTH_LEFT;
    float rate_health_left = 30;
    float completeInSeconds = 15;
    MissionConfig missAConfig, missBConfig, missCConfig;
    bool aCur = false, bCur = false, cCur = false;
    bool a = false, b = false, c = false;
    std::vector<Ref<LoadInfoMission>> loadInfo = std::vector<Ref<LoadInfoMission>>(2);
    bool missC_is_2 = false;
    std::string _nameMode, _nameLevel;

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& ports) override;
    void awake() override;

    const MissionConfig& infoMissionA() const { return missAConfig; }
    const MissionConfig& infoMissionB() const { return missBConfig; }
    const MissionConfig& infoMissionC() const { return missCConfig; }
    void _setAllMisssion(bool win, const std::string& nameMode, const std::string& nameLevel) override;
    // Returns the star count of this judgement.
    int checkMissionCompleted(bool win);
    void DoubleCoin();

    // A threshold as the mission texts write it: 30 -> "30", 12.5 -> "12.5".
    static std::string shortDecimal(float v);
};

}  // namespace brunthe
