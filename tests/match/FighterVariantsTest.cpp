// The versus and boxing fighters are written from player.json and enemy.json
// by scripts/fighter-variants; a change to either source that the derived
// templates have not followed fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(FighterVariants, TheDerivedTemplatesFollowTheirSources) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 on this machine";
    const std::string cmd = std::string("python3 ") + BRUNTHE_SOURCE_CONTENT + "/../scripts/fighter-variants --check";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run scripts/fighter-variants after changing player.json or enemy.json";
}
