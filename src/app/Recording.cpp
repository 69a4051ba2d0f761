/*
 * Turns a run's recording into JSON text and back. Writing puts the head fields, the play flags,
 * the store and then the tape's runs into one string, a frame entry to a line. Reading goes the
 * other way in a fixed order: parse() settles the version and the field names, then hands the
 * document to one reader per part, each of which fills its part of the Recording and stops at the
 * first fault. The frames come last because they are checked against the frame time read before
 * them. Writer and reader share the name tables and the shape of each input, so a change to one
 * side needs the same change on the other.
 */
#include "Recording.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "Files.h"
#include "Input.h"
#include "JsonText.h"
#include "Joystick.h"
#include "ScriptedInput.h"
#include "Version.h"

namespace brunthe {

using nlohmann::json;

namespace {

// The longest frame a window may have had (a stall, a machine asleep).
constexpr double kMaxFrameSeconds = 86400;
// Pointer and finger positions: screen pixels, a little beyond the screen while dragging.
constexpr double kMaxPixels = 1e6;

// playFlag() searches this list and readFlags() refuses any name outside it, so a flag missing
// here cannot be replayed from a file.
const char* const kPlayFlags[] = {"autoplay", "ads", "ad", "channel", "date", "sucai", "promo", "online-sim", "crowd"};

// Ties the word used in the file to the enum value used in the program, so the file does not
// depend on how the enums are numbered.
struct Named {
    const char* name;
    int code;
};
const Named kKeys[] = {{"escape", static_cast<int>(Key::Escape)},
                       {"space", static_cast<int>(Key::Space)},
                       {"f2", static_cast<int>(Key::F2)},
                       {"backspace", static_cast<int>(Key::Backspace)},
                       {"return", static_cast<int>(Key::Return)}};
// Kept apart from kKeys because the codes come from another enum: a code means something only
// together with the input's kind.
const Named kSteer[] = {{"w", static_cast<int>(DeviceKey::W)},       {"a", static_cast<int>(DeviceKey::A)},
                        {"s", static_cast<int>(DeviceKey::S)},       {"d", static_cast<int>(DeviceKey::D)},
                        {"up", static_cast<int>(DeviceKey::Up)},     {"down", static_cast<int>(DeviceKey::Down)},
                        {"left", static_cast<int>(DeviceKey::Left)}, {"right", static_cast<int>(DeviceKey::Right)}};

// A code the table lacks gives the empty text, which codeOf() refuses when the file is read back.
template <size_t N> const char* nameOf(const Named (&table)[N], int code) {
    for (auto& n : table)
        if (n.code == code) return n.name;
    return "";
}
// Leaves `code` as it was when the value is not a text or names nothing in the table.
template <size_t N> bool codeOf(const Named (&table)[N], const json& v, int& code) {
    if (!v.is_string()) return false;
    for (auto& n : table)
        if (v.get<std::string>() == n.name) return code = n.code, true;
    return false;
}

// The counterpart of readInput(): the kind's name first, then its values in the order readInput()
// indexes them.
json inputJson(const TapeInput& in) {
    using K = TapeInput::Kind;
    switch (in.kind) {
        case K::Pointer: return {"pointer", in.held, in.x, in.y};
        case K::Key: return {"key", nameOf(kKeys, in.code), in.held};
        case K::Steer: return {"steer", nameOf(kSteer, in.code), in.held};
        case K::Pad: return {"pad", in.code, in.x, in.y};
        case K::Touch: return {"touch", in.code, in.held, in.x, in.y};
        // The tape holds the size as floats. Written as such, 1280 would come out as 1280.0, which
        // wholeIn() refuses, so both are cast to whole numbers.
        case K::Screen: return {"screen", static_cast<int>(in.x), static_cast<int>(in.y)};
        case K::Release: return json::array({"release"});
        case K::Ready: return {"ready", in.code};
        case K::Letter: return {"letter", std::string(1, static_cast<char>(in.code))};
        case K::Script: {
            // The tape keeps a script value as JSON text, so it is parsed again here to be nested
            // as a value and not as a quoted string. The last argument turns exceptions off.
            json value = json::parse(in.value, nullptr, false);
            // The nth is written only when it is not 0, so a plain action keeps the three-value
            // form.
            if (in.code != 0) return {"script", in.name, value, in.code};
            return {"script", in.name, value};
        }
    }
    // Reached only by a kind the switch does not list; readInput() refuses the empty list.
    return json::array();
}

// Both bounds are included. The type is tested first because get<double>() throws on a text or a
// list.
bool numberIn(const json& v, double lo, double hi) {
    return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= lo && v.get<double>() <= hi;
}

// Takes whole numbers only: 3 passes, 3.0 is a float to the JSON library and fails. `out` may be
// written even when the range test fails, so it counts only after a true result.
bool wholeIn(const json& v, long long lo, long long hi, long long& out) {
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        // Unsigned values are tested first because the library counts them as integers too. One
        // above LLONG_MAX would turn negative in the cast and could then slip into a range that
        // allows negative numbers.
        if (u > static_cast<unsigned long long>(LLONG_MAX)) return false;
        out = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        out = v.get<long long>();
    } else {
        return false;
    }
    return out >= lo && out <= hi;
}

// "A" to "Z": a typed letter's code.
bool capitalLetter(const json& v, int& code) {
    if (!v.is_string() || v.get<std::string>().size() != 1) return false;
    const char c = v.get<std::string>()[0];
    if (c < 'A' || c > 'Z') return false;
    code = c;
    return true;
}

// One input of a frame; false with `why` (and the field's place in `field`).
bool readInput(const json& v, TapeInput& in, std::string& why) {
    using K = TapeInput::Kind;
    // The kind has to be known to be a text before it is read. Every branch below checks the
    // list's length before it indexes further, since indexing a constant list past its end is
    // undefined.
    if (!v.is_array() || v.empty() || !v[0].is_string()) return why = "expected [kind, ...]", false;
    const std::string kind = v[0].get<std::string>();
    // `n` counts the kind itself, the message does not: "pad" asks for arity(4) and reports that
    // it takes 3 values.
    auto arity = [&](size_t n) {
        if (v.size() == n) return true;
        why = "\"" + kind + "\" takes " + std::to_string(n - 1) + " values";
        return false;
    };
    // The range is tested on the double, before it is narrowed to float. The caller must have
    // checked the arity, as `i` is not tested here.
    auto at = [&](size_t i, const char* what, double lo, double hi, float& out) {
        if (!numberIn(v[i], lo, hi))
            return why = std::string("value ") + std::to_string(i) + " (" + what + "): expected a number from " +
                         std::to_string(static_cast<long long>(lo)) + " to " + std::to_string(static_cast<long long>(hi)),
                   false;
        out = v[i].get<float>();
        return true;
    };
    auto flag = [&](size_t i, bool& out) {
        if (!v[i].is_boolean())
            return why = "value " + std::to_string(i) + " (held): expected true or false", false;
        out = v[i].get<bool>();
        return true;
    };
    long long n = 0;
    if (kind == "pointer") {
        in.kind = K::Pointer;
        // The order of the chain matters: arity() first makes the indexes valid, and stopping at
        // the first failure leaves `why` describing that one.
        return arity(4) && flag(1, in.held) && at(2, "x", -kMaxPixels, kMaxPixels, in.x) &&
               at(3, "y", -kMaxPixels, kMaxPixels, in.y);
    }
    if (kind == "key" || kind == "steer") {
        in.kind = kind == "key" ? K::Key : K::Steer;
        if (!arity(3)) return false;
        // The two tables differ in length and so in type, which is why the choice is between two
        // calls and not between two tables.
        if (kind == "key" ? !codeOf(kKeys, v[1], in.code) : !codeOf(kSteer, v[1], in.code))
            return why = kind == "key" ? "value 1: expected \"escape\", \"space\", \"f2\", \"backspace\" or \"return\""
                                       : "value 1: expected w, a, s, d, up, down, left or right",
                   false;
        return flag(2, in.held);
    }
    if (kind == "pad") {
        in.kind = K::Pad;
        if (!arity(4)) return false;
        if (!wholeIn(v[1], 1, 2, n)) return why = "value 1 (player): expected 1 or 2", false;
        in.code = static_cast<int>(n);
        return at(2, "x", -1, 1, in.x) && at(3, "y", -1, 1, in.y);
    }
    if (kind == "touch") {
        in.kind = K::Touch;
        if (!arity(5)) return false;
        if (!wholeIn(v[1], 1, INT_MAX, n)) return why = "value 1 (finger): expected a whole number from 1", false;
        in.code = static_cast<int>(n);
        return flag(2, in.held) && at(3, "x", -kMaxPixels, kMaxPixels, in.x) &&
               at(4, "y", -kMaxPixels, kMaxPixels, in.y);
    }
    if (kind == "screen") {
        in.kind = K::Screen;
        if (!arity(3)) return false;
        long long w = 0, h = 0;
        if (!wholeIn(v[1], 1, Recording::kMaxScreen, w) || !wholeIn(v[2], 1, Recording::kMaxScreen, h))
            return why = "expected a width and a height from 1 to " + std::to_string(Recording::kMaxScreen), false;
        // Sizes up to kMaxScreen (16384) are exact in a float, so inputJson() gets the same whole
        // numbers back.
        in.x = static_cast<float>(w);
        in.y = static_cast<float>(h);
        return true;
    }
    if (kind == "release") {
        in.kind = K::Release;
        return arity(1);
    }
    if (kind == "letter") {
        in.kind = K::Letter;
        // The file gives a letter no held value, so it is set here.
        in.held = true;
        // The comma expression sets `why` and then yields false, which keeps the failure inside
        // the chain.
        return arity(2) && (capitalLetter(v[1], in.code) || (why = "value 1: expected one capital letter, \"A\" to \"Z\"", false));
    }
    if (kind == "ready") {
        in.kind = K::Ready;
        if (!arity(2)) return false;
        if (!wholeIn(v[1], 0, INT_MAX, n)) return why = "value 1 (result): expected a whole number from 0", false;
        in.code = static_cast<int>(n);
        return true;
    }
    if (kind == "script") {
        // ["script", kind, value] or, for the nth of several buttons, ["script", "press", method, nth].
        in.kind = K::Script;
        // Three entries pass at once; any other length must be four, and arity() sets the message
        // if it is not. Either way the entries 1 and 2 read below exist.
        if (v.size() != 3 && !arity(4)) return false;
        if (!v[1].is_string()) return why = "value 1: expected the action's kind", false;
        in.name = v[1].get<std::string>();
        // The script's own check decides what a value may be; its reason is then prefixed with the
        // action's kind.
        if (!ScriptedInput::checkPart(in.name, v[2], why)) return why = "\"" + in.name + "\": " + why, false;
        // Kept as text, the form inputJson() parses when the tape is written again.
        in.value = v[2].dump();
        if (v.size() == 4) {
            if (in.name != "press" || !wholeIn(v[3], 0, ScriptedInput::kMaxNth, n))
                return why = "value 3 (nth): expected a whole number from 0 to " +
                             std::to_string(ScriptedInput::kMaxNth) + " after a \"press\"",
                       false;
            in.code = static_cast<int>(n);
        }
        return true;
    }
    return why = "unknown kind \"" + kind + "\"", false;
}

// Sets `error` to one line naming the field; always false.
bool bad(std::string& error, const std::string& field, const std::string& reason) {
    error = "field '" + field + "': " + reason;
    return false;
}

// The run's fields: format, scene, seed, frame time, window and screen.
bool readRun(const json& j, Recording& r, std::string& error) {
    long long n = 0;
    auto format = j.find("recording");
    // With the same number as lower and upper bound, wholeIn() accepts exactly this format.
    if (format == j.end() || !wholeIn(*format, Recording::kFormat, Recording::kFormat, n))
        return bad(error, "recording", "expected " + std::to_string(Recording::kFormat));

    auto s = j.find("scene");
    if (s == j.end() || !s->is_string() || s->get<std::string>().empty())
        return bad(error, "scene", "expected a scene name");
    r.scene = s->get<std::string>();

    auto sd = j.find("seed");
    // wholeIn() is not used here because it stops at LLONG_MAX, while a seed may take the whole
    // unsigned 64-bit range, up to 18446744073709551615.
    if (sd == j.end() || !(sd->is_number_unsigned() || (sd->is_number_integer() && sd->get<long long>() >= 0)))
        return bad(error, "seed", "expected a whole number from 0 to " + std::to_string(~0ull));
    r.seed = sd->get<unsigned long long>();

    auto d = j.find("dt");
    // Leaving the field out is an error; a recording with varying frame times has to say null.
    if (d == j.end()) return bad(error, "dt", "expected the frame time in seconds, or null");
    if (d->is_null()) {
        // Clears a value the object may hold from before, since readFrames() would otherwise hold
        // every frame to it.
        r.dt.reset();
    } else {
        if (!numberIn(*d, 1e-4, 1)) return bad(error, "dt", "expected seconds from 0.0001 to 1, or null");
        r.dt = d->get<double>();
    }

    auto w = j.find("window");
    if (w == j.end() || !w->is_boolean()) return bad(error, "window", "expected true or false");
    r.window = w->get<bool>();

    auto sc = j.find("screen");
    long long sw = 0, sh = 0;
    // The length is tested before the two entries are read, so the order of these conditions must
    // stay.
    if (sc == j.end() || !sc->is_array() || sc->size() != 2 || !wholeIn((*sc)[0], 1, Recording::kMaxScreen, sw) ||
        !wholeIn((*sc)[1], 1, Recording::kMaxScreen, sh))
        return bad(error, "screen", "expected [width, height], each from 1 to " + std::to_string(Recording::kMaxScreen));
    r.screenWidth = static_cast<int>(sw);
    r.screenHeight = static_cast<int>(sh);
    return true;
}

bool readFlags(const json& j, decltype(Recording::flags)& flags, std::string& error) {
    flags.clear();
    auto fl = j.find("flags");
    if (fl == j.end() || !fl->is_array()) return bad(error, "flags", "expected a list of [name] or [name, value]");
    for (size_t i = 0; i < fl->size(); ++i) {
        const json& f = (*fl)[i];
        std::string at = "flags/" + std::to_string(i);
        if (!f.is_array() || f.empty() || f.size() > 2 || !f[0].is_string() || (f.size() == 2 && !f[1].is_string()))
            return bad(error, at, "expected [name] or [name, value] (texts)");
        std::string name = f[0].get<std::string>();
        if (!Recording::playFlag(name)) return bad(error, at, "'" + name + "' is not a flag a recording keeps");
        // A flag without a value stays distinct from one with an empty value: ["autoplay"] gives
        // none, ["ads", "fail"] gives "fail".
        std::optional<std::string> value = f.size() == 2 ? std::optional<std::string>(f[1].get<std::string>()) : std::nullopt;
        // Compared with the flags accepted so far, so the error names the place of the second one.
        if (Recording::repeatedFlag(flags, name, value.value_or(""))) return bad(error, at, "'" + name + "' is given twice");
        flags.emplace_back(name, std::move(value));
    }
    return true;
}

bool readStore(const json& j, decltype(Recording::store)& store, std::string& error) {
    store.clear();
    auto st = j.find("store");
    if (st == j.end() || !st->is_object()) return bad(error, "store", "expected an object of keys");
    long long n = 0;
    for (auto& [key, e] : st->items()) {
        std::string at = "store/" + key;
        // Two members, and both names present, means exactly these two. The presence tests must
        // come before e["kind"], because reading a missing key of a constant object is undefined.
        if (!e.is_object() || e.size() != 2 || !e.contains("kind") || !e.contains("value") || !e["kind"].is_string())
            return bad(error, at, "expected {\"kind\": ..., \"value\": ...}");
        std::string kind = e["kind"].get<std::string>();
        const json& value = e["value"];
        if (kind == "int") {
            if (!wholeIn(value, INT_MIN, INT_MAX, n)) return bad(error, at, "expected a whole number of 32 bits");
            store[key] = static_cast<int>(n);
        } else if (kind == "float") {
            // 1e300 is a finite double but does not fit a float, so the bound is the float's own.
            if (!numberIn(value, -FLT_MAX, FLT_MAX))
                return bad(error, at, "expected a finite number of a float's range");
            store[key] = value.get<float>();
        } else if (kind == "text") {
            if (!value.is_string()) return bad(error, at, "expected a text");
            store[key] = value.get<std::string>();
        } else {
            return bad(error, at, "kind: expected int, float or text");
        }
    }
    return true;
}

// The frames onto a fresh tape; a recording with a fixed frame time has no other.
bool readFrames(const json& j, const std::optional<double>& dt, InputTape& tape, std::string& error) {
    // Starting from a new tape drops whatever the object held, so the frame count below covers
    // this document alone.
    tape = InputTape(InputTape::Mode::Play);
    auto fr = j.find("frames");
    if (fr == j.end() || !fr->is_array()) return bad(error, "frames", "expected a list of frames");
    long long n = 0;
    std::string why;
    for (size_t i = 0; i < fr->size(); ++i) {
        const json& f = (*fr)[i];
        std::string at = "frames/" + std::to_string(i);
        if (!f.is_object())
            return bad(error, at, "expected {\"dt\": ..., \"n\": ...} or {\"dt\": ..., \"in\": [...]}");
        for (auto& [name, value] : f.items()) {
            (void)value;
            // A misspelt field is reported by its name instead of being passed over.
            if (name != "dt" && name != "n" && name != "in") return bad(error, at + "/" + name, "unknown field");
        }
        auto fd = f.find("dt");
        if (fd == f.end() || !numberIn(*fd, 0, kMaxFrameSeconds))
            return bad(error, at + "/dt",
                       "expected seconds from 0 to " + std::to_string(static_cast<long>(kMaxFrameSeconds)));
        double step = fd->get<double>();
        // The comparison is exact: equal decimal texts read as equal doubles, so a frame of 0.0167
        // fails against a dt of 0.016666666666666666.
        if (dt && step != *dt) return bad(error, at + "/dt", "differs from the recording's dt");
        auto fn = f.find("n");
        auto fi = f.find("in");
        // Equal tests mean both fields are missing or both are there; an entry must have exactly
        // one.
        if ((fn == f.end()) == (fi == f.end())) return bad(error, at, "expected either \"n\" or \"in\"");
        // The frames still allowed. Each entry is checked against this before it is added, which
        // keeps the subtraction from wrapping below zero.
        std::uint64_t left = Recording::kMaxFrames - tape.frameCount();
        if (fn != f.end()) {
            // The upper bound also keeps the count within the 32 bits it is cast to. With 99999990
            // frames on the tape `left` is 10, so an "n" of 11 is refused; with `left` at 0 the
            // range is empty and every count fails.
            if (!wholeIn(*fn, 1, static_cast<long long>(std::min<std::uint64_t>(left, UINT32_MAX)), n))
                return bad(error, at + "/n",
                           "expected a count of frames from 1 (at most " + std::to_string(Recording::kMaxFrames) +
                               " frames in all)");
            tape.addRun(step, static_cast<std::uint32_t>(n));
            continue;
        }
        // An entry with inputs is a single frame, so room for one is enough.
        if (left < 1) return bad(error, at, "more than " + std::to_string(Recording::kMaxFrames) + " frames");
        if (!fi->is_array() || fi->empty()) return bad(error, at + "/in", "expected a list of inputs");
        std::vector<TapeInput> ins;
        for (size_t k = 0; k < fi->size(); ++k) {
            // A new object for each input, because readInput() sets only the fields its kind uses
            // and the others must not carry over.
            TapeInput in;
            if (!readInput((*fi)[k], in, why)) return bad(error, at + "/in/" + std::to_string(k), why);
            ins.push_back(std::move(in));
        }
        tape.addFrame(step, std::move(ins));
    }
    return true;
}

}  // namespace

