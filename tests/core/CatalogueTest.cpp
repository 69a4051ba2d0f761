// The mode catalogue: SelectModeManager's start-up and lookups, RAMMode's
// registered list, and the catalogue file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "CoinManager.h"
#include "Content.h"
#include "Files.h"
#include "LevelKeys.h"
#include "Log.h"
#include "RAMMode.h"
#include "Records.h"
#include "SelectModeManager.h"
#include "Store.h"
#include "TempFolder.h"
#include "TestWorld.h"

using namespace brunthe;

namespace {

// Records what the manager handed it, and the entry's keyNext at that moment.
class RecordingButton : public ModeButtonBase {
    BRUNTHE_COMPONENT(RecordingButton)
public:
    MODEINFO seen;
    void _SETUP(const MODEINFO& info) override {
        // Copied before the base class runs, so `seen` keeps the entry as it was handed over,
        // whatever happens to the list afterwards. The base call is still needed: this class fills
        // no numStarActive of its own, and the star test reads it.
        seen = info;
        ModeButtonBase::_SETUP(info);
    }
};

// An empty `ui` falls back to the key, so mode("A") is shown as "A", while mode("A", "first")
// keeps the key under another name. Fields not set here, such as price, keep the MODEINFO
// defaults.
MODEINFO mode(const std::string& key, const std::string& ui = "", const std::string& next = "", int maxLevel = 3) {
    MODEINFO m;
    m.keyMode = key;
    m.nameUI = ui.empty() ? key : ui;
    m.keyNext = next;
    m.maxLevel = maxLevel;
    return m;
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Store::open("");
        Records::resetAll();
        // Instance is static and outlives a fixture. A manager registers only while none is there,
        // so each test starts with the place free.
        SelectModeManager::Instance.reset();
    }
    void TearDown() override { Store::close(); }

    // A manager with `buttons` mode buttons over `entries`, started.
    SelectModeManager* makeList(std::vector<MODEINFO> entries, size_t buttons) {
        GameObject* o = world.engine->createObject("ModeList");
        o->setActive(false);  // fields first, then "when created"
        auto* m = o->addComponent<SelectModeManager>();
        // Cleared so that the list holds just what the test passes in; a manager with its default
        // file name and no entries would load the shipped catalogue.
        m->catalogueFile.clear();
        *m->modeINFO = std::move(entries);
        for (size_t i = 0; i < buttons; ++i) {
            GameObject* b = world.engine->createObject("btn" + std::to_string(i), o);
            // The position in bttnMode pairs a button with the entry at the same index, so the
            // order of these calls matters.
            m->bttnMode.emplace_back(b->addComponent<RecordingButton>());
        }
        // Switched on only when entries and buttons are in place; the frame lets start-up finish
        // before the test looks at the result.
        o->setActive(true);
        world.frames(1);
        return m;
    }
    RecordingButton* button(SelectModeManager* m, size_t i) {
        // `i` must be below the number of buttons given to makeList; nothing here checks it.
        return dynamic_cast<RecordingButton*>(m->bttnMode[i].get());
    }

    // Built before SetUp and destroyed after TearDown, so the store is already closed when the
    // world's objects go.
    test::TestWorld world;
};

}  // namespace

TEST_F(CatalogueTest, StartUpChainsKeyNextInListOrderAfterEachButtonSetUp) {
    // Four entries over three buttons: A and B take the key of the entry after them, C has the
    // last button, and D lies past the buttons.
    auto* m = makeList({mode("A", "", "scene-a"), mode("B"), mode("C", "", "Z"), mode("D", "", "kept")}, 3);
    const auto& infos = *RAMMode::MODEINFOS;
    EXPECT_EQ(RAMMode::MODEINFOS.get(), m->modeINFO.get());  // the same list, not a copy
    EXPECT_EQ(infos[0].keyNext, "B");
    EXPECT_EQ(infos[1].keyNext, "C");
    EXPECT_EQ(infos[2].keyNext, "Z");     // the last button's entry keeps the scene value
    EXPECT_EQ(infos[3].keyNext, "kept");  // beyond the buttons: untouched
    EXPECT_EQ(button(m, 0)->seen.keyNext, "scene-a");  // the set-up saw the scene value
    EXPECT_EQ(m->GetKeyNextMode("A"), "B");
    EXPECT_EQ(m->GetKeyNextMode("nothing"), "");
    EXPECT_EQ(m->GetInfoMode("D").keyMode, "");  // only positions with a button are searched
    ASSERT_TRUE(RAMMode::_MODEINFO("D"));        // but the registered list has it
    EXPECT_EQ(RAMMode::_MODEINFO("D")->keyNext, "kept");
}

