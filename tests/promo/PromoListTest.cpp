// The promotion list as any text may come: what is kept, what is left out and
// what is no list at all, each with a message naming the place.
#include <gtest/gtest.h>

#include "PromoList.h"

namespace brunthe {

namespace {

// The list is pasted in as raw text between the brackets, so a case can put numbers, null or
// broken entries where objects belong.
std::string entries(const std::string& list) { return R"({"code": 0, "data": {"nativeList": [)" + list + R"(]}, "message": "m", "md5": "x"})"; }
const char* kIcon = R"({"renderType": "ICON", "icon": "http://a/1.png", "id": "1", "open": {"url": "u"}})";
// This entry has no "open" part, and the first case expects it to be kept without a message.
const char* kVideo = R"({"renderType": "video", "video": "https://a/2.mp4", "id": "2"})";

}  // namespace

TEST(PromoList, ReadsAListAndLeavesOutWhatCannotBeShown) {
    // `list` says whether a table comes back at all, `kept` how many entries it holds. A bad entry
    // or a wrong "code" costs only itself and a message; a missing or mistyped data or nativeList,
    // text that is not an object, or too much depth or length gives no table.
    struct Case {
        std::string text;
        bool list;
        size_t kept;
        const char* problem;  // part of the first message, or "" for none
    } cases[] = {
        {entries(std::string(kIcon) + "," + kVideo), true, 2, ""},
        {entries(""), true, 0, ""},
        {entries(R"(3, "x", null)"), true, 0, "data.nativeList[0]: not an object"},
        {entries(R"({"renderType": "icon", "icon": "file:///etc/passwd", "id": "a"})"), true, 0, "data.nativeList[0].icon: no http"},
        {entries(R"({"renderType": "icon", "icon": "http://a/b c.png"})"), true, 0, ".icon: no http"},
        {entries(R"({"renderType": "icon", "icon": 5})"), true, 0, "data.nativeList[0].icon: not a text"},
        {entries(std::string(R"({"renderType": "icon", "icon": "http://a/1.png", "open": 3})")), true, 1, ".open: not an object"},
        {R"({"code": "zero", "data": {"nativeList": []}})", true, 0, "code: not a whole number"},
        {R"({"data": {"nativeList": {}}})", false, 0, "data.nativeList: missing or not a list"},
        {R"({"code": 0})", false, 0, "data: missing"},
        {R"([1, 2])", false, 0, "not a JSON object"},
        {R"({"data": )", false, 0, "not a JSON object"},
        {std::string(40, '[') + std::string(40, ']'), false, 0, "nested deeper"},
        {std::string(PromoList::kMaxBytes + 1, ' '), false, 0, "longer than"},
    };
    for (const Case& c : cases) {
        // The trace is cut to 80 characters because one case is longer than kMaxBytes.
        SCOPED_TRACE(c.text.substr(0, 80));
        PromoParse p = PromoList::parse(c.text, "list.json");
        EXPECT_EQ(p.table.has_value(), c.list);
        if (p.table) {
            EXPECT_EQ(p.table->nativeList.size(), c.kept);
        }
        if (*c.problem) {
            ASSERT_FALSE(p.problems.empty());
            // Only the first message is compared, so with several bad entries it has to name index
            // 0, the earliest.
            EXPECT_NE(p.problems[0].find(c.problem), std::string::npos) << p.problems[0];
            EXPECT_EQ(p.problems[0].rfind("list.json: ", 0), 0u);
        } else {
            // The streamed message is evaluated only when the check fails, so problems[0] is not
            // read from an empty list.
            EXPECT_TRUE(p.problems.empty()) << p.problems[0];
        }
    }
    PromoParse good = PromoList::parse(entries(std::string(kIcon) + "," + kVideo), "s");
    EXPECT_TRUE(good.table->nativeList[0].isIcon());  // any letter case
    EXPECT_FALSE(good.table->nativeList[1].isIcon());
    EXPECT_EQ(good.table->nativeList[0].open.url, "u");
    EXPECT_EQ(good.table->message, "m");
}

TEST(PromoList, ALongListKeepsItsFirstEntriesAndTheHashIsFixed) {
    std::string many;
    // The comma goes before each entry but the first. All 100 are identical, so repeated ids must
    // not be merged for the size to reach kMaxEntries.
    for (int i = 0; i < 100; ++i) many += std::string(i ? "," : "") + kIcon;
    PromoParse p = PromoList::parse(entries(many), "s");
    ASSERT_TRUE(p.table);
    EXPECT_EQ(p.table->nativeList.size(), PromoList::kMaxEntries);
    // FNV-1a: the cache's names stay the same from build to build.
    EXPECT_EQ(promoHash(""), 2166136261u);
    // The name is the hash of the whole address in decimal digits, so no slash or dot of the
    // address can reach a file name.
    EXPECT_EQ(promoHashName("http://promo.brunthe.test/icons/sky_koi.png"),
              std::to_string(promoHash("http://promo.brunthe.test/icons/sky_koi.png")));
    EXPECT_NE(promoHash("http://a/1.png"), promoHash("http://a/2.png"));
}

}  // namespace brunthe
