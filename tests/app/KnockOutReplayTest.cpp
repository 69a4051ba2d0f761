// The end screen's replay of the last knock-out, pressed in a headless run:
// it shows the final blow, takes its pictures, and leaves the game as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HeadlessRun.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Played : brunthe::test::RunResult {
    json endScreen() const { return screen("end", true); }
};

Played play(const std::string& name, double seconds, const json& input, bool shots = false) {
    // A fresh data folder opens the level on its tutorial: never again, on the second frame.
    json actions = input;
    actions.insert(actions.begin(), json{{"t", 2.0 / 60}, {"press", "TutorialManager.NeverShowAgain"}});
    // The run's folder is the only difference two runs' outputs may show.
    auto folder = std::make_shared<brunthe::test::TempFolder>("knockout-" + name);
    fs::create_directories(*folder / "shots");
    const std::string picture = shots ? " --screenshots " + (*folder / "shots").string() + " --every 0.25" : "";
    Played r{brunthe::test::runHeadlessIn(
        *folder, "--scene Classic_1 --autoplay --seed 1 --seconds " + std::to_string(seconds) + picture,
        brunthe::test::RunOptions().withInput(actions.dump()).hidingFolder())};
    r.folder = folder;
    return r;
}

json press(double t, const std::string& method) { return {{"t", t}, {"press", method}}; }

TEST(KnockOutReplay, TheReplayShowsTheFinalBlowAndTheGameComesBackAsItWas) {
    // The fight is chaotic: the first start of it that reaches the end screen.
    json start;
    double endAt = -1;
    for (double t : {1.0, 1.5, 2.0, 2.5}) {
        start = json::array({press(t, "SkipMission")});
        Played probe = play("probe", 60, start);
        ASSERT_EQ(probe.code, 0);
        if (json end = probe.endScreen(); !end.is_null()) {
            endAt = end["t"];
            break;
        }
    }
    ASSERT_GT(endAt, 0) << "autoplay ends Classic_1 from one of its starts";

    json input = start;
    input.push_back(press(endAt + 1, "replayKnockOut"));
    const double seconds = endAt + 4;
    Played r = play("replayed", seconds, input, true);
    Played plain = play("plain", seconds, start);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(plain.code, 0);

    auto replays = r.of("replay");
    ASSERT_EQ(replays.size(), 2u);
    const json& begin = replays[0];
    const json& end = replays[1];
    EXPECT_EQ(begin["state"], "start");
    EXPECT_EQ(end["state"], "end");
    EXPECT_TRUE(end["same"]) << "the replay comes back to the game it left";
    EXPECT_NEAR(begin["t"].get<double>(), endAt + 1, 1e-6);
    const double from = begin["from"], to = begin["to"];
    EXPECT_NEAR(to - from, 3.8, 1e-6) << "3 s before the knock-out and 0.8 s after it";

    // The final blow: the last damage that took a fighter's last health.
    json last;
    for (auto& e : r.of("damage"))
        if (e["t"].get<double>() <= endAt && e["dame"].get<int>() >= e["health"].get<int>()) last = e;
    ASSERT_FALSE(last.is_null());
    EXPECT_GE(last["t"].get<double>(), from);
    EXPECT_LE(last["t"].get<double>(), to);
    EXPECT_NEAR(last["t"].get<double>(), begin["knockOut"].get<double>(), 1e-6);

    // A picture every quarter second of the shown seconds, each one written.
    std::vector<double> shown;
    for (auto& s : r.of("screenshot"))
        if (s.value("replay", false)) {
            shown.push_back(s["at"]);
            std::string path = s["path"];
            EXPECT_TRUE(fs::exists(r.dir / path.substr(4))) << path;
            EXPECT_EQ(s["t"], begin["t"]) << "told once the replay is over, at the moment it was asked for";
        }
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown.front(), from, 1.0 / 60);
    EXPECT_LE(shown.back(), to + 1e-9);
    EXPECT_EQ(static_cast<int>(shown.size()), static_cast<int>((to - from) / 0.25) + 1);

    // Everything else is the run without the replay (and without pictures):
    // the events but the click (and the button's sound), the replay's and the
    // pictures', and the summary.
    std::vector<json> rest;
    json clickFrame;
    for (auto& e : r.events)
        if (e["ev"] == "ui_click" && e.value("path", "").find("btnReplay") != std::string::npos) clickFrame = e["frame"];
    for (auto& e : r.events)
        if (e["ev"] != "replay" && e["ev"] != "screenshot" &&
            !(e["ev"] == "ui_click" && e.value("path", "").find("btnReplay") != std::string::npos) &&
            !(e["ev"] == "sound" && e.value("clip", "") == "button" && e["frame"] == clickFrame))
            rest.push_back(e);
    EXPECT_TRUE(rest == plain.events) << "the run goes on as if the replay had not been shown";
    EXPECT_EQ(r.summaryText, plain.summaryText);
}

}  // namespace
