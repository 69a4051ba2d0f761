// Damaged content as a careless modder writes it: every case is a content error
// naming the file and where in it, nothing is built, and the game goes on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Content.h"
#include "Engine.h"
#include "Files.h"
#include "Log.h"
#include "Physics.h"
#include "Registry.h"
#include "TempFolder.h"
#include "TestWorld.h"

namespace fs = std::filesystem;

namespace brunthe {
namespace {

// Numbered from 0 in the order of kMoods, so Calm is 0 and Angry is 1. The case with mood
// 4294967297 depends on this: that number is 2^32 + 1, which cut down to 32 bits would read as a
// valid Angry.
enum class Mood { Calm, Angry };
const char* const kMoods[] = {"Calm", "Angry"};

// Holds one field for each kind of value the cases damage: a whole number, a float, a list, an
// enum and a reference to an object.
class Numbers : public Component {
    BRUNTHE_COMPONENT(Numbers)
public:
    int count = 0;
    float speed = 0;
    std::vector<int> list;
    Mood mood = Mood::Calm;
    Ref<GameObject> target;
    // The texts given here are the keys a content file uses, and the same names come back in the
    // errors, as in "field 'count'". Renaming one means changing the cases too.
    void fields(FieldVisitor& f) override {
        f("count", count);
        f("speed", speed);
        f("list", list);
        f("mood", mood, kMoods);
        f("target", target);
    }
};
// Lets content name this component as "type": "Numbers"; the scenes and the box template below are
// built through that name.
BRUNTHE_REGISTER_COMPONENT(Numbers);

// Wraps inner in n copies of open and close: nested("[", "1", "]", 3) gives [[[1]]]. Built with a
// loop, so the depth of the text costs no stack here.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int n) {
    std::string s;
    s.reserve((open.size() + close.size()) * n + inner.size());
    for (int i = 0; i < n; ++i) s += open;
    s += inner;
    for (int i = 0; i < n; ++i) s += close;
    return s;
}

// A content folder of its own: the real layers, a build list naming "Test",
// and whatever files a case adds.
class ContentLoader : public ::testing::Test {
protected:
    // The order matters: the real folder's path is kept first, because layers.json is copied from
    // it and TearDown returns to it. The cache is cleared after the switch, so content read from
    // the real folder cannot answer for this one.
    void SetUp() override {
        saved_ = Files::contentFolder();
        fs::create_directories(dir_ / "scenes");
        fs::create_directories(dir_ / "templates" / "kit");
        // The case with the unknown layer 'Nope' pairs it with Player1, which has to be a known
        // layer for the error to be about 'Nope'.
        fs::copy_file(fs::path(saved_) / "layers.json", dir_ / "layers.json");
        write("scenes.json", R"({"scenes": ["Test"]})");
        write("templates/kit/box.json", R"({"root": {"name": "Box", "components": [{"type": "Numbers", "count": 2}]}})");
        Files::setContentFolder(dir_.string());
        Content::clearCache();
        // Keeps error lines alone, so the cases can demand exactly one. The sink holds a pointer
        // to this fixture and must be taken out before the fixture goes.
        Log::setSink([this](LogLevel l, const std::string& m) {
            if (l == LogLevel::Error) errors.push_back(m);
        });
    }
    // Undoes SetUp for the tests that follow in the same process. The cache goes last, after the
    // real folder is back, so templates of the temporary folder are not found later.
    void TearDown() override {
        Log::setSink({});
        Files::setContentFolder(saved_);
        Content::clearCache();
    }
    // Replaces the file if it exists, which lets each case reuse scenes/Test.json. The stream is a
    // temporary, closed at the end of the statement, so the text is on disk before the loader
    // reads it. Folders are not created here; a new one has to be added in SetUp.
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ / rel, std::ios::binary | std::ios::trunc) << text;
    }
    std::vector<std::string> errors;

private:
    std::string saved_;
    // The process id keeps test programs that run at the same time in separate folders.
    brunthe::test::TempFolder dir_{"content-loader-" + std::to_string(::getpid())};
};

