/*
 * Judges the three missions of a level and shows them as text lines, marks and stars. awake()
 * reads from the store what earlier wins achieved, builds one config per mission and lets the
 * panels read them through MissionManager::Instance. At the end of a match _setAllMisssion() runs
 * the judgement, which looks at the enemy roster, the booster flag and the time or health left,
 * then passes the results to the panels and the star row. The judgement changes coins and stored
 * progress on a win only. num keeps the count of missions achieved, and DoubleCoin() pays from it,
 * so it belongs after a judgement.
 */
#include "Missions.h"

#include <charconv>
#include <cstdlib>

#include "BoosterManager.h"
#include "CoinManager.h"
#include "EnemiesManager.h"
#include "Events.h"
#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "LevelKeys.h"
#include "MatchEvents.h"
#include "PlayerMovement.h"
#include "RAMMode.h"
#include "Registry.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Ui.h"
#include "Texts.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(CompleteMissionScript);
BRUNTHE_REGISTER_COMPONENT(MissionScript);
BRUNTHE_REGISTER_COMPONENT(LoadInfoMission);
BRUNTHE_REGISTER_COMPONENT(PanelMission);
BRUNTHE_REGISTER_COMPONENT(MissionManager);
BRUNTHE_REGISTER_COMPONENT(StarRow);
BRUNTHE_UI_ACTION(PanelMission, clickStart);
BRUNTHE_UI_ACTION(MissionManager, DoubleCoin);

namespace {
// The entries stand in the order of MISSION's values 0 to 3; a mission added to the enum needs its
// name at the same index.
const char* const kMissionNames[] = {"KILL_ALL", "DO_NOT_USE_BOOSTER", "HEALTH_LEFT", "COMPLETE_IN"};
// atoi gives 0 for a text that does not begin with a number, so such a level name leads to the
// keys of level 0.
int levelNumber(const std::string& s) { return std::atoi(s.c_str()); }
}  // namespace

// ---- lines and marks

void CompleteMissionScript::fields(FieldVisitor& f) {
    f("checkY", checkY);
    f("checkX", checkX);
}

void CompleteMissionScript::changeStatus(bool status) {
    if (checkY) checkY->setActive(!status);
    if (checkX) checkX->setActive(status);
}

void MissionScript::fields(FieldVisitor& f) {
    f("txtMission", txtMission);
    f("completedMission", completedMission);
}

void MissionScript::setInfo(const std::string& text) {
    if (txtMission) txtMission->text = text;
}

void MissionScript::setState(bool state) {
    if (completedMission) completedMission->changeStatus(state);
}

void LoadInfoMission::fields(FieldVisitor& f) {
    f("missA", missA);
    f("missB", missB);
    f("missC", missC);
}

void LoadInfoMission::setInfoStart(MissionScript* line, const MissionConfig* config) {
    if (!line) return;
    // Without a config the line gets an empty text and the mark for "not achieved", so a panel
    // filled while no manager exists keeps no old words.
    line->setInfo(config ? config->text : std::string());
    line->setState(config && config->state);
}

void LoadInfoMission::setInfoAll() {
    MissionManager* m = MissionManager::Instance.get();
    setInfoStart(missA.get(), m ? &m->infoMissionA() : nullptr);
    setInfoStart(missB.get(), m ? &m->infoMissionB() : nullptr);
    setInfoStart(missC.get(), m ? &m->infoMissionC() : nullptr);
}

void LoadInfoMission::SetCompletedMission(bool stateA, bool stateB, bool stateC) {
    if (missA) missA->setState(stateA);
    if (missB) missB->setState(stateB);
    if (missC) missC->setState(stateC);
}

void PanelMission::fields(FieldVisitor& f) { f("txtLevel", txtLevel); }

void PanelMission::start() {
    if (txtLevel) txtLevel->text = RAMMode::nameUI + "  " + RAMMode::nameLevel;
}

void PanelMission::clickStart() {
    if (GUIManager* gm = GUIManager::Instance.get()) gm->SkipMission();
    gameObject()->setActive(false);
}

void StarRow::fields(FieldVisitor& f) {
    f("stars", stars);
    f("onColor", onColor);
    f("offColor", offColor);
    f("pictures", pictures);
    f("onSprite", onSprite);
    f("offSprite", offSprite);
}

void StarRow::show(int n) {
    // Stars go by position, and a null entry still uses up its place: with n = 2, indexes 0 and 1
    // are lit and index 2 is dark.
    for (size_t i = 0; i < stars.size(); ++i)
        if (stars[i]) stars[i]->color = static_cast<int>(i) < n ? onColor : offColor;
    for (size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i]) pictures[i]->sprite = static_cast<int>(i) < n ? onSprite : offSprite;
}

// ---- MissionManager

void MissionManager::fields(FieldVisitor& f) {
    f("starNum", starNum);
    f("starNumReward", starNumReward);
    f("JC", JC);
    f("starRow", starRow);
    f("missA", missA, kMissionNames);
    f("missB", missB, kMissionNames);
    f("missC", missC, kMissionNames);
    f("rate_health_left", rate_health_left);
    f("completeInSeconds", completeInSeconds);
    f("loadInfo", loadInfo);
}

