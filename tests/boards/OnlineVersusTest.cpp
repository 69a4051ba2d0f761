// Online versus through the headless runner: two processes in one room on a
// local board server (with its Redis) play the same fight, one on autoplay
// and one on a script, and end with byte-identical summaries and the same
// banner: as they are, with the relay delaying every message, and with one
// side's connection dropped and resumed. The fight is the creator's alone
// (fresh and used data folders give the same one), and a side whose content
// differs is a desync both sides report within a second.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "BoardStack.h"
#include "HeadlessRun.h"
#include "Recording.h"
#include "Store.h"
#include "StoredKeys.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Player two steps left and up, then right and down, then stands.
const char* kScriptTwo = R"([{"t": 4, "axes": {"Horizontal": -1, "Vertical": 0.5}},
    {"t": 6, "axes": {"Horizontal": 0, "Vertical": 0}}, {"t": 10, "axes": {"Horizontal": 1, "Vertical": -1}},
    {"t": 11, "axes": {"Horizontal": 0, "Vertical": 0}}])";

std::string wsOf(const std::string& http) { return "ws://" + http.substr(http.find("://") + 3); }

struct Pair {
    RunResult one, two;
};

// Side one opens a room on autoplay; side two joins it with the script as soon
// as the code is in side one's event log.
Pair playPair(const boardstack::BoardStack& stack, const std::filesystem::path& root, const std::string& argsOne,
              const std::string& argsTwo, const RunOptions& optionsTwo = {}) {
    Pair p;
    const std::string online = "--online " + wsOf(stack.url());
    std::filesystem::create_directories(root / "one");
    std::filesystem::remove(root / "one" / "ev.jsonl");
    std::thread first([&] { p.one = runHeadlessIn(root / "one", online + " --room new --autoplay " + argsOne); });
    std::string code;
    for (int i = 0; i < 600 && code.empty(); ++i) {
        std::ifstream events(root / "one" / "ev.jsonl");
        for (std::string line; std::getline(events, line);) {
            auto e = nlohmann::json::parse(line, nullptr, false);
            if (e.is_object() && e.value("ev", "") == "room") code = e.value("code", "");
        }
        if (code.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(code.size(), 6u) << "no room code from side one";
    RunOptions o = optionsTwo;
    o.input = kScriptTwo;
    p.two = runHeadlessIn(root / "two", online + " --room " + (code.empty() ? "NOROOM" : code) + " " + argsTwo, o);
    first.join();
    return p;
}

std::vector<std::string> banners(const RunResult& r) {
    std::vector<std::string> out;
    for (auto& e : r.of("banner")) out.push_back(e.value("text", ""));
    return out;
}

bool hasWinBanner(const RunResult& r) {
    for (const std::string& b : banners(r))
        if (b == "Player 1 win !" || b == "Player 2 win !") return true;
    return false;
}

TEST(OnlineVersus, TwoRunsInOneRoomEndAlike) {
    // A fixed input delay makes the same fight however fast the machine is
    // (one with a winner); the adaptive one follows the round trip, which the
    // machine's load moves, so its fight may end later than the run.
    const struct {
        const char* name;
        const char* settings;  // the board server's
        const char* args;      // both sides'
        const char* argsTwo;
        bool winner;
    } cases[] = {
        {"plain", "", "--input-delay 4", "", true},
        {"relay80ms", R"({"relayDelayMs": 80})", "--input-delay 8", "", true},
        {"relay80msAdaptive", R"({"relayDelayMs": 80})", "", "", false},
        {"dropped", "", "--input-delay 4", "--online-drop 5:3", true},  // side two away for 3 s from 5 s on
    };
    std::string winner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boardstack::BoardStack stack(c.settings);
        ASSERT_TRUE(stack.ready());
        TempFolder root(perTest("online") + "-" + c.name);
        const std::string args = std::string("--seconds 40 ") + c.args;
        Pair p = playPair(stack, root.path(), args, args + " " + c.argsTwo);
        ASSERT_EQ(p.one.code, 0) << p.one.output;
        ASSERT_EQ(p.two.code, 0) << p.two.output;
        EXPECT_FALSE(p.one.summaryText.empty());
        EXPECT_EQ(p.one.summaryText, p.two.summaryText);  // byte for byte
        EXPECT_EQ(banners(p.one), banners(p.two));
        if (c.winner) {
            EXPECT_TRUE(hasWinBanner(p.one)) << p.one.eventBytes.substr(0, 2000);
            // The fixed delays of 4 make one fight, dropped and resumed or not.
            if (std::string(c.args) == "--input-delay 4") {
                if (winner.empty()) winner = banners(p.one).back();
                EXPECT_EQ(banners(p.one).back(), winner);
            }
        }
        EXPECT_EQ(p.one.first("online", "state", "playing")["side"], 1);
        EXPECT_EQ(p.two.first("online", "state", "playing")["side"], 2);
        if (std::string(c.name) == "dropped") {
            EXPECT_FALSE(p.two.first("online", "state", "dropped").is_null());
            EXPECT_FALSE(p.one.first("online", "state", "peerAway").is_null());
            EXPECT_FALSE(p.one.first("online", "state", "peerBack").is_null());
        }
        if (std::string(c.name) == "relay80msAdaptive") {
            // 160 ms and more of round trip: the delay grows past the least one.
            int most = 0;
            for (auto& e : p.one.of("online"))
                if (e.value("state", "") == "delay") most = std::max(most, e.value("frames", 0));
            EXPECT_GE(most, 5);
        }
    }
}

// A data folder that has been played: coins, progress, and options and a
// language of its own, each side's unlike the other's (the joiner's steering
// setting too, which the creator's replaces for the match).
void playedFolder(const std::filesystem::path& dir, bool joiner) {
    runHeadlessIn(dir.parent_path() / (dir.filename().string() + "-first"), "--scene Title --seconds 1 --sucai",
                  RunOptions{}.withData(dir));
    Store::open(dir.string());
    Store::setInt(keys::COIN, joiner ? 4321 : 77);
    Store::setInt("Classic1", 3);
    Store::setInt(keys::MUSIC, joiner ? 1 : 0);
    Store::setInt(keys::SOUND, joiner ? 0 : 1);
    Store::setInt(keys::VIBRATION, joiner ? 1 : 0);
    Store::setInt(keys::JOY_LEFT, joiner ? 1 : 0);
    Store::setInt(keys::OPT_NOSHAKE, joiner ? 1 : 0);
    Store::setInt(keys::OPT_COLORSAFE, joiner ? 0 : 1);
    Store::setString(keys::LANGUAGE, joiner ? "vi" : "en");
    if (joiner) Store::setFloat(keys::GAMESPEED, 2.5f);
    Store::save();
    Store::close();
}

// What the fight is: every body, every fighter, the match, the blows and when
// a banner showed (its words are in the side's own language).
nlohmann::json fightOf(const RunResult& r) {
    nlohmann::json blows = nlohmann::json::array(), shown = nlohmann::json::array();
    for (auto& e : r.of("damage")) blows.push_back({e["frame"], e["fighter"], e["part"], e["amount"]});
    for (auto& e : r.of("banner")) shown.push_back(e["frame"]);
    return {{"bodies", r.summary["bodies"]}, {"fighters", r.summary["fighters"]}, {"match", r.summary["match"]},
            {"banners", shown}, {"blows", blows}};
}

TEST(OnlineVersus, FreshAndPlayedDataFoldersGiveTheSameFight) {
    boardstack::BoardStack stack;
    ASSERT_TRUE(stack.ready());
    TempFolder root(perTest("online"));
    const std::string args = "--seconds 25 --input-delay 4";
    Pair fresh = playPair(stack, root / "fresh", args, args);
    ASSERT_EQ(fresh.one.code, 0) << fresh.one.output;
    ASSERT_EQ(fresh.two.code, 0) << fresh.two.output;
    playedFolder(root / "played-one", false);
    playedFolder(root / "played-two", true);
    Pair played = playPair(stack, root / "played", args + " --data-dir " + (root / "played-one").string(),
                           args + " --data-dir " + (root / "played-two").string(),
                           RunOptions{}.withoutDataDir());
    ASSERT_EQ(played.one.code, 0) << played.one.output;
    ASSERT_EQ(played.two.code, 0) << played.two.output;
    EXPECT_EQ(fightOf(fresh.one), fightOf(fresh.two));
    EXPECT_EQ(fightOf(played.one), fightOf(played.two));
    EXPECT_EQ(fightOf(fresh.one), fightOf(played.one));
    EXPECT_FALSE(fightOf(fresh.one)["blows"].empty());
    // The joiner's own steering setting stays on its disk.
    Store::open((root / "played-two").string());
    EXPECT_FLOAT_EQ(Store::getFloat(keys::GAMESPEED), 2.5f);
    Store::close();
}

TEST(OnlineVersus, AChangedFighterTemplateIsADesyncBothSidesReport) {
    boardstack::BoardStack stack;
    ASSERT_TRUE(stack.ready());
    TempFolder root(perTest("online"));
    // Side two's player two has one more point of health than side one's.
    std::filesystem::copy(BRUNTHE_SOURCE_CONTENT, root / "content", std::filesystem::copy_options::recursive);
    const auto fighter = root / "content" / "templates" / "fighters" / "versus_two.json";
    std::ifstream in(fighter);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto at = text.find("\"health\": 26");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, "\"health\": 27");
    std::ofstream(fighter) << text;

    // A fixed delay bounds the frames between a checksum and its report.
    Pair p = playPair(stack, root / "run", "--seconds 20 --input-delay 4", "--seconds 20 --input-delay 4",
                      RunOptions{}.withEnv("BRUNTHE_CONTENT='" + (root / "content").string() + "'"));
    for (const RunResult* r : {&p.one, &p.two}) {
        EXPECT_EQ(r->code, 4) << r->output;
        nlohmann::json d = r->first("online", "state", "desync");
        ASSERT_FALSE(d.is_null()) << r->output;
        EXPECT_EQ(d["frame"], 59);  // the first checksum, after one second
        EXPECT_LE(d["t"].get<double>(), 1.0 + 10.0 / 60);  // seen within a few frames of it
        EXPECT_NE(r->output.find("differ"), std::string::npos);
        Recording rec;
        std::string error;
        EXPECT_TRUE(rec.load(d["recording"].get<std::string>(), error)) << error;
        EXPECT_EQ(rec.scene, "2 Player");
        EXPECT_FALSE(r->summary.is_null());
    }
}

}  // namespace