TEST_F(CatalogueTest, LookupsTakeTheFirstMatchAndHandleUnknownKeys) {
    auto* m = makeList({mode("A", "first"), mode("B", "bee"), mode("A", "second")}, 3);
    EXPECT_EQ(m->GetInfoMode("A").nameUI, "first");
    EXPECT_EQ(m->GetInfoMode("a").nameUI, "");  // exact case

    MODEINFO none = m->GetInfoMode("missing");
    EXPECT_EQ(none.keyMode, "");
    EXPECT_EQ(none.nameUI, "");
    EXPECT_EQ(none.maxLevel, 0);
    EXPECT_EQ(none.price, 0);
    EXPECT_EQ(m->modeINFO->size(), 3u);  // not added

    // Has to come before any successful lookup in this test. _MODEINFO keeps the last entry it
    // found and hands it back on a miss, so after "B" the same call returns B's entry and a
    // non-null result does not prove a match.
    EXPECT_FALSE(RAMMode::_MODEINFO("missing"));  // none found yet: none
    ASSERT_TRUE(RAMMode::_MODEINFO("B"));
    auto again = RAMMode::_MODEINFO("missing");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->nameUI, "bee");  // the previous entry stays
    EXPECT_EQ(RAMMode::_MODEINFO("A")->nameUI, "first");
}

TEST_F(CatalogueTest, StartUpStoresTheStarTotalOfAllButtons) {
    int saves = 0;
    // The listener holds a reference to the local `saves`, so it is removed before the test
    // returns.
    Events::setListener([&](const nlohmann::json& e) { saves += e["ev"] == "save"; });
    // A stale total that start-up has to overwrite, not add to.
    CoinManager::totalStar = 99;
    makeList({mode("A"), mode("B")}, 2);
    EXPECT_EQ(CoinManager::totalStar, 0);
    EXPECT_TRUE(Store::hasKey("TOTALSTAR"));
    EXPECT_EQ(Store::getInt("TOTALSTAR"), 0);
    // One save for the whole start-up, not one for each of the two buttons.
    EXPECT_EQ(saves, 1);

    // A: 4 (open) + 3 + 2 (level 4 is past maxLevel 3); B: 1; C has no button.
    for (auto [k, v] : std::vector<std::pair<const char*, int>>{
             {"A1", 4}, {"A2", 3}, {"A3", 2}, {"A4", 3}, {"B1", 1}, {"C1", 3}})
        Store::setInt(k, v);
    auto* m = makeList({mode("A"), mode("B"), mode("C")}, 2);
    EXPECT_EQ(button(m, 0)->numStarActive, 5);
    EXPECT_EQ(button(m, 1)->numStarActive, 1);
    EXPECT_EQ(Store::getInt("TOTALSTAR"), 6);
    EXPECT_EQ(CoinManager::totalStar, 6);
    Events::setListener({});
}

TEST_F(CatalogueTest, ShortCatalogueIsReportedNotACrash) {
    std::vector<std::string> errors;
    Log::setSink([&](LogLevel l, const std::string& msg) {
        if (l == LogLevel::Error) errors.push_back(msg);
    });
    // Two of the three buttons have no entry, yet a single error is expected. A has no entry after
    // it, so its keyNext stays empty.
    auto* m = makeList({mode("A")}, 3);
    Log::setSink({});
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(m->GetInfoMode("A").keyNext, "");
    EXPECT_EQ(m->GetKeyNextMode("A"), "");
}

