// The endless match through the headless runner: an autoplayed run counts its
// kills on the HUD and in the summary, and the same seed gives the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HeadlessRun.h"

namespace {

struct EndlessResult {
    int code = -1;
    std::vector<nlohmann::json> spawns;
    nlohmann::json summary;
};

// `name` becomes part of the run's own name, which keeps two runs with equal arguments apart.
EndlessResult endless(const std::string& name, const std::string& args) {
    auto run = brunthe::test::runHeadless("endless-" + name, "--scene EndlessMode --autoplay " + args);
    return {run.code, run.of("spawn"), run.summary};
}

// The endless match shows its kills in the clock's label. If the summary lacks that label the
// empty result cannot match the expected count, so the test fails.
std::string hudCount(const nlohmann::json& summary) {
    for (auto& t : summary["ui"]["texts"])
        if (t["path"] == "GUIManager/Canvas/GUIPlay/TopBar/Clock/txtTime") return t["text"];
    return "";
}

TEST(EndlessRun, TheSameSeedGivesTheSameKillsAndTheHudAndSummaryCountThem) {
    EndlessResult a = endless("a", "--seconds 20 --seed 1");
    EndlessResult b = endless("b", "--seconds 20 --seed 1");
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    int kills = a.summary["match"]["kills"];
    EXPECT_GE(kills, 1) << "an autoplayed fight of 20 s brings at least one replacement";
    // A replacement enters for each kill, so spawn events and kills must be equal in number.
    EXPECT_EQ(static_cast<int>(a.spawns.size()), kills);
    EXPECT_EQ(hudCount(a.summary), " " + std::to_string(kills));
    EXPECT_EQ(b.summary["match"]["kills"], kills);
    // Checked first, because the loop indexes both lists. Equal frames, fighters and points mean
    // the second run repeated the first, not merely its total.
    ASSERT_EQ(a.spawns.size(), b.spawns.size());
    for (size_t i = 0; i < a.spawns.size(); ++i) {
        EXPECT_EQ(a.spawns[i]["frame"], b.spawns[i]["frame"]);
        EXPECT_EQ(a.spawns[i]["fighter"], b.spawns[i]["fighter"]);
        EXPECT_EQ(a.spawns[i]["point"], b.spawns[i]["point"]);
    }
}

}  // namespace