TEST_F(ContentLoader, EveryDamagedFileIsAContentErrorThatSaysWhere) {
    // An array 100000 levels deep, 200001 characters long, against a limit of 64 levels. A reader
    // that recursed without a limit could run out of stack on it.
    const std::string objects100k = nested("[", "1", "]", 100000);
    struct Case {
        const char* name;
        std::string scene;                           // content/scenes/Test.json
        std::map<std::string, std::string> files;    // more files of the case
        std::vector<std::string> mentions;           // all in the one error line; empty: it loads
    };
    // The numbers sit just past, or far past, the edge of a type. 1e400 does not fit a double
    // (about 1.8e308), so the text itself is refused and the error gives a path such as
    // objects/0/position/0. 1e39 is a fine double but too big for a float (about 3.4e38), so the
    // error names object and field. 2147483648 is one more than the largest int, and 4294967296 is
    // 2^32, which would wrap to layer 0.
    const Case cases[] = {
        {"a sound scene loads", R"({"objects": [{"name": "A", "components": [{"type": "Numbers", "count": 3,
            "speed": 1.5, "list": [1, -2], "mood": "Angry", "target": "B"}]}, {"name": "B", "template": "kit/box"}]})",
         {}, {}},
        {"number beyond a double", R"({"objects": [{"name": "A", "position": [1e400, 0]}]})", {},
         {"content/scenes/Test.json", "objects/0/position/0", "in object 'A'", "number out of range", "line 1"}},
        {"negative number beyond a double in a field",
         R"({"objects": [{"name": "A", "components": [{"type": "Numbers", "speed": -1e400}]}]})", {},
         {"content/scenes/Test.json", "objects/0/components/0/speed", "in object 'A'", "number out of range"}},
        {"10000 nested children", R"({"objects": [)" + nested(R"({"name": "n", "children": [)", R"({"name": "x"})", "]}", 10000) + "]}",
         {}, {"content/scenes/Test.json", "objects/0/children/", "nested deeper than 64 levels"}},
        {"a field nested 100000 deep", R"({"objects": [], "extra": )" + objects100k + "}", {},
         {"content/scenes/Test.json", "extra/0", "nested deeper than 64 levels"}},
        {"whole number beyond int", R"({"objects": [{"name": "A", "components": [{"type": "Numbers", "count": 2147483648}]}]})",
         {}, {"object 'A'", "component 'Numbers'", "field 'count'", "number out of range"}},
        {"whole number below int in a list",
         R"({"objects": [{"name": "A", "components": [{"type": "Numbers", "list": [1, -2147483649]}]}]})", {},
         {"object 'A'", "field 'list'", "number out of range"}},
        {"enum number that wraps to a valid one",
         R"({"objects": [{"name": "A", "components": [{"type": "Numbers", "mood": 4294967297}]}]})", {},
         {"field 'mood'", "number out of range"}},
        {"layer number that wraps to Default", R"({"objects": [{"name": "A", "layer": 4294967296}]})", {},
         {"object 'A'", "field 'layer'", "number out of range"}},
        {"float beyond a float", R"({"objects": [{"name": "A", "components": [{"type": "Numbers", "speed": 1e39}]}]})",
         {}, {"object 'A'", "field 'speed'", "number out of range"}},
        {"rotation beyond a float", R"({"objects": [{"name": "A", "rotation": -3.5e38}]})", {},
         {"field 'rotation'", "number out of range"}},
        {"scale beyond a float", R"({"objects": [{"name": "A", "scale": 1e300}]})", {},
         {"field 'scale'", "number out of range"}},
        {"template name climbing out", R"({"objects": [{"name": "A", "template": "../scenes/Test"}]})", {},
         {"object 'A'", "field 'template'", "must name a file inside content/templates"}},
        {"template name climbing out half way", R"({"objects": [{"name": "A", "template": "kit/../../scenes.json"}]})",
         {}, {"field 'template'", "inside content/templates"}},
        {"absolute template name", R"({"objects": [{"name": "A", "template": "/etc/passwd"}]})", {},
         {"field 'template'", "inside content/templates"}},
        {"damage inside a template", R"({"objects": [{"name": "A", "template": "kit/bad"}]})",
         {{"templates/kit/bad.json", R"({"root": {"name": "R", "position": [0, 1e999]}})"}},
         {"content/templates/kit/bad.json", "root/position/1", "number out of range"}},
        {"template including itself", R"({"objects": [{"name": "A", "template": "kit/loop"}]})",
         {{"templates/kit/loop.json", R"({"root": {"name": "L", "children": [{"template": "kit/box"}, {"template": "kit/loop"}]}})"}},
         {"content/templates/kit/loop.json", "template 'kit/loop' includes itself"}},
        {"templates including each other", R"({"objects": [{"name": "A", "template": "kit/ping"}]})",
         {{"templates/kit/ping.json", R"({"root": {"name": "P", "children": [{"template": "kit/pong"}]}})"},
          {"templates/kit/pong.json", R"({"root": {"name": "Q", "children": [{"template": "kit/ping"}, {"template": "kit/ping"}]}})"}},
         {"template 'kit/ping' includes itself"}},
        {"gravity of the wrong type", R"({"objects": [], "physics": {"gravity": "down"}})", {},
         {"content/scenes/Test.json", "physics.gravity"}},
        {"gravity beyond a float", R"({"objects": [], "physics": {"gravity": [0, -1e39]}})", {},
         {"content/scenes/Test.json", "physics.gravity"}},
        {"unknown layer in the physics block", R"({"objects": [], "physics": {"ignore": [["Player1", "Nope"]]}})", {},
         {"content/scenes/Test.json", "physics.ignore[0]", "unknown layer 'Nope'"}},
        {"a clone's outside reference in a file",
         R"({"objects": [{"name": "A", "components": [{"type": "Numbers", "target": {"$external": "x"}}]}]})", {},
         {"object 'A'", "field 'target'", "expected an object path"}},
        {"name of the wrong type", R"({"objects": [{"name": 5}]})", {}, {"field 'name'", "expected a text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Test.json is rewritten under the same name for each case, so nothing read for the case
        // before may be kept.
        Content::clearCache();
        write("scenes/Test.json", c.scene);
        // These files stay in the folder for the cases after; each case that adds templates
        // therefore uses names of its own.
        for (auto& [rel, text] : c.files) write(rel, text);
        errors.clear();
        test::TestWorld w;
        PhysicsSystem physics;
        w.engine->addSystem(&physics);
        Physics2D::resetSettings();
        // Read after the reset and before the load, so a scene that set its gravity and then
        // failed would show as a difference.
        const float gravity = Physics2D::gravity().y;
        bool loaded = w.engine->loadSceneNow("Test");
        // The one sound case proves that the set-up itself loads; without it, a broken fixture
        // would make all the damaged cases look right. Its two roots are A and the B made from
        // kit/box.
        if (c.mentions.empty()) {
            EXPECT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
            EXPECT_EQ(w.engine->roots().size(), 2u);
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(w.engine->objectCount(), 0u);  // nothing half-built is left
            EXPECT_EQ(Physics2D::gravity().y, gravity);  // nor half-applied
            // ASSERT rather than EXPECT, because the next line reads errors[0]. A count of one
            // also rules out a second line reported for the same damage.
            ASSERT_EQ(errors.size(), 1u);
            for (auto& m : c.mentions) EXPECT_NE(errors[0].find(m), std::string::npos) << errors[0] << "\nwanted: " << m;
        }
        // The physics system is a local declared after the world, so it is destroyed before it;
        // the engine must let go of it first.
        w.engine->removeSystem(&physics);
    }
}

// Refused for the form of the name, not for a missing file: the error has to speak of
// content/scenes. That matters for "./Test", since this test writes no Test.json and a plain
// failure to open would also return false.
TEST_F(ContentLoader, SceneNamesStayInsideTheScenesFolder) {
    test::TestWorld w;
    for (const char* name : {"../templates/kit/box", "/etc/passwd", "a//b", "./Test", ""}) {
        errors.clear();
        EXPECT_FALSE(w.engine->loadSceneNow(name)) << name;
        ASSERT_EQ(errors.size(), 1u) << name;
        EXPECT_NE(errors[0].find("inside content/scenes"), std::string::npos) << errors[0];
    }
}

}  // namespace
}  // namespace brunthe