void MissionManager::providePorts(Ports& ports) { ports.provide<MissionJudgePort>(this, lifeToken()); }

std::string MissionManager::shortDecimal(float v) {
    char buf[32];
    // With no format given, to_chars writes the shortest digits that read back as the same float.
    // It adds no terminating zero, so the string is built from the range up to r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void MissionManager::awake() {
    const std::string& mode = RAMMode::nameMode;
    const int level = levelNumber(RAMMode::nameLevel);
    // Kept as they were before this match: the judgement compares against them to tell a mission
    // achieved for the first time from a repeated one.
    aCur = Store::getInt(missionKey(mode, level, 'A')) == 1;
    bCur = Store::getInt(missionKey(mode, level, 'B')) == 1;
    cCur = Store::getInt(missionKey(mode, level, 'C')) == 1;
    // Must be set before the panels are filled below, because setInfoAll() reads the configs
    // through Instance and not through this object.
    if (!Instance) Instance = this;
    a = b = c = false;
    missAConfig = {tr("mission.kill_all"), aCur, 0};
    missBConfig = {tr("mission.no_boosters"), bCur, 0};
    if (missC == MISSION::HEALTH_LEFT) {
        missC_is_2 = false;
        missCConfig = {Texts::format("mission.health_left", {shortDecimal(rate_health_left)}), cCur, rate_health_left};
    } else {
        missC_is_2 = true;
        missCConfig = {Texts::format("mission.in_seconds", {shortDecimal(completeInSeconds)}), cCur, completeInSeconds};
    }
    for (auto& l : loadInfo)
        if (l) l->setInfoAll();
}

void MissionManager::_setAllMisssion(bool win, const std::string& nameMode, const std::string& nameLevel) {
    // Stored before the judgement, which builds the key of the level's star count from these two
    // names.
    _nameMode = nameMode;
    _nameLevel = nameLevel;
    int stars = checkMissionCompleted(win);
    // A defeat achieves no mission and earns no stars, whatever the fight or
    // the earlier wins hold.
    for (auto& l : loadInfo)
        if (l) l->SetCompletedMission(win && a, win && b, win && c);
    if (starRow) starRow->show(win ? stars : 0);
    Events::emit("mission", {{"a", a}, {"b", b}, {"c", c}, {"stars", stars}, {"num", num}});
}

int MissionManager::checkMissionCompleted(bool win) {
    const std::string& mode = RAMMode::nameMode;
    const int level = levelNumber(RAMMode::nameLevel);
    EnemiesManager* roster = EnemiesManager::Instance.get();
    // A mission whose source is absent (no roster here, no HUD or player below) counts as not
    // achieved.
    a = roster && roster->killAllEnemy();
    if (!aCur && a && win) Store::setInt(missionKey(mode, level, 'A'), 1);
    b = !BoosterManager::UsedSkill;
    if (!bCur && b && win) Store::setInt(missionKey(mode, level, 'B'), 1);
    if (missC_is_2) {
        GUIScreenSpace* hud = GUIScreenSpace::Instance.get();
        c = hud && hud->checkCompleteInSeconds(static_cast<int>(missCConfig.special));
    } else {
        PlayerMovement* p = PlayerMovement::Instance.get();
        // Strictly above the threshold: with rate_health_left at 30, 31 percent passes and exactly
        // 30 does not.
        c = p && rate_health_left < static_cast<float>(p->perHealthLeft());
    }
    if (!cCur && c && win) Store::setInt(missionKey(mode, level, 'C'), 1);

    // Stars join this match with earlier wins, while num counts this match alone. If A and B were
    // achieved before and only C is now, stars is 3 but num grows by 1, which pays 50 coins. num
    // adds to its old value, so judge once per match.
    int stars = ((a || aCur) ? 1 : 0) + ((b || bCur) ? 1 : 0) + ((c || cCur) ? 1 : 0);
    num += (a ? 1 : 0) + (b ? 1 : 0) + (c ? 1 : 0);
    if (starNum) starNum->text = std::to_string(num * 50);
    if (starNumReward) starNumReward->text = std::to_string(num);
    if (JC) JC->text = Texts::format("mission.bonus", {std::to_string(num * 100)});
    if (win) {
        CoinManager::coin += num * 50;
        CoinManager::UpCoin();
        emitCoins(num * 50);
        int state = Store::getInt(levelKey(_nameMode, levelNumber(_nameLevel)));
        // The stored count only goes up: a win worth 2 stars leaves a stored 3 alone. A level
        // still marked kLevelOpen takes whatever count this win gives.
        if (state == kLevelOpen || state < stars) {
            Store::setInt(levelKey(_nameMode, levelNumber(_nameLevel)), stars);
            Store::save();
        }
    }
    return stars;
}

// Pays the win's mission coins a second time. With num = 3 the win gave 150, this adds another
// 150, and the label shows the total of 300.
void MissionManager::DoubleCoin() {
    if (starNum) starNum->text = std::to_string(num * 100);
    CoinManager::coin += num * 50;
    CoinManager::UpCoin();
    emitCoins(num * 50);
}

}  // namespace brunthe
