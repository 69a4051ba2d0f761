// First-run set-up, level-key rules, channel text, key builders and the boot of
// a scene, on a real store file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "BadLogic.h"
#include "Boot.h"
#include "CoinManager.h"
#include "Events.h"
#include "FirstRun.h"
#include "LevelKeys.h"
#include "RAMMode.h"
#include "Records.h"
#include "Sta.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TempFolder.h"
#include "Time.h"

using namespace brunthe;
using Snapshot = std::map<std::string, Store::Value>;

namespace {

// The first-run rows, written out by hand from the key table of the design.
Snapshot firstRunRows(int coins, int day, int month) {
    // A row matches only if kind and value both agree: GAMESPEED has to be a float and the others
    // ints. Only the coins and the date vary; the year is not stored.
    return {{"FirstTimePlayGame", 1}, {"Classic1", 4},       {"COIN", coins},       {"MUSIC", 1},
            {"SOUND", 1},             {"VIBRATION", 0},      {"BOOSTER_HEALTH", 1}, {"BOOSTER_STRENGH", 1},
            {"BOOSTER_KILL", 1},      {"DAYLATE", day},      {"MONTHLATE", month},  {"DAYCOUNT", 1},
            {"GAMESPEED", 0.6f},      {"Classicunlocked", 1}, {"WATCHADNUM", 5}};
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<test::TempStore>(test::perTest("core"));
        Records::resetAll();
        setBootSucai(false);
        // A fixed date makes DAYLATE 14 and MONTHLATE 3 on whatever day the tests run.
        LocalDate::setOverride({2026, 3, 14});
        // Stopped on purpose, so that a scale of 1 afterwards can only come from the code under
        // test.
        Time::timeScale = 0.0f;
    }
    // The date override, boot switch, summaries and time scale are shared by the whole process and
    // would leak into the next test.
    void TearDown() override {
        store.reset();
        LocalDate::clearOverride();
        setBootSucai(false);
        Events::clearSummaries();
        Time::timeScale = 1.0f;
    }
    // What is on disk, not only in memory.
    Snapshot onDisk() {
        // Reopening drops changes that were not saved, so a call to onDisk also sets the store in
        // memory back to its last saved state.
        store->reopen();
        return Store::all();
    }
    void seed(const Snapshot& s) {
        for (auto& [k, v] : s) {
            // Each value is written with the setter of its own kind, since later comparisons tell
            // an int from a float. The last branch throws if the value is not a string.
            if (auto* i = std::get_if<int>(&v)) Store::setInt(k, *i);
            else if (auto* f = std::get_if<float>(&v)) Store::setFloat(k, *f);
            else Store::setString(k, std::get<std::string>(v));
        }
        // Saved so that the rows survive the reopen in onDisk. A failed ASSERT here leaves only
        // this helper; the calling test goes on.
        ASSERT_TRUE(Store::save());
    }
    std::unique_ptr<test::TempStore> store;
};

}  // namespace

TEST_F(ProgressTest, EmptyStoreGetsExactlyTheFirstRunValues) {
    FirstRunResult r = FirstRunSetup(false, "");
    EXPECT_TRUE(r.firstTimePlayGame);
    EXPECT_FALSE(r.loadLevel);
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(BadLogic::speedVelocity, 0.6f);
    EXPECT_EQ(CoinManager::coin, 100);
    EXPECT_EQ(onDisk(), firstRunRows(100, 14, 3));  // saved, kinds included (0.6 is a float)
    // Only level 1 of Classic is open.
    EXPECT_EQ(levelState("Classic", 1), 4);
    EXPECT_EQ(levelState("Classic", 2), 0);
    EXPECT_EQ(levelState("Warrior", 1), 0);
    EXPECT_TRUE(isModeUnlocked("Classic"));
    EXPECT_FALSE(isModeUnlocked("Warrior"));

    // The key table agrees: every written key has the kind and value found on disk.
    Snapshot rows = firstRunRows(100, 14, 3);
    for (const StoredKey& k : storedKeyTable()) {
        SCOPED_TRACE(k.name);
        // Checked both ways: a key marked NotWritten must be missing from the rows, and any other
        // key must be there with the same kind and value.
        if (k.firstRun == FirstRun::NotWritten) {
            EXPECT_EQ(rows.count(k.name), 0u);
            continue;
        }
        ASSERT_EQ(rows.count(k.name), 1u);
        EXPECT_EQ(firstRunValue(k, false, {2026, 3, 14}), rows[k.name]);
    }
}