bool Recording::playFlag(const std::string& name) {
    for (const char* f : kPlayFlags)
        if (name == f) return true;
    return false;
}

// The outer object is put together by hand because the JSON library sorts an object's keys: this
// way the head fields keep their order and each run of frames gets a line.
std::string Recording::toText() const {
    // Text that is not valid UTF-8 would make a strict dump throw. Here the bad bytes become
    // replacement characters, so the file is written, though that text does not read back the
    // same.
    auto dump = [](const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); };
    json head = json::object();
    json flagList = json::array();
    // json::array() makes sure a lone name is written as a list, the shape readFlags() expects.
    for (auto& [name, value] : flags) flagList.push_back(value ? json{name, *value} : json::array({name}));
    json storeJson = json::object();
    // The kind is written beside the value because JSON alone would not tell a float from an int
    // for certain; readStore() picks the type by it.
    for (auto& [k, v] : store) {
        if (auto* i = std::get_if<int>(&v))
            storeJson[k] = {{"kind", "int"}, {"value", *i}};
        else if (auto* f = std::get_if<float>(&v))
            storeJson[k] = {{"kind", "float"}, {"value", *f}};
        else
            storeJson[k] = {{"kind", "text"}, {"value", std::get<std::string>(v)}};
    }
    std::string out = "{\"recording\": " + std::to_string(kFormat) + ",\n \"version\": " + dump(version) +
                      ",\n \"scene\": " + dump(scene) + ",\n \"seed\": " + std::to_string(seed) +
                      ",\n \"dt\": " + (dt ? dump(*dt) : std::string("null")) +
                      ",\n \"window\": " + (window ? "true" : "false") + ",\n \"screen\": [" +
                      std::to_string(screenWidth) + ", " + std::to_string(screenHeight) + "],\n \"flags\": " +
                      dump(flagList) + ",\n \"store\": " + dump(storeJson) + ",\n \"frames\": [";
    const auto& runs = tape.runs();
    for (size_t r = 0; r < runs.size(); ++r) {
        const InputTape::Run& run = runs[r];
        json frame = {{"dt", run.dt}};
        // A run with inputs is written as one frame with "in"; one without gives its number of
        // frames as "n".
        if (run.inputs > 0) {
            json list = json::array();
            // A run's inputs lie side by side on the tape: with firstInput 4 and 2 inputs, entries
            // 4 and 5 are written, in that order.
            for (std::uint32_t i = 0; i < run.inputs; ++i) list.push_back(inputJson(tape.input(run.firstInput + i)));
            frame["in"] = std::move(list);
        } else {
            frame["n"] = run.frames;
        }
        out += (r ? ",\n  " : "\n  ") + dump(frame);
    }
    out += "\n ]}\n";
    return out;
}

