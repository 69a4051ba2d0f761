// The screens a player walks through, at a phone's, a laptop's and a 4:3
// window's size and in each full language (the online rooms' in Vietnamese
// too): no two buttons that take a press overlap, nothing leaves the window,
// every text fits its box, and the English screens hold no Chinese character
// (the Chinese ones the design's texts); a lost level ticks no mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Files.h"
#include "HeadlessRun.h"

using nlohmann::json;

namespace {

struct Screen {
    const char* name;
    const char* scene;
    double seconds;
    json input;
    const char* shown;  // the screen the run ends on ("" for the title)
    const char* wait;   // the banner the run must have shown ("" for none)
    const char* en = "";  // a text the screen must show in English ("" for none)
    const char* zh = "";  // and in Chinese (the design's own)
    const char* flags = "";  // more of the runner's flags
    bool vi = false;         // also in Vietnamese
};

json press(double t, const std::string& method, int nth = 0) {
    json j = {{"t", t}, {"press", method}};
    if (nth) j["nth"] = nth;
    return j;
}

// The title's two-player menu open at 1.5 s, then the online room menu at 2 s.
json online(std::vector<json> more = {}) {
    json a = json::array({press(1, "DailyManager.clickBackDaily"), press(1.5, "Multiplayer.clickMultiplayer"),
                          press(2, "OnlineMenu.clickOnline")});
    for (auto& m : more) a.push_back(m);
    return a;
}

// Letters of a code typed on the pad from `t` on, a tenth of a second apart.
std::vector<json> padLetters(double t, const std::string& code, std::vector<json> more = {}) {
    std::vector<json> a;
    for (char c : code) a.push_back(press(t += 0.1, "OnlineMenu.typeLetter", c - 'A'));
    for (auto& m : more) a.push_back(m);
    return a;
}

// The level's tutorial closed on the third frame, its mission panel started at 1 s.
json started(std::vector<json> more = {}) {
    json a = json::array({press(0.04, "TutorialManager.NeverShowAgain"), press(1, "SkipMission")});
    for (auto& m : more) a.push_back(m);
    return a;
}

const Screen kScreens[] = {
    {"title", "Title", 1.5, json::array(), "", ""},
    // A fresh level's tutorial, each page well into its moving pictures.
    {"tutorial-stick", "Classic_1", 2, json::array(), "tutorial", "", "NEXT  ›", "下一步  ›", "", true},
    {"tutorial-blow", "Classic_1", 3.5, json::array({press(0.5, "TutorialManager.TipControl")}), "tutorial", "",
     "‹  BACK", "‹  上一步", "", true},
    {"mission", "Classic_1", 0.5, json::array({press(0.04, "TutorialManager.NeverShowAgain")}), "mission", "",
     "Kill every enemy", "击杀所有敌人"},
    // A locked mode's price tapped without the coins: the refusal shows by the price.
    {"refused", "Title", 6.7,
     json::array({press(1, "DailyManager.clickBackDaily"), press(2.5, "StartManager.one_player"),
                  press(4, "StartManager.activeSelectMode"), press(5, "ScrollSnapRect.NextScreen"),
                  press(6.5, "ButtonMode.onClick_bttnUnlock")}),
     "", "", "Not enough coins", "金币不足"},
    {"pause", "Classic_1", 6.5, started({press(6, "click_Pause")}), "pause", ""},
    // The pause shop's kill-all booster wins the level at once.
    {"win", "Classic_1", 10, started({press(6, "click_Pause"), press(6.5, "BoosterScript.OnClickBtn", 2)}), "end", "WIN!"},
    // Standing still in level 3 loses; the revive offer is declined.
    {"lose", "Classic_3", 34, started({press(32, "Control.OnBack")}), "end", "LOSE!"},
    // The online rooms on the runner's simulated server; without one the entry says why it is off.
    {"online-off", "Title", 2.5, json::array({press(1, "DailyManager.clickBackDaily"), press(1.5, "Multiplayer.clickMultiplayer")}),
     "multiplayer", "", "Online play is not available", "联机对战暂不可用", "", true},
    {"online", "Title", 2.5, online(), "online", "", "JOIN WITH A CODE", "输入房间码加入", "--online-sim joins", true},
    {"online-code", "Title", 3.5, online(padLetters(2.5, "KQX", {press(2.4, "OnlineMenu.click_join")})), "online_join", "",
     "ENTER THE ROOM CODE", "输入房间码", "--online-sim joins", true},
    {"online-waiting", "Title", 4, online({press(2.5, "OnlineMenu.click_create")}), "online_room", "",
     "Waiting for the other player: they join with this code", "等待对手：对方输入这个房间码即可加入", "--online-sim waits", true},
    {"online-joining", "Title", 4,
     online(padLetters(2.5, "KQXWZM", {press(2.4, "OnlineMenu.click_join"), press(3.3, "OnlineMenu.submitCode")})),
     "online_room", "", "Looking for room KQXWZM...", "正在查找房间 KQXWZM…", "--online-sim waits", true},
    {"online-failed", "Title", 5,
     online(padLetters(2.5, "KQXWZM", {press(2.4, "OnlineMenu.click_join"), press(3.3, "OnlineMenu.submitCode")})),
     "online_room", "", "No room has that code", "没有这个房间码", "--online-sim no_room", true},
};

struct Size {
    int w, h;
};
const Size kSizes[] = {{1280, 720}, {2340, 1080}, {1024, 768}};

struct Box {
    double x, y, w, h;
};
Box box(const json& r) { return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()}; }

// Overlap of more than a pixel's width each way.
bool overlap(const Box& a, const Box& b) {
    double ox = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    double oy = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return ox > 1 && oy > 1;
}