// A played store that lost rows, or all of them, is not a first run: its
// progress comes back from the last good copy, and the first-run save never
// replaces that copy.
TEST_F(ProgressTest, APlayedStoreThatLostRowsIsNotTakenForAFirstRun) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool";
    const char* losses[] = {"DELETE FROM prefs WHERE key IN ('FirstTimePlayGame', 'COIN', 'Classic1')",
                            "DELETE FROM prefs"};
    for (const char* loss : losses) {
        SCOPED_TRACE(loss);
        // `loss` refers to an element of the array, so the subtraction gives its index, 0 or 1,
        // and each loss gets a folder of its own.
        test::TempFolder dir(test::perTest("core") + "-" + std::to_string(&loss - losses));
        Store::open(dir.string(), firstRunKeys());
        FirstRunSetup(false, "");
        Store::setInt(keys::COIN, 250);
        Store::setInt("Classic3", 2);
        ASSERT_TRUE(Store::save());
        // Taken after the save: these rows, with 250 coins and 2 stars on Classic3, are what has
        // to come back.
        Snapshot played = Store::all();
        // Closed before the outside tool edits the file, and opened again below, so that the loss
        // is met on opening as at a new start of the game.
        Store::close();
        std::string cmd = "sqlite3 '" + (dir / "prefs.db").string() + "' \"" + loss + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0);

        Store::open(dir.string(), firstRunKeys());
        FirstRunResult r = FirstRunSetup(false, "");
        EXPECT_FALSE(r.firstTimePlayGame);
        EXPECT_EQ(CoinManager::coin, 250);
        // A second round of closing and opening shows that the recovered rows last, and that the
        // set-up in between did not put first-run values in their place.
        Store::close();
        Store::open(dir.string(), firstRunKeys());
        EXPECT_EQ(Store::all(), played);
        Store::close();
    }
}

TEST_F(ProgressTest, FirstRunFlagAndShowcaseSwitch) {
    struct Case {
        const char* name;
        Snapshot before;
        bool isSucai;
        bool rerun;
        int coins;
    };
    const Snapshot played = {{"FirstTimePlayGame", 1}, {"COIN", 250}, {"MUSIC", 0}, {"Classic3", 2}, {"GAMESPEED", 0.9f}};
    // Only the value 1 marks a played store; 2 differs from `played` in nothing else, so the flag
    // alone decides that row.
    Snapshot two = played;
    two["FirstTimePlayGame"] = 2;
    const Case cases[] = {
        {"fresh store", {}, false, true, 100},
        {"fresh store, showcase", {}, true, true, 99999},
        {"played store, showcase changes nothing", played, true, false, 250},
        {"played store", played, false, false, 250},
        {"flag 2 is a first run again", two, false, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store::deleteAll();
        seed(c.before);
        // Zero shows whether the set-up touched the speed. On a played store it stays 0 although
        // GAMESPEED holds 0.9; reading the stored option is left to bootScene.
        BadLogic::speedVelocity = 0.0f;
        FirstRunResult r = FirstRunSetup(c.isSucai, "");
        EXPECT_EQ(r.firstTimePlayGame, c.rerun);
        EXPECT_EQ(CoinManager::coin, c.coins);
        // A first run writes over its own keys and leaves the others. With flag 2, COIN goes from
        // 250 to 100, MUSIC from 0 to 1 and GAMESPEED from 0.9 to 0.6, while Classic3 keeps its 2
        // stars.
        Snapshot expected = c.before;
        if (c.rerun)
            for (auto& [k, v] : firstRunRows(c.coins, 14, 3)) expected[k] = v;
        EXPECT_EQ(onDisk(), expected);
        EXPECT_EQ(BadLogic::speedVelocity, c.rerun ? 0.6f : 0.0f);
    }
}

TEST_F(ProgressTest, ToLevelAsksForTheLevelList) {
    // The flag is seeded too, so this is a played store. ToLevel asks for the list at 1 and not at
    // 2.
    seed({{"FirstTimePlayGame", 1}, {"ToLevel", 1}});
    EXPECT_TRUE(FirstRunSetup(false, "").loadLevel);
    Store::setInt("ToLevel", 2);
    EXPECT_FALSE(FirstRunSetup(false, "").loadLevel);
}

TEST_F(ProgressTest, ChannelSetsTheTitleOnlyForExactOppo) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Brunthe"}, {"oppo", "Velkor"}, {"Oppo", "Brunthe"}, {"OPPO", "Brunthe"},
        {"oppo ", "Brunthe"}, {"vivo", "Brunthe"},
    };
    // Only the first pass meets an empty store; the others run on the rows it wrote, so one set of
    // first-run rows is expected after the loop.
    for (auto [channel, title] : cases) {
        SCOPED_TRACE(channel);
        FirstRunResult r = FirstRunSetup(false, channel);
        EXPECT_EQ(r.channel, channel);
        EXPECT_EQ(r.titleText, title);
    }
    EXPECT_EQ(Store::all(), firstRunRows(100, 14, 3));  // the channel is never stored
}

