// The screens around a fight: the adverts each end opens, the endless best
// kill, the revive offer and the revive, the next button's rule, the pause
// screen of the endless match and the title's continue entry.
#include <gtest/gtest.h>

#include <algorithm>

#include "BadLogic.h"
#include "CoinManager.h"
#include "EndlessModeManager.h"
#include "EndScreens.h"
#include "MatchWorld.h"
#include "MovementScript.h"
#include "RAMMode.h"
#include "Sta.h"
#include "StoredKeys.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// The part of the list from `from` on. A `from` beyond the end is cut back to the size, so the
// result is empty and not out of range: 3 entries from 5 give none.
std::vector<std::string> after(const std::vector<std::string>& all, size_t from) {
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

// A lost match with the revive offer up.
void lose(MatchWorld& m) {
    // The assertion at the end leaves only this helper, not the test that called it; a caller goes
    // on even when the offer never came up.
    m.startFight();
    MatchWorld::finish(m.player());
    m.seconds(1.1);
    ASSERT_TRUE(m.screenShown("revive"));
}

}  // namespace

TEST(EndScreens, EachEndOpensItsAdvertsAndTheVideoBoosterAdvertOnlyOnce) {
    struct Case {
        bool win, playAd;
        // The adverts in the order they open. With the booster flag set, a win opens that advert
        // in place of its own, while a defeat opens it first and then its own.
        std::vector<std::string> ads;
    } cases[] = {
        {true, false, {"level_win"}},
        {true, true, {"dj_mfzs"}},
        {false, false, {"level_fail"}},
        {false, true, {"dj_mfzs", "level_fail"}},
    };
    for (const Case& c : cases) {
        MatchWorld m;
        m.open("Classic_1");
        m.startFight();
        // Set once the fight is running, so that it is the end of the match that meets it.
        Sta::isPlayAD = c.playAd;
        // Adverts opened on the way into the fight are counted here and left out of the
        // comparison.
        const size_t before = m.adsOpened().size();
        MatchWorld::finish(c.win ? m.enemies().at(0) : m.player());
        m.seconds(1.1);
        EXPECT_EQ(after(m.adsOpened(), before), c.ads) << (c.win ? "win" : "lose") << " isPlayAD " << c.playAd;
        // Cleared whichever way the match ended, so the next end does not open the booster's
        // advert again.
        EXPECT_FALSE(Sta::isPlayAD);
        EXPECT_FALSE(Sta::isJS);
        EXPECT_EQ(m.shown("GUIManager/GUI_/panelEndgame/Card/Buttons/btnNextLevel"), c.win);
        EXPECT_EQ(m.shown("GUIManager/GUI_/panelEndgame/Card/endgameNormal/rewards"), c.win);
    }
}

TEST(EndScreens, TheEndlessRecordOnlyGrows) {
    // 12 kills against a best of 20 leave 20 shown and stored; 25 replace it in both places; 0
    // against 0 stays 0.
    struct Case {
        int best, kills;
        const char* shownBest;
        int stored;
    } cases[] = {{20, 12, "20", 20}, {20, 25, "25", 25}, {0, 0, "0", 0}};
    for (const Case& c : cases) {
        TestWorld w;
        Store::open("");
        Store::setInt(keys::BESTKILL, c.best);
        // The kills of this run are read from the endless manager's count, so one has to exist,
        // even in this bare world without a level.
        w.engine->createObject("EndlessModeManager")->addComponent<EndlessModeManager>()->count = c.kills;
        GameObject* root = w.engine->createObject("panelEndgame");
        auto* end = root->addComponent<EndGameScript>();
        end->endgameNormal = w.engine->createObject("endgameNormal", root);
        end->endLessModeGo = w.engine->createObject("endLessModeGo", root);
        end->txtBestkill = w.engine->createObject("txtBestkill", root)->addComponent<Text>();
        end->txtCurrentkill = w.engine->createObject("txtCurrentkill", root)->addComponent<Text>();
        // The argument picks the endless panel; the checks below see the normal one hidden and
        // this one shown.
        end->_onLose(true);
        EXPECT_EQ(end->txtBestkill->text, c.shownBest);
        EXPECT_EQ(end->txtCurrentkill->text, std::to_string(c.kills));
        EXPECT_EQ(Store::getInt(keys::BESTKILL), c.stored);
        EXPECT_FALSE(end->endgameNormal->activeSelf());
        EXPECT_TRUE(end->endLessModeGo->activeSelf());
        Store::close();
    }
}

TEST(EndScreens, AReviveVideoThatFailsOrIsNotReadyLeavesTheOfferAndTheFrozenMatch) {
    for (auto setting : {Zk::SimulatedPhone::AdSetting::Fail, Zk::SimulatedPhone::AdSetting::NotReady}) {
        MatchWorld m;
        m.open("Classic_1");
        lose(m);
        // Only the revive video's position is changed, and only after the defeat, so the adverts
        // before it behave as usual.
        m.phone.setPosition("level_fail_mfzs", setting);
        m.press("OnWatchResur");
        // Longer than the 2.1 s after which a watched video has its effect in the next test, so a
        // late revive would be caught here.
        m.seconds(3);
        EXPECT_TRUE(m.screenShown("revive"));
        EXPECT_TRUE(m.screenShown("end"));
        EXPECT_TRUE(BadLogic::lose);
        EXPECT_EQ(Time::timeScale, 0.0f);
        EXPECT_TRUE(m.player()->deathed);
    }
}