bool inside(const Box& a, const Size& s) {
    return a.x >= -1 && a.y >= -1 && a.x + a.w <= s.w + 1 && a.y + a.h <= s.h + 1;
}

bool hasCjk(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if ((c >= 0xE3 && c <= 0xE9) || (c == 0xEF && static_cast<unsigned char>(s[i + 1]) >= 0xBC)) return true;
    }
    return false;
}

// The floating hit and coin texts follow the fighters, not the layout.
bool floating(const std::string& path) { return path.find("/Effects/") != std::string::npos; }

}  // namespace

TEST(Layout, EveryScreenFitsEveryWindowInEveryLanguage) {
    using namespace brunthe::test;
    for (const char* lang : {"en", "zh", "vi"}) {
        for (const Screen& sc : kScreens) {
            if (std::string(lang) == "vi" && !sc.vi) continue;
            for (const Size& size : kSizes) {
                std::string where = std::string(sc.name) + " " + std::to_string(size.w) + "x" +
                                    std::to_string(size.h) + " " + lang;
                RunResult r = runHeadless(std::string("layout-") + sc.name,
                                          std::string("--seed 1 --scene ") + sc.scene + " --seconds " + std::to_string(sc.seconds) +
                                              " --size " + std::to_string(size.w) + "x" + std::to_string(size.h) +
                                              " --lang " + lang + " " + sc.flags,
                                          RunOptions().withInput(sc.input.dump()));
                ASSERT_EQ(r.code, 0) << where << "\n" << r.output;
                if (*sc.shown) {
                    ASSERT_FALSE(r.screen(sc.shown, true).is_null()) << where << ": no " << sc.shown << " screen";
                }
                if (*sc.wait) {
                    json banner = r.first("banner");
                    ASSERT_FALSE(banner.is_null()) << where;
                    ASSERT_EQ(banner["text"], sc.wait) << where;
                }
                const json& ui = r.summary["ui"];
                bool sawText = !*sc.en || std::string(lang) == "vi";  // Vietnamese: fit alone
                std::vector<std::pair<std::string, Box>> buttons;
                for (auto& b : ui["buttons"])
                    if (b["reachable"] == true && !b.contains("clipped")) buttons.emplace_back(b["path"], box(b["rect"]));  // not under a panel
                for (size_t i = 0; i < buttons.size(); ++i) {
                    EXPECT_TRUE(inside(buttons[i].second, size)) << where << ": " << buttons[i].first << " leaves the window";
                    for (size_t j = i + 1; j < buttons.size(); ++j)
                        EXPECT_FALSE(overlap(buttons[i].second, buttons[j].second))
                            << where << ": " << buttons[i].first << " overlaps " << buttons[j].first;
                }
                for (auto& t : ui["texts"]) {
                    const std::string path = t["path"], text = t["text"];
                    if (std::string(lang) == "en") {
                        EXPECT_FALSE(hasCjk(text)) << where << ": " << path << " \"" << text << "\"";
                    }
                    if (text == (std::string(lang) == "en" ? sc.en : sc.zh)) sawText = true;
                    if (std::string(sc.wait) == "LOSE!" && path.find("/miss") != std::string::npos) {
                        EXPECT_NE(text, "√") << where << ": " << path << ": a lost level achieves no mission";
                    }
                    if (floating(path) || t.contains("clipped")) continue;
                    Box b = box(t["rect"]);
                    EXPECT_TRUE(inside(b, size)) << where << ": " << path << " \"" << text << "\" leaves the window";
                    ASSERT_TRUE(t.contains("drawn")) << where << ": " << path;
                    EXPECT_LE(t["drawn"][0].get<double>(), b.w + 1) << where << ": " << path << " \"" << text << "\" is too wide";
                    EXPECT_LE(t["drawn"][1].get<double>(), b.h + 1) << where << ": " << path << " \"" << text << "\" is too tall";
                }
                EXPECT_TRUE(sawText) << where << ": \"" << (std::string(lang) == "en" ? sc.en : sc.zh) << "\" is not shown";
            }
        }
    }
}

// The title's booster shop and the pause card's sell each booster at one price,
// and the price a button shows is the price it takes.
TEST(ShopPrices, OneBoosterOnePriceInBothShops) {
    std::map<std::string, int> price;
    int items = 0;
    std::function<void(const json&, const std::string&)> walk = [&](const json& o, const std::string& file) {
        if (o.is_array())
            for (auto& v : o) walk(v, file);
        if (!o.is_object()) return;
        if (o.contains("components") && o["components"].is_array())
            for (auto& c : o["components"])
                if (c.value("type", "") == "Item_Booster") {
                    ++items;
                    std::string key = c["key_Booster"];
                    int p = c["price"];
                    auto [at, fresh] = price.emplace(key, p);
                    EXPECT_EQ(at->second, p) << file << ": " << o.value("name", "") << " sells " << key << " at another price";
                    bool shown = false;
                    std::function<void(const json&)> find = [&](const json& x) {
                        if (x.is_object() && x.value("type", "") == "Text" && x.value("text", "") == std::to_string(p)) shown = true;
                        if (x.is_structured())
                            for (auto& v : x) find(v);
                    };
                    find(o);
                    EXPECT_TRUE(shown) << file << ": " << o.value("name", "") << " does not show its price " << p;
                }
        for (auto& [k, v] : o.items())
            if (v.is_structured()) walk(v, file);
    };
    for (const char* file : {"scenes/Title.json", "templates/match/screens.json"}) {
        std::ifstream in(std::filesystem::path(brunthe::Files::contentFolder()) / file);
        json doc = json::parse(in, nullptr, true, true);
        walk(doc, file);
    }
    EXPECT_EQ(items, 6);
    EXPECT_EQ(price.size(), 3u);
}
