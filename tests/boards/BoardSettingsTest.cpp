// The board server's settings file and the texts of a request, read and checked
// before anything reaches Redis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardRequests.h"
#include "BoardSettings.h"

using namespace boards;

namespace {

// Both tests call the readers directly, with no server running. Each first feeds accepted input
// and checks the values read, then walks a table of refused inputs. For the settings file and the
// counts, the output is filled beforehand with known values, so a reader that writes before it has
// finished checking is caught.
TEST(BoardSettings, AFileSetsTheBoardsAndLimitsOrSaysWhatIsWrong) {
    BoardSettings s;
    std::string error;
    ASSERT_TRUE(BoardSettings::parse(R"({"boards": [{"id": "stars", "max": 300}], "writesPerMinute": 6})", "s.json",
                                     s, error))
        << error;
    ASSERT_EQ(s.boards.size(), 1u);
    EXPECT_EQ(s.boards[0].max, 300);
    EXPECT_EQ(s.writesPerMinute, 6);
    EXPECT_EQ(s.retryAfterSeconds, BoardSettings::defaults().retryAfterSeconds);
    EXPECT_EQ(s.find("brunthe_totalstars"), nullptr) << "the file's list replaces the built-in one";
    // s still holds the one-board list from the parse above, yet an empty object brings the
    // built-in boards back. Parsing therefore starts from the defaults and not from what the
    // target held.
    ASSERT_TRUE(BoardSettings::parse("{}", "s.json", s, error));
    EXPECT_NE(s.find("brunthe_totalstars"), nullptr);
    EXPECT_NE(s.find("brunthe_best_kills"), nullptr);

    // Each pair is a file's text and a fragment its error must contain. 9007199254740993 is 2^53 +
    // 1, which a double would round to a neighbour, and 18446744073709551615 is 2^64 - 1, which
    // would turn into -1 in a signed 64-bit integer.
    const std::pair<const char*, const char*> refused[] = {
        {"[]", "not a JSON object"},
        {R"({"boards": []})", "\"boards\""},
        {R"({"boards": [{"id": "stars"}]})", "\"max\""},
        {R"({"boards": [{"id": "stars", "max": 1.5}]})", "\"max\""},
        {R"({"boards": [{"id": "Stars!", "max": 1}]})", "'Stars!'"},
        {R"({"boards": [{"id": "stars", "max": -1}]})", "'stars' max"},
        {R"({"boards": [{"id": "stars", "max": 18446744073709551615}]})", "'stars' max"},
        {R"({"boards": [{"id": "stars", "max": 9007199254740993}]})", "'stars' max"},
        {R"({"boards": [{"id": "a", "max": 1}, {"id": "a", "max": 2}]})", "'a' twice"},
        {R"({"writesPerMinute": 0})", "\"writesPerMinute\""},
        {R"({"retryAfterSeconds": "5"})", "\"retryAfterSeconds\""},
        {R"({"writesPerMinute": 99999999999})", "\"writesPerMinute\""},
    };
    for (auto& [text, says] : refused) {
        // A fresh copy for each row, because the size check below needs the two built-in boards.
        // In the row with 'a' twice the first entry is valid by itself, so storing boards while
        // reading would leave one.
        BoardSettings kept = BoardSettings::defaults();
        EXPECT_FALSE(BoardSettings::parse(text, "s.json", kept, error)) << text;
        EXPECT_NE(error.find("s.json"), std::string::npos) << error;
        EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
        EXPECT_EQ(kept.boards.size(), 2u) << "a refused file changes nothing";
    }
}

TEST(BoardRequests, TokensAndCountsAreReadExactly) {
    const std::string id = "0123456789abcdef", secret = std::string(32, 'e');
    std::string gotId, token;
    EXPECT_TRUE(readBearer("Bearer " + id + "." + secret, gotId, token));
    EXPECT_EQ(gotId, id);
    EXPECT_EQ(token, id + "." + secret);
    // The longer entries each break one rule of the good header: the scheme's case, one space, 16
    // lower-case hex digits, a dot, 32 more. The last one has the right length and fails only on
    // its final 'g'.
    for (const std::string& bad : std::vector<std::string>{"", "Bearer", "Bearer " + id, "bearer " + id + "." + secret,
                                  "Bearer " + id + "." + secret + "0", "Bearer " + id + "-" + secret,
                                  "Bearer 0123456789ABCDEF." + secret, "Bearer  " + id + "." + secret,
                                  "Bearer " + id + "." + std::string(31, 'e') + "g"})
        EXPECT_FALSE(readBearer(bad, gotId, token)) << bad;

    int n = -1;
    EXPECT_TRUE(readCount("0", 100, n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(readCount("100", 100, n));
    EXPECT_EQ(n, 100);
    // The limit is inclusive, so 101 is the first number refused. "1e2" equals 100 but is refused
    // for its form, since only plain digits count.
    for (const char* bad : {"", "101", "-1", "+5", "1e2", " 5", "00100000", "9999"}) {
        n = 7;
        EXPECT_FALSE(readCount(bad, 100, n)) << bad;
        EXPECT_EQ(n, 7);
    }
}

}  // namespace
