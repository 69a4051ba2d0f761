// A recording file is outside input: what the game writes reads back the same,
// and a wrong one is refused with the place and the field, the version first.
#include <gtest/gtest.h>

#include <string>

#include "Input.h"
#include "Recording.h"
#include "Version.h"

namespace brunthe {
namespace {

using K = TapeInput::Kind;

// Checks the text form of a recording from both sides. A hand-built recording is written with
// toText, parsed back and compared, and a table of texts is parsed for the error each must give.
// The one built here carries flags, store values and a tape of mixed inputs, so a single round
// trip meets many shapes of value. The malformed texts carry this build's version, apart from the
// cases about the version itself, so parsing gets as far as the part under test.
Recording everyKind() {
    Recording r;
    r.version = gameVersion();
    r.scene = "Sandbox";
    // The largest 64-bit unsigned number, 2^64 - 1. A double cannot hold it, so a seed that passed
    // through one on its way to or from the text would come back changed.
    r.seed = 18446744073709551615ull;
    // 1/60 has no short decimal form, and the read-back test compares it without tolerance, so the
    // text must keep enough digits to give the same double again.
    r.dt = 1.0 / 60.0;
    r.screenWidth = 800;
    r.screenHeight = 600;
    // The first flag has no value, and the second has an '=' inside its value, which must come
    // back whole.
    r.flags = {{"autoplay", std::nullopt}, {"ad", "home_mfzs=fail"}, {"date", "2026-02-28"}, {"online-sim", "joins"}};
    r.store = {{"COIN", 40}, {"GAMESPEED", 0.6f}, {"MODE_CONTINUE", std::string("Classic")}};
    r.tape.setMode(InputTape::Mode::Record);
    // Thirty frames with nothing noted between them, then the inputs, then one last beginFrame: 30
    // + 1 makes the 31 frames expected after reading back.
    for (int i = 0; i < 30; ++i) r.tape.beginFrame(*r.dt);
    r.tape.note(TapeInput::of(K::Pointer, true, 0, 640.25f, -3.5f));
    r.tape.note(TapeInput::of(K::Key, true, 2));
    r.tape.note(TapeInput::of(K::Steer, false, 7));
    // -1 is a full push of the stick, while 2 is refused in the table below; 0.35f is not exact in
    // binary and so tests the digits written for a float.
    r.tape.note(TapeInput::of(K::Pad, false, 2, -1, 0.35f));
    r.tape.note(TapeInput::of(K::Touch, true, 3, 10, 20));
    r.tape.note(TapeInput::of(K::Screen, false, 0, 1024, 768));
    r.tape.note(TapeInput::of(K::Release));
    r.tape.note(TapeInput::of(K::Ready, false, 12));
    r.tape.note(TapeInput::of(K::Key, true, static_cast<int>(Key::Backspace)));
    r.tape.note(TapeInput::of(K::Letter, true, 'Q'));
    r.tape.note(TapeInput::script("axes", R"({"Horizontal":0.1,"Vertical":-1})"));
    // A script value is JSON text, so a plain string has to bring its own quotes.
    TapeInput second = TapeInput::script("press", "\"SkipMission\"");
    second.code = 2;  // the third of several
    r.tape.note(second);
    r.tape.beginFrame(*r.dt);
    return r;
}

TEST(Recording, WhatIsWrittenReadsBackTheSame) {
    Recording out = everyKind();
    Recording in;
    std::string error;
    ASSERT_TRUE(in.parse(out.toText(), error)) << error;
    EXPECT_EQ(in.scene, out.scene);
    EXPECT_EQ(in.seed, out.seed);
    EXPECT_EQ(in.dt, out.dt);
    EXPECT_EQ(in.screenWidth, 800);
    EXPECT_EQ(in.flags, out.flags);
    EXPECT_EQ(in.store, out.store);
    EXPECT_EQ(in.tape.frameCount(), 31u);
    // The counts must agree before the loop uses one index for both tapes, or the shorter one
    // would be read past its end.
    ASSERT_EQ(in.tape.inputCount(), out.tape.inputCount());
    for (size_t i = 0; i < in.tape.inputCount(); ++i) EXPECT_EQ(in.tape.input(i), out.tape.input(i)) << i;
    ASSERT_EQ(in.tape.runs().size(), out.tape.runs().size());
    for (size_t i = 0; i < in.tape.runs().size(); ++i) {
        EXPECT_EQ(in.tape.runs()[i].frames, out.tape.runs()[i].frames);
        EXPECT_EQ(in.tape.runs()[i].dt, out.tape.runs()[i].dt);
    }
}

TEST(Recording, EveryMalformedFileIsRefusedWithItsPlace) {
    const std::string v = std::string("\"version\": \"") + gameVersion() + "\"";
    // Holds the fields up to the store, so a case adds little but its frames. Its dt of 0.02 is
    // the one a frame must repeat: 0.03 is refused below.
    const std::string head = "{\"recording\": 1, " + v +
                             ", \"scene\": \"Sandbox\", \"seed\": 1, \"dt\": 0.02, \"window\": false, "
                             "\"screen\": [1280, 720], \"flags\": [], \"store\": {}, ";
    auto with = [&](const std::string& frames) { return head + "\"frames\": [" + frames + "]}"; };
    // Wraps an input list in one frame, so an error in it is placed at frames/0/in/ and the
    // input's index. An empty argument gives an empty list, which is refused too.
    auto frame = [&](const std::string& input) { return with("{\"dt\": 0.02, \"in\": [" + input + "]}"); };
    struct Case {
        std::string text;
        const char* error;  // "" when it loads
    };
    // Places count from 0, so 'flags/1' is the second flag. Many texts stop right after the wrong
    // field: the one with seed -1 has no dt, yet the error must name the seed, so a missing later
    // field may not be reported first. Some values lie past a limit: 40 nested lists against 16
    // levels, and 3000000000 against the 32-bit maximum of 2147483647.
    const Case cases[] = {
        {with("{\"dt\": 0.02, \"n\": 3}, {\"dt\": 0.02, \"in\": [[\"release\"]]}"), ""},
        // Another version is named as such, whatever else the file holds.
        {"{\"version\": \"0.0.1 (0123456789ab)\", \"frames\": 5}", "recorded by version 0.0.1 (0123456789ab)"},
        {"{\"recording\": 1}", "field 'version'"},
        {"{\"recording\": 1, \"recording\": 1, " + v + "}", "the key 'recording' is given twice"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": 1, \"dt\": null, \"window\": true, "
         "\"screen\": [1, 1], \"flags\": [[\"ads\", \"ready\"], [\"ads\", \"fail\"]]}", "field 'flags/1': 'ads' is given twice"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": 1, \"dt\": null, \"window\": true, "
         "\"screen\": [1, 1], \"flags\": [[\"ad\", \"home=ready\"], [\"ad\", \"home=fail\"]]}", "field 'flags/1': 'ad' is given twice"},
        {"[1, 2]", "expected a recording"},
        {"{" + v + ", \"recording\": 1", "not valid JSON"},
        {"{" + v + ", \"x\": " + std::string(40, '[') + std::string(40, ']') + "}", "nested deeper than 16 levels"},
        {"{" + v + ", \"seed\": 1e999}", "number out of range"},
        {head + "\"frames\": [], \"extra\": 1}", "field 'extra': unknown field"},
        {"{\"recording\": 2, " + v + "}", "field 'recording': expected 1"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"\"}", "field 'scene'"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": -1}", "field 'seed'"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": 1, \"dt\": 0}", "field 'dt'"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": 1, \"dt\": null, \"window\": true, "
         "\"screen\": [0, 720]}", "field 'screen'"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": 1, \"dt\": null, \"window\": true, "
         "\"screen\": [1, 1], \"flags\": [[\"seed\", \"4\"]]}", "field 'flags/0': 'seed' is not a flag a recording keeps"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": 1, \"dt\": null, \"window\": true, "
         "\"screen\": [1, 1], \"flags\": [[\"ads\", 3]]}", "field 'flags/0'"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": 1, \"dt\": null, \"window\": true, "
         "\"screen\": [1, 1], \"flags\": [], \"store\": {\"COIN\": {\"kind\": \"int\", \"value\": 3000000000}}}",
         "field 'store/COIN': expected a whole number of 32 bits"},
        {"{\"recording\": 1, " + v + ", \"scene\": \"S\", \"seed\": 1, \"dt\": null, \"window\": true, "
         "\"screen\": [1, 1], \"flags\": [], \"store\": {\"K\": {\"kind\": \"blob\", \"value\": 1}}}",
         "field 'store/K': kind"},
        {with("{\"dt\": 0.03, \"n\": 3}"), "field 'frames/0/dt': differs from the recording's dt"},
        {with("{\"dt\": 0.02, \"n\": 0}"), "field 'frames/0/n'"},
        {with("{\"dt\": 0.02, \"n\": 100000001}"), "field 'frames/0/n'"},
        {with("{\"dt\": 0.02, \"n\": 2, \"in\": [[\"release\"]]}"), "field 'frames/0': expected either"},
        {with("{\"dt\": 0.02, \"n\": 1, \"at\": 4}"), "field 'frames/0/at': unknown field"},
        {frame("[\"jump\"]"), "field 'frames/0/in/0': unknown kind \"jump\""},
        {frame("[\"release\"], [\"pointer\", true, 1e7, 0]"), "field 'frames/0/in/1': value 2 (x)"},
        {frame("[\"pointer\", 1, 0, 0]"), "value 1 (held): expected true or false"},
        {frame("[\"pointer\", true, 0]"), "\"pointer\" takes 3 values"},
        {frame("[\"key\", \"f13\", true]"), "value 1: expected \"escape\""},
        {frame("[\"steer\", \"q\", true]"), "value 1: expected w, a, s, d"},
        {frame("[\"letter\", \"q\"]"), "value 1: expected one capital letter"},
        {frame("[\"letter\", \"QX\"]"), "value 1: expected one capital letter"},
        {frame("[\"letter\", \"Q\", true]"), "\"letter\" takes 1 values"},
        {frame("[\"pad\", 3, 0, 0]"), "value 1 (player): expected 1 or 2"},
        {frame("[\"pad\", 1, 2, 0]"), "value 2 (x)"},
        {frame("[\"touch\", 0, true, 0, 0]"), "value 1 (finger)"},
        {frame("[\"screen\", 1280, 99999]"), "expected a width and a height"},
        {frame("[\"script\", \"axes\", {\"Horizontal\": 2}]"),
         "field 'frames/0/in/0': \"axes\": field 'Horizontal': expected a number from -1 to 1"},
        {frame("[\"script\", \"teleport\", 1]"), "unknown kind of action 'teleport'"},
        {frame("[\"ready\", -1]"), "value 1 (result)"},
        {frame("[\"script\", \"key\", \"space\", 1]"), "value 3 (nth)"},
        {frame("[\"script\", \"press\", \"SkipMission\", 1001]"), "value 3 (nth)"},
        {frame(""), "field 'frames/0/in': expected a list of inputs"},
    };
    for (const Case& c : cases) {
        // Cut short, as a whole text would crowd the trace; substr stops at the end of a shorter
        // one.
        SCOPED_TRACE(c.text.substr(0, 160));
        Recording r;
        std::string error;
        bool ok = r.parse(c.text, error);
        // Looks at the first character: an empty string begins with its terminating zero, so that
        // case takes the branch that must load.
        if (!*c.error) {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace brunthe
