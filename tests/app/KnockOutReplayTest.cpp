// The end screen's replay of the last knock-out, pressed in a headless run:
// it shows the final blow, takes its pictures, and leaves the game as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Played {
    int code = -1;
    std::vector<json> events;
    std::string summary;
    fs::path dir;

    std::vector<json> of(const std::string& kind) const {
        std::vector<json> out;
        for (auto& e : events)
            if (e["ev"] == kind) out.push_back(e);
        return out;
    }
    json endScreen() const {
        for (auto& e : events)
            if (e["ev"] == "screen" && e["name"] == "end" && e["visible"] == true) return e;
        return nullptr;
    }
};

Played play(const std::string& name, double seconds, const json& input, bool shots = false) {
    fs::path d = fs::path(BRUNTHE_TEST_TMP) / ("knockout-" + name);
    fs::remove_all(d);
    fs::create_directories(d / "shots");
    // A fresh data folder opens the level on its tutorial: never again, on the second frame.
    json actions = input;
    actions.insert(actions.begin(), json{{"t", 2.0 / 60}, {"press", "TutorialManager.NeverShowAgain"}});
    std::ofstream(d / "in.json") << actions.dump();
    std::string cmd = std::string(BRUNTHE_BINARY) + " --headless --scene Classic_1 --autoplay --seed 1 --seconds " +
                      std::to_string(seconds) + " --data-dir " + (d / "data").string() + " --events " +
                      (d / "ev.jsonl").string() + " --summary " + (d / "sum.json").string() + " --input " +
                      (d / "in.json").string() + (shots ? " --screenshots " + (d / "shots").string() + " --every 0.25" : "") +
                      " >" + (d / "out.txt").string() + " 2>&1";
    int status = std::system(cmd.c_str());
    Played r;
    r.code = WEXITSTATUS(status);
    r.dir = d;
    // The run's folder is the only difference two runs' outputs may show.
    auto plain = [&](std::string text) {
        for (size_t at = text.find(d.string()); at != std::string::npos; at = text.find(d.string()))
            text.replace(at, d.string().size(), "DIR");
        return text;
    };
    std::ifstream ev(d / "ev.jsonl");
    for (std::string line; std::getline(ev, line);)
        if (!line.empty()) r.events.push_back(json::parse(plain(line)));
    std::ifstream sum(d / "sum.json");
    r.summary = plain(std::string(std::istreambuf_iterator<char>(sum), {}));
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
    EXPECT_EQ(r.summary, plain.summary);
}

}  // namespace
