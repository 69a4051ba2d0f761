// The runner's input scripts are checked whole when they are loaded: a wrong
// shape is an error naming the action and the field, never a crash mid-run.
#include <gtest/gtest.h>

#include <string>

#include "Input.h"
#include "ScriptedInput.h"
#include "TestWorld.h"

namespace brunthe {
namespace {

// Loads small scripts through ScriptedInput::loadText and compares the returned flag and error
// text with a table, then runs one accepted script in a test engine to see when its actions reach
// Input. The loading cases need no engine; the second test registers the script as a system, since
// its actions apply as time passes. deep(n) builds the nesting cases: deep(3) is "[[[]]]".
std::string deep(int n) { return std::string(n, '[') + std::string(n, ']'); }

TEST(ScriptedInputLoader, EveryMalformedScriptIsRefusedWithActionAndField) {
    struct Case {
        std::string script;
        // A fragment, looked up anywhere in the loader's message, so a case may stop at the field
        // name and leave the wording open.
        const char* error;  // "" when it loads
    };
    // Action numbers count from 0: a good first action and a bad second one give "action 1". 1e30
    // is a valid number outside -1 to 1, so its field is named; 1e400 does not fit a double and is
    // refused as a number. The last case puts 20 arrays inside the list, the action and the axes
    // object: 23 levels against 16.
    const Case cases[] = {
        {R"([{"t": 0, "axes": {"Horizontal": 1, "Vertical": -0.5}}, {"t": 1.5, "key": "space"},
            {"t": 2, "pointer": {"down": true, "x": 0, "y": 1}}, {"t": 3, "click": "Canvas/btn", "//": "note"},
            {"t": 4, "adResult": "home_mfzs#true#1000#s#a#video"}, {"t": 5, "press": "click_Pause", "nth": 1}])", ""},
        {R"([{"t": 1, "pointer": {"down": true, "x": "left", "y": 0.5}}])", "action 0: field 'pointer.x': expected a screen fraction"},
        {R"([{"t": 0, "key": "space"}, {"t": 1, "pointer": {"down": true, "x": 0.5, "y": null}}])", "action 1: field 'pointer.y'"},
        {R"([{"t": 1, "pointer": {"down": 1, "x": 0.5, "y": 0.5}}])", "action 0: field 'pointer.down': expected true or false"},
        {R"([{"t": 1, "pointer": {"x": 2, "y": 0.5}}])", "action 0: field 'pointer.x'"},
        {R"([{"t": 1, "pointer": {"down": true, "z": 0}}])", "action 0: field 'pointer.z': unknown field"},
        {R"([{"t": 1, "pointer": [true, 0.5, 0.5]}])", "action 0: field 'pointer'"},
        {R"([{"t": 1, "axes": [1, 0]}])", "action 0: field 'axes': expected an object"},
        {R"([{"t": 1, "axes": {"Horizontal": "full"}}])", "action 0: field 'axes.Horizontal': expected a number from -1 to 1"},
        {R"([{"t": 1, "axes": {"Horizontal": 1e30}}])", "action 0: field 'axes.Horizontal'"},
        {R"([{"t": 1, "axes": {"Horizontl": 1}}])", "action 0: field 'axes.Horizontl': unknown axis"},
        {R"([{"t": 1, "key": "space", "key": "escape"}])", "the key 'key' is given twice"},
        {R"([{"t": 1, "key": 27}])", "action 0: field 'key': expected \"escape\" or \"space\""},
        {R"([{"t": 1, "key": "f13"}])", "action 0: field 'key'"},
        {R"([{"t": 1, "click": 5}])", "action 0: field 'click': expected an object path"},
        {R"([{"t": 1, "tap": "x"}])", "action 0: field 'tap': unknown field"},
        {R"([{"t": 1}])", "action 0: needs one of \"axes\", \"key\", \"pointer\", \"press\", \"adResult\", \"click\""},
        {R"([{"t": 1, "press": ""}])", "action 0: field 'press': expected a method name"},
        {R"([{"t": 1, "press": "SkipMission", "nth": -1}])", "action 0: field 'nth': expected a whole number"},
        {R"([{"t": 1, "press": "SkipMission", "nth": 1.5}])", "action 0: field 'nth'"},
        {R"([{"t": 1, "key": "space", "nth": 1}])", "action 0: field 'nth': belongs to a \"press\""},
        {R"([{"t": 1, "adResult": 5}])", "action 0: field 'adResult': expected a result text"},
        {R"([{"key": "space"}])", "action 0: field 't': expected seconds >= 0"},
        {R"([{"t": "soon", "key": "space"}])", "action 0: field 't'"},
        {R"([{"t": -1, "key": "space"}])", "action 0: field 't'"},
        {R"([{"t": 1e400, "key": "space"}])", "number out of range"},
        {R"([5])", "action 0: expected an object"},
        {R"({"t": 1, "key": "space"})", "expected a list of actions"},
        {R"([{"t": 1, "key": "space"})", "not valid JSON"},
        {"[" + deep(100000) + "]", "nested deeper than 16 levels"},
        {R"([{"t": 1, "axes": {"Horizontal": )" + deep(20) + "}}]", "nested deeper than 16 levels"},
    };
    for (const Case& c : cases) {
        // The case with 100000 nested arrays is 200002 characters long; the cut keeps a failure
        // readable.
        SCOPED_TRACE(c.script.substr(0, 120));
        ScriptedInput script;
        std::string error;
        bool ok = script.loadText(c.script, error);
        // The empty text needs its own branch: find("") matches at 0 in every string, so the
        // search below would accept any error.
        if (!*c.error) {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(ScriptedInputLoader, ActionsApplyInTimeOrderAndKeysLastOneFrame) {
    test::TestWorld w;
    ScriptedInput script;
    std::string error;
    // Listed latest first: the axis at 0.05 precedes the key at 0.1 only if time, not list
    // position, decides.
    ASSERT_TRUE(script.loadText(R"([{"t": 0.1, "key": "space"}, {"t": 0.05, "axes": {"Horizontal": 1}}])", error))
        << error;
    w.engine->addSystem(&script);
    w.seconds(0.05);
    EXPECT_EQ(Input::getAxis("Horizontal"), 1.0f);
    EXPECT_FALSE(Input::getKey(Key::Space));
    // 0.1 s in all: the key goes down in the last frame run, so getKeyDown still holds.
    w.seconds(0.05);
    EXPECT_TRUE(Input::getKeyDown(Key::Space));
    w.frames(1);
    EXPECT_FALSE(Input::getKey(Key::Space));
    // script is declared after w and so destroyed first; it has to leave the engine while both
    // still exist.
    w.engine->removeSystem(&script);
}

}  // namespace
}  // namespace brunthe