TEST(EndScreens, AWatchedVideoRevivesAtFullHealthWithStrength) {
    MatchWorld m;
    m.open("Classic_1");
    lose(m);
    m.press("OnWatchResur");
    m.seconds(2.1);  // the video's result
    HealthScript* p = m.player();
    // `dame` counts the damage taken, so 0 is full health.
    EXPECT_EQ(p->dame, 0);
    EXPECT_FALSE(p->deathed);
    EXPECT_FALSE(BadLogic::lose);
    EXPECT_FALSE(BadLogic::pause);
    EXPECT_TRUE(BadLogic::boosterStengh);
    EXPECT_EQ(Time::timeScale, 1.0f);
    // The match is running again as soon as the result is in; the screens are checked one frame
    // later.
    m.frames(1);
    EXPECT_FALSE(m.screenShown("end"));
    EXPECT_FALSE(m.screenShown("revive"));
    EXPECT_TRUE(m.shown("GUIManager/Canvas/GUIPlay"));
    EXPECT_FALSE(m.shown("GUIManager/Canvas/panelWin_Lose/txtNumber")) << "LOSE! is over";
    // The ragdoll stands up again and fights on.
    m.seconds(7);
    // Seven seconds give the fallen body time to get up. Only then is the movement back on and the
    // revive over, and it was recorded just once.
    EXPECT_TRUE(p->movement->enabled());
    EXPECT_FALSE(p->inRevive);
    EXPECT_EQ(m.events.of("revive").size(), 1u);
}

TEST(EndScreens, TheOffersBackButtonClosesItAndLeavesTheLoseScreen) {
    MatchWorld m;
    m.open("Classic_1");
    lose(m);
    m.press("OnBack");
    m.frames(1);
    EXPECT_FALSE(m.screenShown("revive"));
    EXPECT_TRUE(m.screenShown("end"));
    // With the offer refused the player still needs a way on, so the restart button behind it must
    // be within reach.
    EXPECT_TRUE(m.canPress("click_Restart"));
}

TEST(EndScreens, TheNextButtonShowsOnlyAfterAWin) {
    struct Case {
        // A shown defeat title hides the button, and a win title alone shows it. With neither up
        // the button is left as it was, which the last two cases check from both starting states.
        bool win, fail, nextBefore, nextAfter;
    } cases[] = {
        {false, true, true, false},
        {true, false, false, true},
        {true, true, true, false},  // the defeat title wins
        {false, false, true, true},
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        TestWorld w;
        GameObject* root = w.engine->createObject("panelEndgame");
        auto* hide = root->addComponent<Hide>();
        hide->win = w.engine->createObject("titleWin", root);
        hide->fail = w.engine->createObject("titleLose", root);
        hide->next = w.engine->createObject("btnNextLevel", root);
        hide->win->setActive(c.win);
        hide->fail->setActive(c.fail);
        hide->next->setActive(c.nextBefore);
        w.frames(1);
        EXPECT_EQ(hide->next->activeSelf(), c.nextAfter) << c.win << c.fail << c.nextBefore;
    }
}

TEST(EndScreens, TheEndlessPauseScreenCoversTheBoostersAsAWhole) {
    MatchWorld m;
    m.open("Classic_1");
    m.controller().EndlessMode = true;
    m.roster().endlessMode = true;
    // The endless match skips the missions: it opens by itself after about 0.5 s and the 4 s
    // countdown is over before the pause is pressed.
    m.seconds(5);
    m.press("clickPause");
    const char* slots = "GUIManager/GUI_/panelPause/Card/Boosters/";
    // One cover lies over all the slots, so the covers of the single slots must stay off beneath
    // it.
    EXPECT_TRUE(m.shown(std::string(slots) + "blockEndless"));
    for (const char* s : {"bthealth", "btste", "btkill"})
        EXPECT_FALSE(m.shown(std::string(slots) + s + "/Cover")) << s;
    // Asks for every slot's cover at once; in the endless match the request must have no effect.
    PauseGameScript::Instance->setStateBlock(true, true, true);
    for (const char* s : {"bthealth", "btste", "btkill"}) EXPECT_FALSE(m.shown(std::string(slots) + s + "/Cover"));
}

TEST(EndScreens, ThePauseScreenCoversTheSlotsWithoutStock) {
    MatchWorld m;
    m.boot("Classic_1");
    // Only this stock is emptied, and before the scene loads, so just its slot may be covered.
    Store::setInt(keys::BOOSTER_STRENGH, 0);
    m.load();
    m.startFight();
    m.press("clickPause");
    const char* slots = "GUIManager/GUI_/panelPause/Card/Boosters/";
    EXPECT_FALSE(m.shown(std::string(slots) + "blockEndless"));
    EXPECT_FALSE(m.shown(std::string(slots) + "bthealth/Cover"));
    EXPECT_TRUE(m.shown(std::string(slots) + "btste/Cover"));
    EXPECT_FALSE(m.shown(std::string(slots) + "btkill/Cover"));
}

