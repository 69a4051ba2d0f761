// The screens a player walks through, at a phone's, a laptop's and a 4:3
// window's size and in every language: no two buttons that take a press
// overlap, nothing leaves the window, every text fits its box, a button with
// nothing to do is shown disabled, the English and Vietnamese screens hold no
// Chinese character (the Chinese ones the design's texts); a lost level ticks
// no mission. A window taller than wide shows the turn-your-phone card alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
    const char* wait;   // the key of the banner the run must have shown ("" for none)
    // A text the screen must show, per language ("" for none); the Chinese is the design's own.
    const char* zh = "";
    const char* en = "";
    const char* vi = "";
    const char* disabled = "";  // a button shown that cannot be pressed now
    const char* args = "";      // more arguments of the run
};

json press(double t, const std::string& method, int nth = 0) {
    json j = {{"t", t}, {"press", method}};
    if (nth) j["nth"] = nth;
    return j;
}

// The level's tutorial closed on the third frame, its mission panel started at 1 s.
json started(std::vector<json> more = {}) {
    json a = json::array({press(0.04, "TutorialManager.NeverShowAgain"), press(1, "SkipMission")});
    for (auto& m : more) a.push_back(m);
    return a;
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

const Screen kScreens[] = {
    {"title", "Title", 1.5, json::array(), "", ""},
    // A fresh level's tutorial, each page well into its moving pictures.
    {"tutorial-stick", "Classic_1", 2, json::array(), "tutorial", "", "下一步  ›", "NEXT  ›"},
    {"tutorial-blow", "Classic_1", 3.5, json::array({press(0.5, "TutorialManager.TipControl")}), "tutorial", "",
     "‹  上一步", "‹  BACK"},
    // A first start: nothing to continue, so CONTINUE shows but takes no press.
    {"one player", "Title", 3, json::array({press(1, "DailyManager.clickBackDaily"), press(2, "StartManager.one_player")}), "",
     "", "< 不可选的 >", "< Not available >", "< Chưa có >", "Canvas/GUIContinue/Card/btnContinue"},
    // The mode list on its first page: nothing before it.
    {"modes", "Title", 4.5,
     json::array({press(1, "DailyManager.clickBackDaily"), press(2, "StartManager.one_player"), press(3, "StartManager.activeSelectMode")}),
     "", "", "", "", "", "Canvas/GUISelectMode/btnPrev"},
    {"options", "Title", 3, json::array({press(1, "DailyManager.clickBackDaily"), press(2, "StartManager.click_Options")}), "", "",
     "镜头震动", "Screen shake", "Rung màn hình"},
    {"mission", "Classic_1", 0.5, json::array({press(0.04, "TutorialManager.NeverShowAgain")}), "mission", "",
     "击杀所有敌人", "Kill every enemy", "Hạ mọi kẻ địch"},
    // A locked mode's price tapped without the coins: the refusal shows by the price.
    {"refused", "Title", 6.7,
     json::array({press(1, "DailyManager.clickBackDaily"), press(2.5, "StartManager.one_player"),
                  press(4, "StartManager.activeSelectMode"), press(5, "ScrollSnapRect.NextScreen"),
                  press(6.5, "ButtonMode.onClick_bttnUnlock")}),
     "", "", "金币不足", "Not enough coins", "Không đủ tiền"},
    {"pause", "Classic_1", 6.5, started({press(6, "click_Pause")}), "pause", ""},
    // The pause shop's kill-all booster wins the level at once.
    {"win", "Classic_1", 10, started({press(6, "click_Pause"), press(6.5, "BoosterScript.OnClickBtn", 2)}), "end", "hud.win"},
    // Standing still in level 3 loses; the revive offer is declined.
    {"lose", "Classic_3", 34, started({press(32, "Control.OnBack")}), "end", "hud.lose"},
    // The autoplayed endless match of this seed falls at 48 s: the kills, the best and the coins.
    {"endless end", "EndlessMode", 50, json::array(), "end", "", "获得金币", "Coins earned", "Xu nhận được", "",
     "--autoplay --ad level_fail_mfzs=notready --seed 5"},
    // The online rooms on the runner's simulated server; without one the entry says why it is off.
    {"online-off", "Title", 2.5, json::array({press(1, "DailyManager.clickBackDaily"), press(1.5, "Multiplayer.clickMultiplayer")}),
     "multiplayer", "", "联机对战暂不可用", "Online play is not available"},
    {"online", "Title", 2.5, online(), "online", "", "输入房间码加入", "JOIN WITH A CODE", "", "", "--online-sim joins"},
    {"online-code", "Title", 3.5, online(padLetters(2.5, "KQX", {press(2.4, "OnlineMenu.click_join")})), "online_join", "",
     "输入房间码", "ENTER THE ROOM CODE", "", "", "--online-sim joins"},
    {"online-waiting", "Title", 4, online({press(2.5, "OnlineMenu.click_create")}), "online_room", "",
     "等待对手：对方输入这个房间码即可加入", "Waiting for the other player: they join with this code", "", "", "--online-sim waits"},
    {"online-joining", "Title", 4,
     online(padLetters(2.5, "KQXWZM", {press(2.4, "OnlineMenu.click_join"), press(3.3, "OnlineMenu.submitCode")})),
     "online_room", "", "正在查找房间 KQXWZM…", "Looking for room KQXWZM...", "", "", "--online-sim waits"},
    {"online-failed", "Title", 5,
     online(padLetters(2.5, "KQXWZM", {press(2.4, "OnlineMenu.click_join"), press(3.3, "OnlineMenu.submitCode")})),
     "online_room", "", "没有这个房间码", "No room has that code", "", "", "--online-sim no_room"},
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

// A text of a shipped language table.
std::string shipped(const std::string& lang, const std::string& key) {
    std::ifstream in(std::filesystem::path(brunthe::Files::contentFolder()) / "texts" / (lang + ".json"));
    return json::parse(in).at("texts").at(key).get<std::string>();
}

const char* inLanguage(const Screen& sc, const std::string& lang) { return lang == "zh" ? sc.zh : lang == "en" ? sc.en : sc.vi; }

}  // namespace

TEST(Layout, EveryScreenFitsEveryWindowInEveryLanguage) {
    using namespace brunthe::test;
    for (const std::string lang : {"zh", "en", "vi"}) {
        for (const Screen& sc : kScreens) {
            const std::string mustShow = inLanguage(sc, lang);
            for (const Size& size : kSizes) {
                std::string where = std::string(sc.name) + " " + std::to_string(size.w) + "x" +
                                    std::to_string(size.h) + " " + lang;
                std::string args = std::string(std::strstr(sc.args, "--seed") ? "" : "--seed 1 ") + "--scene " + sc.scene +
                                   " --seconds " + std::to_string(sc.seconds) + " --size " + std::to_string(size.w) + "x" +
                                   std::to_string(size.h) + " --lang " + lang + " " + sc.args;
                RunResult r = runHeadless(std::string("layout-") + sc.name, args, RunOptions().withInput(sc.input.dump()));
                ASSERT_EQ(r.code, 0) << where << "\n" << r.output;
                if (*sc.shown) {
                    ASSERT_FALSE(r.screen(sc.shown, true).is_null()) << where << ": no " << sc.shown << " screen";
                }
                if (*sc.wait) {
                    json banner = r.first("banner");
                    ASSERT_FALSE(banner.is_null()) << where;
                    ASSERT_EQ(banner["text"], shipped(lang, sc.wait)) << where;
                }
                const json& ui = r.summary["ui"];
                bool sawText = mustShow.empty();
                std::vector<std::pair<std::string, Box>> buttons;
                for (auto& b : ui["buttons"]) {
                    EXPECT_NE(b["path"], sc.disabled) << where << ": takes a press with nothing to do";
                    if (b["reachable"] == true && !b.contains("clipped")) buttons.emplace_back(b["path"], box(b["rect"]));  // not under a panel
                }
                if (*sc.disabled) {
                    bool greyed = false;
                    for (auto& b : ui["disabled"]) greyed = greyed || b["path"] == sc.disabled;
                    EXPECT_TRUE(greyed) << where << ": " << sc.disabled << " is not shown disabled";
                }
                for (size_t i = 0; i < buttons.size(); ++i) {
                    EXPECT_TRUE(inside(buttons[i].second, size)) << where << ": " << buttons[i].first << " leaves the window";
                    for (size_t j = i + 1; j < buttons.size(); ++j)
                        EXPECT_FALSE(overlap(buttons[i].second, buttons[j].second))
                            << where << ": " << buttons[i].first << " overlaps " << buttons[j].first;
                }
                for (auto& t : ui["texts"]) {
                    const std::string path = t["path"], text = t["text"];
                    if (lang != "zh") {
                        EXPECT_FALSE(hasCjk(text)) << where << ": " << path << " \"" << text << "\"";
                    }
                    if (!mustShow.empty() && text.find(mustShow) != std::string::npos) sawText = true;
                    if (std::string(sc.wait) == "hud.lose" && path.find("/miss") != std::string::npos) {
                        EXPECT_NE(text, "√") << where << ": " << path << ": a lost level achieves no mission";
                    }
                    if (floating(path) || t.contains("clipped")) continue;
                    Box b = box(t["rect"]);
                    EXPECT_TRUE(inside(b, size)) << where << ": " << path << " \"" << text << "\" leaves the window";
                    ASSERT_TRUE(t.contains("drawn")) << where << ": " << path;
                    EXPECT_LE(t["drawn"][0].get<double>(), b.w + 1) << where << ": " << path << " \"" << text << "\" is too wide";
                    EXPECT_LE(t["drawn"][1].get<double>(), b.h + 1) << where << ": " << path << " \"" << text << "\" is too tall";
                }
                EXPECT_TRUE(sawText) << where << ": \"" << mustShow << "\" is not shown";
            }
        }
    }
}

// Upright, the title asks to turn the phone in the shown language, and nothing
// under the card takes a press; a fight turned upright pauses, and the card
// goes when the window turns back (the pause screen stays for the player).
TEST(Layout, AnUprightWindowShowsTheTurnYourPhoneCard) {
    using namespace brunthe::test;
    const Size upright{720, 1280};
    for (const std::string lang : {"zh", "en", "vi"}) {
        RunResult r = runHeadless("layout-upright", "--seed 1 --scene Title --seconds 1.5 --size 720x1280 --lang " + lang);
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_FALSE(r.screen("portrait", true).is_null()) << lang;
        const json& ui = r.summary["ui"];
        for (auto& b : ui["buttons"]) EXPECT_FALSE(b["reachable"].get<bool>()) << lang << ": " << b["path"] << " under the card";
        std::vector<std::pair<std::string, Box>> card;
        bool asked = false;
        for (auto& t : ui["texts"]) {
            const std::string path = t["path"], text = t["text"];
            if (path.find("PortraitCard/Card/") == std::string::npos) continue;
            Box b = box(t["rect"]);
            EXPECT_TRUE(inside(b, upright)) << lang << ": " << path << " leaves the window";
            EXPECT_LE(t["drawn"][0].get<double>(), b.w + 1) << lang << ": " << path << " is too wide";
            EXPECT_LE(t["drawn"][1].get<double>(), b.h + 1) << lang << ": " << path << " is too tall";
            if (lang != "zh") {
                EXPECT_FALSE(hasCjk(text)) << lang << ": " << path << " \"" << text << "\"";
            }
            asked = asked || text == shipped(lang, "ui.turn_phone");
            for (auto& [other, ob] : card) EXPECT_FALSE(overlap(b, ob)) << lang << ": " << path << " overlaps " << other;
            card.emplace_back(path, b);
        }
        EXPECT_TRUE(asked) << lang;
        EXPECT_GE(card.size(), 2u) << lang;
    }

    json turned = started({json{{"t", 7}, {"size", "720x1280"}}, json{{"t", 9}, {"size", "1280x720"}}});
    RunResult r = runHeadless("layout-turned", "--seed 1 --scene Classic_1 --seconds 10 --lang en", RunOptions().withInput(turned.dump()));
    ASSERT_EQ(r.code, 0) << r.output;
    json card = r.screen("portrait", true), gone = r.screen("portrait", false), paused = r.screen("pause", true);
    ASSERT_FALSE(card.is_null());
    ASSERT_FALSE(gone.is_null()) << "the card stays after the window turned back";
    ASSERT_FALSE(paused.is_null()) << "the fight went on under the card";
    EXPECT_NEAR(card["t"].get<double>(), 7, 0.02);
    EXPECT_NEAR(gone["t"].get<double>(), 9, 0.02);
    EXPECT_LE(paused["t"].get<double>(), card["t"].get<double>() + 0.02);
    EXPECT_TRUE(r.screen("pause", false).is_null()) << "the pause screen waits for the player";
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