// Fields are filled in as they are checked, so after a false result the object may be partly
// overwritten and should not be used.
bool Recording::parse(const std::string& text, std::string& error) {
    json j;
    std::string why;
    if (!JsonText::parse(text, j, why, {kMaxDepth, false, true})) return error = "not valid JSON (" + why + ")", false;
    if (!j.is_object()) return error = "expected a recording (an object)", false;
    // The version first: another version's file may differ in anything else.
    auto v = j.find("version");
    if (v == j.end() || !v->is_string()) return bad(error, "version", "expected the version of the game that made it");
    version = v->get<std::string>();
    // The texts must be equal in full; no version counts as compatible with another.
    if (version != gameVersion())
        return error = "recorded by version " + version + " of the game; this is version " + gameVersion() +
                       ", which cannot replay it",
               false;
    // A "//" field is let through with any value and then ignored, which leaves room for a note in
    // the file.
    static const char* const kFields[] = {"recording", "version", "scene", "seed", "dt", "window",
                                          "screen",    "flags",   "store", "frames", "//"};
    for (auto& [name, value] : j.items()) {
        (void)value;
        bool known = false;
        for (const char* f : kFields) known = known || name == f;
        if (!known) return bad(error, name, "unknown field");
    }
    // readRun() must come before readFrames(), which needs `dt`. The first reader to fail ends the
    // chain, so its message stays in `error`.
    return readRun(j, *this, error) && readFlags(j, flags, error) && readStore(j, store, error) &&
           readFrames(j, dt, tape, error);
}

bool Recording::repeatedFlag(const Flags& given, const std::string& name, const std::string& value) {
    // "ad" repeats, once a position: "home=ready" and "home=fail" clash.
    auto position = [](const std::string& v) { return v.substr(0, v.find('=')); };
    for (auto& [n, v] : given) {
        if (n != name) continue;
        // For any flag but "ad" the same name is enough, whatever the values.
        if (name != "ad" || position(v.value_or("")) == position(value)) return true;
    }
    return false;
}

bool Recording::load(const std::string& path, std::string& error) {
    bool tooLarge = false;
    // The size limit goes into the read itself, and `tooLarge` tells the two failures apart for
    // the message.
    auto text = Files::readText(path, kMaxFileBytes, tooLarge);
    if (!text) {
        // Shifting by 20 turns bytes into the MB shown: 16777216 gives 16.
        error = path + (tooLarge ? ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MB, the most a recording may be"
                                 : std::string(": cannot be read"));
        return false;
    }
    if (!parse(*text, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The whole text is built in memory before it is written; false means the write failed.
bool Recording::save(const std::string& path) const { return Files::writeText(path, toText()); }

}  // namespace brunthe