TEST(EndScreens, TheContinueEntryReopensTheLastLevelStarted) {
    // Without a stored mode the entry shows its fixed text and the press does nothing; with
    // Classic 2 stored it opens that level.
    struct Case {
        const char* mode;
        int level;
        const char* info;
    } cases[] = {{"", 0, "< 不可选的 >"}, {"Classic", 2, "< Classic 2 >"}};
    for (const Case& c : cases) {
        MatchWorld m;
        m.boot("Classic_1");  // the run's catalogue
        Store::setString(keys::MODE_CONTINUE, c.mode);
        Store::setInt(keys::LEVEL_CONTINUE, c.level);
        Store::setInt(keys::BESTKILL, 9);
        GameObject* root = m.w.engine->createObject("Continue");
        auto* cont = root->addComponent<ContinueScript>();
        cont->txtInfo = m.w.engine->createObject("txtInfo", root)->addComponent<Text>();
        cont->txtbestKIll = m.w.engine->createObject("txtbestKIll", root)->addComponent<Text>();
        m.frames(1);
        EXPECT_EQ(cont->txtInfo->text, c.info);
        EXPECT_EQ(cont->txtbestKIll->text, "< best kill = 9 >");
        // A level neither case leads to: after the press, "2" shows that the entry chose the level
        // and "7" that it left the selection alone.
        RAMMode::nameLevel = "7";
        cont->OnClickContinue();
        m.seconds(0.6);
        if (c.level) {
            EXPECT_EQ(m.w.engine->sceneName(), "Classic_2");
            EXPECT_EQ(RAMMode::nameLevel, "2");
        } else {
            EXPECT_EQ(m.w.engine->sceneName(), "");
            EXPECT_EQ(RAMMode::nameLevel, "7");
        }
    }
}

// A game started afresh knows the mode's level count and the mode after it only
// from the continue entry: winning the mode's last level through it must end the
// mode as a level button's way in does.
TEST(EndScreens, ContinueIntoAModesLastLevelAndWinEndsTheMode) {
    // The selection before the press: a fresh start of the game, or one left
    // by browsing another mode's levels.
    MODEINFO fresh, legend;
    // `fresh` keeps the default level count, as nothing was selected yet; `legend` brings the
    // count of a different mode. Neither may reach the continued match.
    fresh.keyMode = fresh.nameUI = "Classic";
    legend.keyMode = legend.nameUI = "Legend";
    legend.maxLevel = 10;
    for (const MODEINFO* earlier : {&fresh, &legend}) {
        SCOPED_TRACE(earlier->keyMode);
        MatchWorld m;
        m.boot("Classic_1");
        Store::setString(keys::MODE_CONTINUE, "Classic");
        Store::setInt(keys::LEVEL_CONTINUE, 10);
        Store::setInt("Classic10", 4);
        // Done before the press, so the entry has to replace the whole selection and not only the
        // level's name.
        RAMMode::selectMode(*earlier);
        RAMMode::nameLevel = "1";
        GameObject* root = m.w.engine->createObject("Continue");
        auto* cont = root->addComponent<ContinueScript>();
        m.frames(1);
        cont->OnClickContinue();
        m.seconds(0.6);
        ASSERT_EQ(m.w.engine->sceneName(), "Classic_10");
        // Without the right count the win below would not be seen as the mode's last, and without
        // the next mode's key there would be nothing to unlock.
        EXPECT_EQ(RAMMode::maxlevel, 10);
        EXPECT_EQ(RAMMode::keyModeNext, "Warrior");
        m.frames(1);
        EXPECT_EQ(m.object("GUIManager/GUI_/panelMission/Card/Level")->getComponent<Text>()->text, "Classic  10");

        m.startFight();
        const int before = CoinManager::coin;
        for (HealthScript* e : m.enemies()) MatchWorld::finish(e);
        m.seconds(2);
        EXPECT_EQ(m.textsOf("banner"), std::vector<std::string>{"Classic\nCompleted!"});
        EXPECT_EQ(Store::getInt("Warriorunlocked"), 1);
        EXPECT_EQ(Store::getInt("Warrior1"), 4);
        // Asks for the key itself, since reading a missing number could look the same as a stored
        // 0.
        EXPECT_FALSE(Store::hasKey("Classic11")) << "no level after the last one";
        bool bonus = false;
        // Every coin change is searched, because the bonus need not be the last one; for the same
        // reason the total below is only held to at least 50 more.
        for (auto& e : m.events.of("coins")) bonus = bonus || e["delta"] == 50;
        EXPECT_TRUE(bonus);
        EXPECT_GE(CoinManager::coin, before + 50);
        ASSERT_TRUE(m.press("GUIManager.click_NextLevel"));
        m.seconds(0.6);
        EXPECT_EQ(m.w.engine->sceneName(), "Warrior_1");
    }
}
