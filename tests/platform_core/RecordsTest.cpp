/*
 * Checks that registered global state can be swept back to its defaults, captured and put back.
 * The first test drives the registry directly through change, save, reset and restore; the second
 * sets a few statics by hand and relies on constructing a TestWorld to clear them.
 */
#include <gtest/gtest.h>

#include <string>

#include "ADManager.h"
#include "BadLogic.h"
#include "BoosterManager.h"
#include "Records.h"
#include "Sound.h"
#include "TestWorld.h"
#include "TitleFlow.h"

namespace brunthe::test {
namespace {

// Names every field that is not at its default.
std::string notAtDefault() {
    std::string out;
    for (const auto& [name, record] : Records::all())
        for (const auto& f : record.fields)
            if (!f->atDefault()) out += name + "::" + f->name() + " ";
    return out;
}

TEST(Records, EveryFieldComesBackToItsDefaultAndAReplayPutsItBack) {
    TestWorld w;
    // With an empty registry the loops below would run zero times and pass without checking a
    // field.
    ASSERT_FALSE(Records::all().empty());
    EXPECT_EQ(notAtDefault(), "");
    const Records::Saved defaults = Records::save();

    for (const auto& [name, record] : Records::all())
        for (const auto& f : record.fields) EXPECT_TRUE(f->change()) << name << "::" << f->name() << " has no other value";
    // A separate pass, run once every field has changed, so it also catches a field put back by
    // changing a later one.
    for (const auto& [name, record] : Records::all())
        for (const auto& f : record.fields) EXPECT_FALSE(f->atDefault()) << name << "::" << f->name();
    const Records::Saved changed = Records::save();
    // Without this difference, the two snapshot comparisons below could pass even if save()
    // captured nothing.
    EXPECT_FALSE(changed == defaults);

    Records::resetAll();
    EXPECT_EQ(notAtDefault(), "");
    EXPECT_TRUE(Records::save() == defaults);

    // What the knock-out replay does at the match's start.
    Records::restore(changed);
    EXPECT_TRUE(Records::save() == changed);
    for (const auto& [name, record] : Records::all())
        for (const auto& f : record.fields) EXPECT_FALSE(f->atDefault()) << name << "::" << f->name();
}

// The values that used to outlive a test: set with a world alive or with none,
// the next world starts from the defaults.
TEST(Records, AFreshTestWorldSeesTheDefaultsWhateverTheTestBeforeItSet) {
    auto setAll = [] {
        BoosterManager::UsedSkill = true;
        Zk::ADManager::isSucai = true;
        Zk::Sound::audioListennerPause = true;
        StartManager::setupRan = true;
        StartManager::linkSharegame = "https://example.com/share";
        BadLogic::win = true;
    };
    for (bool inWorld : {true, false}) {
        SCOPED_TRACE(inWorld ? "set in a world" : "set with no world");
        if (inWorld) {
            // Destroyed at the end of this block, so the values must outlive their world before
            // the next one is built.
            TestWorld before;
            setAll();
        } else {
            setAll();
        }
        TestWorld after;
        EXPECT_FALSE(BoosterManager::UsedSkill);
        EXPECT_FALSE(Zk::ADManager::isSucai);
        EXPECT_FALSE(Zk::Sound::audioListennerPause);
        EXPECT_FALSE(StartManager::setupRan);
        EXPECT_EQ(StartManager::linkSharegame, "");
        EXPECT_FALSE(BadLogic::win);
        // Goes beyond the six values set above: no registered field may differ from its default.
        EXPECT_EQ(notAtDefault(), "");
    }
}

}  // namespace
}  // namespace brunthe::test
