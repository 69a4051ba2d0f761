// The language tables: what a faulty table is refused for, how a language
// falls back, and that the shipped tables hold every key the game asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "Files.h"
#include "Log.h"
#include "TempFolder.h"
#include "Texts.h"

namespace fs = std::filesystem;
using namespace brunthe;

namespace {

struct Quiet {
    Log::Sink old = Log::setSink({});
    ~Quiet() { Log::setSink(old); }
};

bool hasCjk(const std::string& s) {
    // U+3000..U+9FFF and the full-width forms are three bytes from E3 80 80 to E9 BF BF and EF BC..BF.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0xE3 && c <= 0xE9) return true;
        if (c == 0xEF && static_cast<unsigned char>(s[i + 1]) >= 0xBC) return true;
    }
    return false;
}

}  // namespace

TEST(TextTable, RefusesEachFaultNamingFileKeyAndField) {
    struct Case {
        std::string json, says;
    } cases[] = {
        {"[1]", "a table is an object"},
        {"{\"language\":\"en\",\"texts\":{\"a\":\"x\"},\"extra\":1}", "field 'extra': unknown field"},
        {"{\"texts\":{}}", "field 'language': missing"},
        {"{\"language\":\"english-of-the-uk\",\"texts\":{}}", "field 'language'"},
        {"{\"language\":\"en\"}", "field 'texts'"},
        {"{\"language\":\"en\",\"texts\":[]}", "field 'texts'"},
        {"{\"language\":\"en\",\"texts\":{\"ok\":1}}", "key 'ok': needs a text"},
        {"{\"language\":\"en\",\"texts\":{\"bad key\":\"x\"}}", "key 'bad key'"},
        {"{\"language\":\"en\",\"texts\":{\"a\":\"{x}\"}}", "key 'a': braces"},
        {"{\"language\":\"en\",\"texts\":{\"a\":\"open {0\"}}", "key 'a': braces"},
        {"{\"language\":\"en\",\"texts\":{\"a\":\"x\",\"a\":\"y\"}}", "not valid JSON"},
        {"{\"language\":\"en\",\"texts\":{\"a\":\"" + std::string(TextTable::kMaxTextBytes + 1, 'x') + "\"}}", "key 'a': longer than"},
        {"{\"language\":\"en\",\"texts\":{\"" + std::string(TextTable::kMaxKeyBytes + 1, 'k') + "\":\"x\"}}", "a key is 1 to"},
        {std::string(TextTable::kMaxBytes + 1, ' '), "longer than"},
        {"{\"language\":\"en\",\"name\":[],\"texts\":{}}", "field 'name': needs a text"},
    };
    for (const Case& c : cases) {
        TextTable t;
        std::string error;
        EXPECT_FALSE(TextTable::parse(c.json, "content/texts/en.json", t, error)) << c.json.substr(0, 80);
        EXPECT_NE(error.find("content/texts/en.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    TextTable t;
    std::string error;
    ASSERT_TRUE(TextTable::parse(R"({"language":"en","name":"English","fallback":"zh","texts":{"a.b":"x {0}"}})", "f", t, error)) << error;
    EXPECT_EQ(t.texts.at("a.b"), "x {0}");
    EXPECT_EQ(t.fallback, "zh");
}

TEST(Texts, FollowsTheShownLanguageWithFallbacks) {
    Quiet quiet;
    Texts::clear();
    ASSERT_TRUE(Texts::setLanguage("en"));
    int gen = Texts::generation();
    EXPECT_EQ(Texts::format("mission.in_seconds", {"40"}), "Finish within 40 s");
    ASSERT_TRUE(Texts::setLanguage("zh"));
    EXPECT_NE(Texts::generation(), gen);
    EXPECT_EQ(Texts::format("mission.in_seconds", {"40"}), "在 40 秒内完成");
    EXPECT_EQ(tr("end.not_available"), "< 不可选的 >");
    ASSERT_TRUE(Texts::setLanguage("vi"));
    EXPECT_EQ(tr("ui.not_enough_coins"), "Không đủ tiền");
    EXPECT_FALSE(Texts::setLanguage("xx"));
    EXPECT_EQ(Texts::language(), "vi");
    EXPECT_EQ(tr("no.such.key"), "no.such.key");
    EXPECT_EQ(Texts::fromLocales({"fr_FR", "vi_VN", "en"}), "vi");
    EXPECT_EQ(Texts::fromLocales({"zh-Hans"}), "zh");
    EXPECT_EQ(Texts::fromLocales({"de"}), "");
    Texts::setLanguage("zh");
}

// A table that lacks a key shows its fallback's text, never Chinese before it;
// a key no other table has comes from the Chinese one.
TEST(Texts, AKeyATableLacksComesFromItsFallback) {
    Quiet quiet;
    brunthe::test::TempFolder dir("texts-fallback");
    fs::create_directories(dir / "texts");
    auto write = [&](const char* code, const std::string& body) { std::ofstream(dir / "texts" / (std::string(code) + ".json")) << body; };
    write("zh", R"({"language":"zh","name":"中文","texts":{"a":"甲","b":"乙","c":"丙"}})");
    write("en", R"({"language":"en","name":"English","fallback":"zh","texts":{"a":"A","b":"B"}})");
    write("vi", R"({"language":"vi","name":"Tiếng Việt","fallback":"en","texts":{"a":"Á"}})");
    const std::string saved = Files::contentFolder();
    Files::setContentFolder(dir.string());
    Texts::clear();
    ASSERT_TRUE(Texts::setLanguage("vi"));
    EXPECT_EQ(tr("a"), "Á");
    EXPECT_EQ(tr("b"), "B");
    EXPECT_EQ(tr("c"), "丙");
    Files::setContentFolder(saved);
    Texts::clear();
    Texts::setLanguage("zh");
}

// Every key the code names and every key the content names is in every
// table, and the English and Vietnamese ones show no Chinese.
TEST(Texts, ShippedTablesHoldEveryKeyTheGameAsksFor) {
    Quiet quiet;
    Texts::clear();
    const TextTable* zh = Texts::table("zh");
    const TextTable* en = Texts::table("en");
    ASSERT_TRUE(zh && en);
    ASSERT_TRUE(Texts::table("vi"));
    std::set<std::string> asked;
    std::regex call(R"((?:tr|Texts::format|setKey)\("([a-z0-9_.\-]+)\")");
    fs::path src = fs::path(Files::contentFolder()).parent_path() / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    for (auto& e : fs::recursive_directory_iterator(src)) {
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        std::ifstream in(e.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) asked.insert((*it)[1]);
    }
    EXPECT_GT(asked.size(), 10u);
    for (const auto& k : asked) {
        EXPECT_TRUE(zh->texts.count(k)) << "zh lacks " << k;
        EXPECT_TRUE(en->texts.count(k)) << "en lacks " << k;
    }
    for (const auto& [k, v] : zh->texts) EXPECT_TRUE(en->texts.count(k)) << "en lacks " << k;
    for (const auto& [k, v] : en->texts) {
        EXPECT_TRUE(zh->texts.count(k)) << "zh lacks " << k;
        EXPECT_FALSE(hasCjk(v)) << k << ": " << v;
    }
    // Vietnamese is whole: a key it lacks would show the English text.
    const TextTable* vi = Texts::table("vi");
    for (const auto& [k, v] : en->texts) EXPECT_TRUE(vi->texts.count(k)) << "vi lacks " << k;
    for (const auto& [k, v] : vi->texts) {
        EXPECT_TRUE(en->texts.count(k)) << "en lacks " << k;
        EXPECT_FALSE(hasCjk(v)) << k << ": " << v;
    }
}

// A text the scenes write out in place of a key shows in every language alike:
// none of them is Chinese (the widget gallery shows the font's scripts on purpose).
TEST(Texts, NoSceneWritesAChineseTextInPlaceOfAKey) {
    const fs::path content = Files::contentFolder();
    std::regex literal(R"re("text"\s*:\s*"((?:[^"\\]|\\.)*)")re");
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(content)) {
        if (e.path().extension() != ".json" || e.path().filename() == "Gallery.json") continue;
        if (fs::relative(e.path(), content).begin()->string() == "texts") continue;
        ++files;
        std::ifstream in(e.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            EXPECT_FALSE(hasCjk((*it)[1])) << fs::relative(e.path(), content) << ": \"" << (*it)[1] << "\" (a key of content/texts shows each language)";
    }
    EXPECT_GT(files, 30);
}