TEST_F(CatalogueTest, FirstLiveManagerStaysRegisteredUntilItsSceneIsGone) {
    auto* first = makeList({mode("A")}, 1);
    EXPECT_EQ(SelectModeManager::Instance.get(), first);
    auto* second = makeList({mode("B")}, 1);
    EXPECT_EQ(SelectModeManager::Instance.get(), first);
    // A manager registers at its own start-up. `second` is still alive but is not promoted when
    // `first` goes, so Instance stays empty until `third` starts.
    world.engine->destroy(first->gameObject());
    world.frames(1);
    EXPECT_FALSE(SelectModeManager::Instance);
    auto* third = makeList({mode("C")}, 1);
    EXPECT_EQ(SelectModeManager::Instance.get(), third);
    (void)second;
}

TEST_F(CatalogueTest, ShippedCatalogueHasThreeCampaignModesFromClassic) {
    std::string error;
    ModeList list = loadCatalogue("catalogue.json", error);
    ASSERT_TRUE(list) << error;
    ASSERT_GE(list->size(), 3u);
    EXPECT_EQ((*list)[0].keyMode, "Classic");
    EXPECT_EQ((*list)[0].price, 0);
    std::set<std::string> keys;
    for (const MODEINFO& m : *list) {
        SCOPED_TRACE(m.keyMode);
        EXPECT_TRUE(keys.insert(m.keyMode).second) << "duplicate key";
        EXPECT_EQ(m.maxLevel, 10);
        EXPECT_FALSE(m.nameUI.empty());
        EXPECT_FALSE(m.imageMode.empty());
        EXPECT_EQ(m.keyMode.find('_'), std::string::npos);  // scene names split at '_'
        // Compared by address: the first entry is the free one, checked above, and each later one
        // must have a price.
        if (&m != &list->front()) {
            EXPECT_GT(m.price, 0);
        }
    }

    // A title scene manager with no entries of its own reads the file.
    GameObject* o = world.engine->createObject("ModeList");
    // The object is active, so the manager reads the file as it is added; unlike in makeList, no
    // frame is run before the list is checked.
    auto* mgr = o->addComponent<SelectModeManager>();
    EXPECT_EQ(mgr->modeINFO->size(), list->size());
}

TEST_F(CatalogueTest, BadCatalogueFileNamesFileEntryAndField) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run side by side out of each other's folder.
    test::TempFolder dir("catalogue-" + std::to_string(::getpid()));
    // The content folder is shared by the whole process. The loop below uses only EXPECT, so a
    // failed case still reaches the lines that put it back.
    std::string saved = Files::contentFolder();
    Files::setContentFolder(dir.string());
    struct Case {
        const char* text;
        std::vector<std::string> inMessage;
    };
    // Entries count from 0, so the bad second entry is modes[1]. 4294967296 is 2 to the 32nd, too
    // large for a 32-bit int, and is blamed on its field; 1e400 is beyond even a double, so that
    // row expects no entry or field in the message.
    const Case cases[] = {
        {R"({"modes":[{"keyMode":"A"},{"keyMode":"B","maxLevel":"ten"}]})", {"bad.json", "modes[1]", "maxLevel"}},
        {R"({"modes":[{"keyMode":"A","colour":3}]})", {"bad.json", "modes[0]", "colour"}},
        {R"({"modes":[{"keyMode":"A","price":1.5}]})", {"bad.json", "modes[0]", "price"}},
        {R"({"mode":[]})", {"bad.json", "modes"}},
        {R"({"modes":[3]})", {"bad.json", "modes[0]"}},
        {R"({"modes":[)", {"bad.json"}},
        {R"({"modes":[{"keyMode":"A","price":4294967296}]})", {"bad.json", "modes[0]", "price", "out of range"}},
        {R"({"modes":[{"keyMode":"A","price":1e400}]})", {"bad.json", "number out of range"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before it is loaded.
        std::ofstream(dir / "bad.json", std::ios::trunc) << c.text;
        // Each case rewrites the same file name, so content cached from the case before must be
        // dropped or the new text might not be read.
        Content::clearCache();
        std::string error;
        EXPECT_FALSE(loadCatalogue("bad.json", error));
        for (const auto& part : c.inMessage) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    Files::setContentFolder(saved);
    Content::clearCache();
}
