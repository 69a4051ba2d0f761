// The headless runner's service flags, input action and events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HeadlessRun.h"

using brunthe::test::RunResult;

namespace {

// Empty input means the runner gets no --input flag at all. Each call has a temporary folder of
// its own, kept by the result.
RunResult run(const std::string& name, const std::string& args, const std::string& input = "") {
    return brunthe::test::runHeadless("services-" + name, args, brunthe::test::RunOptions().withInput(input));
}

}  // namespace

TEST(RunnerServices, TheBootAsksTheBridgeForTheChannelAndSetsTheTitle) {
    // The channel is matched by exact case: "oppo" changes the title, while "Oppo" gets the same
    // one as no flag.
    const std::pair<const char*, const char*> cases[] = {{"--channel oppo", "Velkor"}, {"", "Brunthe"},
                                                          {"--channel Oppo", "Brunthe"}};
    for (auto [flag, title] : cases) {
        SCOPED_TRACE(flag);
        RunResult r = run("title", std::string("--scene Demo --frames 2 ") + flag);
        ASSERT_EQ(r.code, 0) << r.output;
        auto phone = r.of("phone");
        ASSERT_FALSE(phone.empty());
        // Index 0 makes this a check of order too: the channel is the first thing asked of the
        // phone side.
        EXPECT_EQ(phone[0]["method"], "getChannel");
        EXPECT_EQ(phone[0]["args"], nlohmann::json::array());
        EXPECT_EQ(r.summary["boot"]["titleText"], title);
    }
}

TEST(RunnerServices, BadServiceFlagsAndActionsExitTwoWithOneReason) {
    // One mistake each: an unknown word, wrong case, no '=', no position, an unknown outcome, and
    // a bad flag after a good one. The expected text "--ad" also matches messages about "--ads".
    const char* flags[] = {"--ads maybe", "--ads READY", "--ad home_mfzs", "--ad =ready", "--ad home_mfzs=often",
                           "--ad home_mfzs=ready --ad dj=no"};
    for (const char* f : flags) {
        SCOPED_TRACE(f);
        RunResult r = run("badflag", std::string("--scene Demo --frames 1 ") + f);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.output.find("brunthe: --ad"), std::string::npos) << r.output;
    }
    RunResult r = run("badaction", "--scene Demo --frames 1", R"([{"t": 0, "adResult": 5}])");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("action 0: field 'adResult': expected a result text"), std::string::npos) << r.output;
}

TEST(RunnerServices, GoodFlagsRunAndAResultForNobodyIsIgnored) {
    RunResult r = run("good", "--scene Demo --seconds 1 --ads notready --ad home_mfzs=fail --ad dj_mfzs=ready",
                R"([{"t": 0.5, "adResult": "home_mfzs#true#1000#s#a#video"}, {"t": 0.6, "adResult": "\u00ff###"}])");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(r.of("adResult").empty());
}

TEST(RunnerServices, TheServicesSceneOpensARewardedVideoAndItsResultComesBack) {
    const std::string click = R"({"t": 0.5, "click": "Canvas/Panel/btnRewarded"})";
    struct Case {
        const char* flags;
        std::string input;
        const char* result;
        double at;
        bool opened;  // "openAd" reached the phone side
    };
    // An opened video answers two seconds after the click, 0.5 + 2 = 2.5; a refusal or --sucai
    // answers at the click with no openAd. A position's own --ad wins over --ads, which is why the
    // second row opens and fails rather than being not ready.
    const Case cases[] = {
        {"", "[" + click + "]", "Success", 2.5, true},
        {"--ads notready --ad home_mfzs=fail", "[" + click + "]", "Failed", 2.5, true},
        {"--ad home_mfzs=notready", "[" + click + "]", "NotReady", 0.5, false},
        {"--sucai --ads notready", "[" + click + "]", "Success", 0.5, false},
        // A raw result text arrives first; the video's own result then finds nobody waiting.
        {"", "[" + click + R"(, {"t": 1.0, "adResult": "home_mfzs#false#7#s#a#video"}])", "Failed", 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " " + c.input);
        RunResult r = run("scene", std::string("--scene Services --seconds 3 ") + c.flags, c.input);
        ASSERT_EQ(r.code, 0) << r.output;
        auto results = r.of("adResult");
        // Three seconds run past 2.5, so in the last row a second event from the video itself
        // would be seen here.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]["position"], "home_mfzs");
        EXPECT_EQ(results[0]["result"], c.result);
        EXPECT_NEAR(results[0]["t"].get<double>(), c.at, 1e-6);
        bool opened = false;
        for (auto& e : r.of("phone")) opened = opened || e["method"] == "openAd";
        EXPECT_EQ(opened, c.opened);
    }
}