TEST_F(ProgressTest, LevelKeyRules) {
    // Stars: each row is a sequence of results on one level, from a stored start.
    struct Stars {
        int start;
        std::vector<int> wins;
        int expected;
    };
    // 4 marks a level that is open but not won, so the first win replaces it even though it is
    // smaller: 4, then 2, and the later 1 does not lower it. After that only a better result
    // counts. Results outside 1 to 3 change nothing, as 0, 4 and -1 on a stored 2 show.
    const Stars stars[] = {
        {4, {2, 1}, 2}, {4, {2, 3}, 3}, {4, {1}, 1}, {4, {3, 3, 1}, 3}, {0, {2}, 2}, {2, {0, 4, -1}, 2},
    };
    for (const Stars& s : stars) {
        Store::setInt("Classic5", s.start);
        for (int n : s.wins) recordStars("Classic", 5, n);
        EXPECT_EQ(Store::getInt("Classic5"), s.expected) << "start " << s.start << ", " << s.wins.size() << " wins";
    }

    // Opening never lowers a level.
    const std::pair<int, int> open[] = {{0, 4}, {4, 4}, {1, 1}, {3, 3}};
    for (auto [before, after] : open) {
        Store::setInt("Warrior2", before);
        // The return value tells whether the level was opened by this call: true from 0, false
        // when it was already open or won.
        EXPECT_EQ(openLevel("Warrior", 2), before == 0);
        EXPECT_EQ(Store::getInt("Warrior2"), after);
    }

    unlockModeReached("Warrior");
    EXPECT_EQ(Store::getInt("Warriorunlocked"), 1);
    EXPECT_EQ(Store::getInt("Warrior1"), 4);
    // Reaching a mode opens its first level only if it is still closed, so the 3 stars here stay.
    Store::setInt("Legend1", 3);
    unlockModeReached("Legend");
    EXPECT_EQ(Store::getInt("Legend1"), 3);
    // Buying differs from reaching: the first level is set to the open marker 4 even over 2 stored
    // stars.
    Store::setInt("Boss1", 2);
    unlockModeBought("Boss");
    EXPECT_EQ(Store::getInt("Bossunlocked"), 1);
    EXPECT_EQ(Store::getInt("Boss1"), 4);

    // Star totals skip the open marker 4 and levels past maxLevel.
    Store::deleteAll();
    // With maxLevel 6 the sum is 3 + 2 + 0 + 1 = 6: both 4s are left out, and the 3 on level 7
    // lies past the end. With maxLevel 1 only a marker remains, which gives 0.
    const int levels[] = {4, 3, 2, 0, 4, 1, 3};
    for (int i = 0; i < 7; ++i) Store::setInt(levelKey("M", i + 1), levels[i]);
    EXPECT_EQ(modeStarTotal("M", 6), 6);
    EXPECT_EQ(modeStarTotal("M", 1), 0);
    EXPECT_EQ(modeStarTotal("Other", 10), 0);
}

