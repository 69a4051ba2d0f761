/*
 * Turns a JSON list of timed actions into calls on the engine's input, buttons, messages and
 * picture size. Loading goes from file to text to JSON; each action is checked against the rows of
 * kKinds, and the list is kept sorted by time. Each frame, beginFrame first lets go of the keys
 * pressed the frame before, then applies either the script's due actions or, while a tape plays,
 * the tape's scripted actions of that frame. Both ways end in the same apply methods, and nth_ is
 * set just before them because a press reads it from there.
 */
#include "ScriptedInput.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "ADManager.h"
#include "Files.h"
#include "GfxSystem.h"
#include "Input.h"
#include "InputTape.h"
#include "JsonText.h"
#include "Log.h"
#include "Messages.h"
#include "Time.h"
#include "Ui.h"
#include "UiInspect.h"

namespace brunthe {

using nlohmann::json;

namespace {

const char* kSource = "script";

struct NamedKey {
    const char* name;
    Key key;
};
// Both checkKey and applyKey walk this table, so a new row is accepted and applied at once; only
// the error text in checkKey names the keys by hand.
const NamedKey kKeys[] = {{"escape", Key::Escape}, {"space", Key::Space}};

// Both ends count as inside. The type is tested first because get<double>() throws on a value that
// is not a number.
bool numberIn(const json& v, double lo, double hi) {
    return v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi;
}

// The axes the fighters read: player one's and player two's.
const char* const kAxes[] = {"Horizontal", "Vertical", "Horizontal2", "Vertical2"};

// On failure field names the axis at fault: {"Vertical": 2} leaves "Vertical", which loadJson
// reports as 'axes.Vertical'. An empty object passes and sets nothing.
bool checkAxes(const json& v, std::string& field, std::string& why) {
    if (!v.is_object()) return why = "expected an object of axis names and values", false;
    for (auto& [key, x] : v.items()) {
        const std::string& name = key;  // a structured binding is not captured by every compiler
        field = name;
        if (std::none_of(std::begin(kAxes), std::end(kAxes), [&key = name](const char* a) { return key == a; }))
            return why = "unknown axis; expected \"Horizontal\", \"Vertical\", \"Horizontal2\" or \"Vertical2\"", false;
        if (!numberIn(x, -1, 1)) return why = "expected a number from -1 to 1", false;
    }
    field.clear();
    return true;
}

bool checkKey(const json& v, std::string&, std::string& why) {
    if (v.is_string())
        for (auto& k : kKeys)
            if (v.get<std::string>() == k.name) return true;
    why = "expected \"escape\" or \"space\"";
    return false;
}

// Every field may be left out, and applyPointer fills the gaps: {"down": true} alone presses the
// middle of the screen.
bool checkPointer(const json& v, std::string& field, std::string& why) {
    if (!v.is_object()) return why = "expected {\"down\": true, \"x\": 0.5, \"y\": 0.5}", false;
    for (auto& [name, x] : v.items()) {
        field = name;
        if (name == "down") {
            if (!x.is_boolean()) return why = "expected true or false", false;
        } else if (name == "x" || name == "y") {
            if (!numberIn(x, 0, 1)) return why = "expected a screen fraction from 0 to 1", false;
        } else {
            return why = "unknown field", false;
        }
    }
    field.clear();
    return true;
}

// Only the form is checked, since the buttons that exist when the press comes due are not known at
// load; applyPress warns if none fits.
bool checkPress(const json& v, std::string&, std::string& why) {
    if (!v.is_string() || v.get<std::string>().empty()) return why = "expected a method name", false;
    return true;
}

// Unlike a press or a click, an empty text is accepted.
bool checkAdResult(const json& v, std::string&, std::string& why) {
    if (!v.is_string()) return why = "expected a result text", false;
    return true;
}

// "WxH" in pixels, as --size takes it.
bool parseSize(const json& v, int& w, int& h) {
    if (!v.is_string()) return false;
    // Catches anything after the height: "720x1280" fills two values and passes, "720x1280px"
    // fills three and is refused.
    char extra = 0;
    return std::sscanf(v.get<std::string>().c_str(), "%dx%d%c", &w, &h, &extra) == 2 && w >= 64 && h >= 64 && w <= 8192 &&
           h <= 8192;
}

// The numbers are thrown away here because an action stores its JSON value; applySize parses it
// again.
bool checkSize(const json& v, std::string&, std::string& why) {
    int w = 0, h = 0;
    if (!parseSize(v, w, h)) return why = "expected \"WIDTHxHEIGHT\" in pixels (64 to 8192)", false;
    return true;
}

bool checkClick(const json& v, std::string&, std::string& why) {
    if (!v.is_string() || v.get<std::string>().empty()) return why = "expected an object path", false;
    return true;
}

}  // namespace

// The row order is the order in which the parts of one action are applied: with "axes" and "press"
// together, the axes are set first. The names are also written to recordings and looked up again
// by kindNamed, so renaming a row makes playback skip the actions recorded under the old name.
const ScriptedInput::Kind ScriptedInput::kKinds[] = {
    {"axes", checkAxes, &ScriptedInput::applyAxes},
    {"key", checkKey, &ScriptedInput::applyKey},
    {"pointer", checkPointer, &ScriptedInput::applyPointer},
    {"press", checkPress, &ScriptedInput::applyPress},
    {"adResult", checkAdResult, &ScriptedInput::applyAdResult},
    {"click", checkClick, &ScriptedInput::applyClick},
    {"size", checkSize, &ScriptedInput::applySize},
};

bool ScriptedInput::load(const std::string& path, std::string& error) {
    bool tooLarge = false;
    auto text = Files::readText(path, kMaxFileBytes, tooLarge);
    if (!text) {
        // The shift turns bytes into megabytes: 4194304 >> 20 is 4.
        error = path + (tooLarge ? ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MB, the most a input script may be"
                                 : std::string(": cannot be read"));
        return false;
    }
    if (!loadText(*text, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool ScriptedInput::loadText(const std::string& text, std::string& error) {
    json j;
    std::string why;
    if (!JsonText::parse(text, j, why, {kMaxDepth, false, true})) {
        error = "not valid JSON (" + why + ")";
        return false;
    }
    return loadJson(j, error);
}

bool ScriptedInput::loadJson(const json& j, std::string& error) {
    if (!j.is_array()) {
        error = "expected a list of actions";
        return false;
    }
    // Filled apart from actions_ and moved in only at the end, so a script that fails its check
    // leaves the one loaded before, and its place in it, untouched.
    std::vector<Action> actions;
    for (size_t i = 0; i < j.size(); ++i) {
        const json& a = j[i];
        auto bad = [&](const std::string& field, const std::string& why) {
            error = "action " + std::to_string(i) + ": " + (field.empty() ? "" : "field '" + field + "': ") + why;
            return false;
        };
        if (!a.is_object()) return bad("", "expected an object");
        for (auto& [name, v] : a.items()) {
            (void)v;
            // Unknown names are refused so that a misspelt kind is not silently dropped; "//" is
            // let through unread, as room for a note.
            bool known = name == "t" || name == "nth" || name == "//";
            for (auto& k : kKinds) known = known || name == k.name;
            if (!known) return bad(name, "unknown field");
        }
        auto t = a.find("t");
        if (t == a.end() || !numberIn(*t, 0, DBL_MAX)) return bad("t", "expected seconds >= 0");
        Action action{t->get<double>(), 0, {}};
        if (auto nth = a.find("nth"); nth != a.end()) {
            // The range is checked before get<int>(), so the value fits. A number written as 1.0
            // is not an integer to the JSON library and is refused.
            if (!nth->is_number_integer() || !numberIn(*nth, 0, kMaxNth))
                return bad("nth", "expected a whole number from 0 to " + std::to_string(kMaxNth));
            if (!a.contains("press")) return bad("nth", "belongs to a \"press\"");
            action.nth = nth->get<int>();
        }
        for (auto& k : kKinds) {
            auto it = a.find(k.name);
            if (it == a.end()) continue;
            std::string field, why;
            if (!k.check(*it, field, why)) return bad(field.empty() ? k.name : std::string(k.name) + "." + field, why);
            // Keeps a pointer to the row, which lives as long as the program, and a copy of the
            // value.
            action.parts.emplace_back(&k, *it);
        }
        // Reached by an action that has only a time, with or without a note.
        if (action.parts.empty()) {
            std::string names;
            for (auto& k : kKinds) names += std::string(names.empty() ? "" : ", ") + "\"" + k.name + "\"";
            return bad("", "needs one of " + names);
        }
        actions.push_back(std::move(action));
    }
    // beginFrame stops at the first action not yet due, so times must ascend. The sort is stable:
    // actions with the same time keep their order in the file.
    std::stable_sort(actions.begin(), actions.end(), [](const Action& x, const Action& y) { return x.t < y.t; });
    actions_ = std::move(actions);
    next_ = 0;
    return true;
}

// Releasing comes before anything new is applied, and before the tape branch, so a key pressed in
// two frames running goes up and down again instead of staying held.
void ScriptedInput::beginFrame() {
    // A key press lasts one frame; release what was pressed last frame.
    for (int k : releaseKeys_) Input::setKey(static_cast<Key>(k), false);
    releaseKeys_.clear();
    if (releasePointer_) {
        Input::setPointer(false, Input::pointerPosition());
        releasePointer_ = false;
    }
    // The tape takes the script's place: the return below leaves next_ where it is. An entry of
    // unknown kind or with unreadable JSON is skipped.
    if (InputTape::playing()) {
        for (const TapeInput& in : InputTape::active()->inputsOf(TapeInput::Phase::Script)) {
            const Kind* kind = kindNamed(in.name);
            json value = json::parse(in.value, nullptr, false);
            nth_ = in.code;
            if (kind && !value.is_discarded()) (this->*kind->apply)(value);
        }
        return;
    }
    // The clocks already read this frame's time.
    const double now = Time::unscaledTime();
    // The small margin lets an action at 1.0 run when the clock reads a hair less through
    // rounding. A long frame applies several in order: with actions at 1.0, 1.01 and 2.0 and a
    // time of 1.02, the first two run.
    while (next_ < actions_.size() && actions_[next_].t <= now + 1e-9) {
        nth_ = actions_[next_].nth;
        for (auto& [kind, value] : actions_[next_].parts) {
            if (InputTape::recording()) {
                // Noted before it is applied, as compact one-line JSON. The replace handler swaps
                // invalid UTF-8 for a substitute character, where the default would throw.
                TapeInput in = TapeInput::script(kind->name, value.dump(-1, ' ', false, json::error_handler_t::replace));
                // Carries the press's nth, which playback puts back into nth_.
                in.code = nth_;
                InputTape::active()->note(in);
            }
            (this->*kind->apply)(value);
        }
        ++next_;
    }
}

const ScriptedInput::Kind* ScriptedInput::kindNamed(const std::string& name) {
    for (auto& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

// Runs the same check as loadJson, but the reason names the field without its kind: 'Vertical',
// not 'axes.Vertical'.
bool ScriptedInput::checkPart(const std::string& kind, const json& value, std::string& why) {
    const Kind* k = kindNamed(kind);
    if (!k) return why = "unknown kind of action '" + kind + "'", false;
    std::string field;
    if (k->check(value, field, why)) return true;
    if (!field.empty()) why = "field '" + field + "': " + why;
    return false;
}

// Axes the action does not name are left alone, and beginFrame does not reset any.
void ScriptedInput::applyAxes(const json& v) {
    for (auto& [name, x] : v.items()) Input::setAxis(kSource, name, x.get<float>());
}

void ScriptedInput::applyKey(const json& v) {
    for (auto& k : kKeys)
        if (v.get<std::string>() == k.name) {
            Input::setKey(k.key, true);
            // Queued for the next beginFrame, which sends the release.
            releaseKeys_.push_back(static_cast<int>(k.key));
        }
}

// Fractions are scaled by the screen size at this moment: x 0.25 on a width of 720 is 180. No
// release is queued, so a script lifts the pointer with a later action; one without "down" does
// so.
void ScriptedInput::applyPointer(const json& p) {
    Vec2 s = Input::screenSize();
    Vec2 pos{p.value("x", 0.5f) * s.x, p.value("y", 0.5f) * s.y};
    Input::setPointer(p.value("down", false), pos);
}

// A press that finds no button only logs a warning, and the run goes on.
void ScriptedInput::applyPress(const json& v) {
    std::string method = v.get<std::string>();
    if (Button* b = findPressable(method, nth_))
        b->click();
    else
        Log::warning("scripted input: no active, interactable button calls '" + method + "'");
}

// A raw result text for ADManager.VideoCallBack, delivered as the phone side's are.
void ScriptedInput::applyAdResult(const json& v) {
    EngineMessages::post(Zk::ADManager::kTypeName, "VideoCallBack", v.get<std::string>());
}

// The path is looked up now, not at load, so it may name an object created during the run. The
// handler is tested before the call because it may not be set.
void ScriptedInput::applyClick(const json& v) {
    std::string path = v.get<std::string>();
    GameObject* target = Engine::current().find(path);
    if (!target) {
        Log::warning("scripted input: no active object at '" + path + "' to click");
    } else if (!Input::clickHandler || !Input::clickHandler(target)) {
        Log::warning("scripted input: '" + path + "' cannot be clicked");
    }
}

void ScriptedInput::applySize(const json& v) {
    int w = 0, h = 0;
    if (!parseSize(v, w, h)) return;
    if (GfxSystem* g = GfxSystem::current()) g->resize(w, h);  // headless only: a window keeps its own size
}

}  // namespace brunthe