TEST_F(ProgressTest, KeyAndSceneNames) {
    EXPECT_EQ(levelKey("Classic", 1), "Classic1");
    EXPECT_EQ(levelKey("Classic", 10), "Classic10");
    EXPECT_EQ(modeUnlockedKey("Classic"), "Classicunlocked");
    EXPECT_EQ(missionKey("Classic", 10, 'B'), "Classic10MissionB");
    EXPECT_EQ(levelSceneName("Classic", 1), "Classic_1");

    struct Case {
        const char* scene;
        const char* mode;  // nullptr: not a campaign level
        int level;
    };
    // The split is at the last underscore, so My_Mode_3 gives My_Mode and 3. Both sides must be
    // non-empty and the number plain digits without a leading zero; 99999999999 is refused because
    // it does not fit an int.
    const Case cases[] = {
        {"Classic_1", "Classic", 1}, {"Classic_10", "Classic", 10}, {"My_Mode_3", "My_Mode", 3},
        {"EndlessMode", nullptr, 0}, {"2 Player", nullptr, 0},      {"2PlayerBoxer", nullptr, 0},
        {"Classic_01", nullptr, 0},  {"Classic_", nullptr, 0},      {"_3", nullptr, 0},
        {"Classic_3a", nullptr, 0},  {"Classic_-3", nullptr, 0},    {"Classic_99999999999", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        auto p = parseLevelSceneName(c.scene);
        ASSERT_EQ(p.has_value(), c.mode != nullptr);
        if (p) {
            EXPECT_EQ(p->modeKey, c.mode);
            EXPECT_EQ(p->level, c.level);
        }
    }
}

TEST_F(ProgressTest, CoinManagerSavesAtOnce) {
    // A stale value in memory, which GetCoin must replace with the stored one.
    CoinManager::coin = 7;
    CoinManager::GetCoin();
    EXPECT_EQ(CoinManager::coin, 0);  // no "COIN" stored
    CoinManager::coin += 150;
    CoinManager::UpCoin();
    CoinManager::totalStar = 12;
    CoinManager::UpTotalStar();
    Store::setInt("COIN", 1);  // unsaved change, lost at reopen
    // COIN reads 150 after the reopen because UpCoin saved it by itself; the 1 set just before
    // never reached the disk.
    EXPECT_EQ(onDisk(), (Snapshot{{"COIN", 150}, {"TOTALSTAR", 12}}));
    CoinManager::GetToltalStar();
    EXPECT_EQ(CoinManager::totalStar, 12);
}

TEST_F(ProgressTest, BootSetsTheSelectionAsALevelButtonWould) {
    struct Case {
        const char* scene;
        const char* mode;
        const char* level;
        const char* next;
        const char* ui;
        int maxlevel;
        float speed;
    };
    // The next mode and the level count of 10 come from the shipped catalogue, so these rows
    // change with it: Classic leads to Warrior, Warrior to Legend, and Legend to none.
    const Case cases[] = {
        {"Sandbox", "Classic", "1", "", "Classic", 0, 0.6f},  // not a level: defaults stay
        {"Classic_1", "Classic", "1", "Warrior", "Classic", 10, 0.6f},
        {"Warrior_3", "Warrior", "3", "Legend", "Warrior", 10, 0.6f},
        {"Legend_10", "Legend", "10", "", "Legend", 10, 0.6f},
        {"Nowhere_2", "Classic", "1", "", "Classic", 0, 0.6f},  // unknown mode: selection kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Store::deleteAll();
        // The selection is static; without the reset, Nowhere_2 would keep Legend from the row
        // before instead of the defaults.
        Records::resetAll();
        bootScene(c.scene);
        EXPECT_EQ(RAMMode::nameMode, c.mode);
        EXPECT_EQ(RAMMode::nameLevel, c.level);
        EXPECT_EQ(RAMMode::keyModeNext, c.next);
        EXPECT_EQ(RAMMode::nameUI, c.ui);
        EXPECT_EQ(RAMMode::maxlevel, c.maxlevel);
        EXPECT_EQ(BadLogic::speedVelocity, c.speed);
        // bootScene runs the first-run set-up itself, even for a scene that is not a level.
        EXPECT_EQ(Store::all(), firstRunRows(100, 14, 3));
    }
    // The speed comes from the stored option, also on a later run.
    Store::setFloat("GAMESPEED", 1.25f);
    bootScene("Classic_2");
    EXPECT_EQ(BadLogic::speedVelocity, 1.25f);

    // The showcase coins are given only on a first run, so the store has to be emptied before the
    // switch can show.
    Store::deleteAll();
    setBootSucai(true);
    bootScene("Sandbox");
    EXPECT_EQ(onDisk(), firstRunRows(99999, 14, 3));
}

TEST_F(ProgressTest, SummariesNameEveryFieldWithItsDefault) {
    Events::clearSummaries();
    Records::addSummaries();
    nlohmann::json s = Events::summary();
    // The whole object is compared, so a field that is added, renamed or given another default
    // fails here until the text is changed too.
    EXPECT_EQ(s["BadLogic"], nlohmann::json::parse(R"({"win":false,"lose":false,"pause":false,"ranger":0.8,
        "rangerMoveScript":6.0,"boosterStengh":false,"useHealth":false,"powerOfStick":2000.0,
        "isVibration":false,"speedVelocity":0.0})"));
    EXPECT_EQ(s["Sta"], nlohmann::json::parse(R"({"isReady":false,"backNum":0,"isReady2":false,"isNewDay":false,
        "isPlayAD":false,"isJS":false,"isReadyDouble":false,"isResur":false})"));
    EXPECT_EQ(s["CoinManager"], nlohmann::json::parse(R"({"coin":0,"totalStar":0})"));
    EXPECT_EQ(s["RAMMode"], nlohmann::json::parse(R"({"nameMode":"Classic","nameLevel":"1","nameUI":"Classic",
        "keyModeNext":"","maxlevel":0,"replayLevel":false,"MODEINFOS":null,"CURMODEINFO":null})"));
    // Values are read at the end of the run, not at registration.
    BadLogic::speedVelocity = 0.6f;
    Sta::backNum = 2;
    // 0.6f widened to a double is about 0.60000002 and would not equal 0.6, so the summary has to
    // give floats as their short decimal value.
    EXPECT_EQ(Events::summary()["BadLogic"]["speedVelocity"], 0.6);
    EXPECT_EQ(Events::summary()["Sta"]["backNum"], 2);
}
