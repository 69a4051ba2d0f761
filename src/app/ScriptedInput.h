#pragma once
// The runner's --input: a JSON array of timed actions, applied through the same
// input paths as devices.
//   {"t": 1.0, "axes": {"Horizontal": 0, "Vertical": 1}}   named axes in [-1, 1], held until changed
//   {"t": 2.0, "click": "Canvas/GUIPlay/btnPause"}          a button by object path
//   {"t": 3.0, "key": "escape"}                             a key press ("escape", "space")
//   {"t": 4.0, "pointer": {"down": true, "x": 0.5, "y": 0.5}}  screen fraction in [0, 1], y down
//   {"t": 4.5, "press": "SkipMission"}   the active, interactable button whose click
//                                       calls that method ("Class.method" also matches;
//                                       "nth": 1 takes the second of several, see UiInspect.h)
//   {"t": 5.0, "adResult": "home_mfzs#true#1000#s#a#video"}  a raw result text for
//                                            ADManager.VideoCallBack, as the phone side sends it
//   {"t": 6.0, "size": "720x1280"}       the headless picture at another size (a phone turned)
// `t` is seconds of real time since start; an action is applied at the start of
// the first frame that reaches its time. One action may combine kinds.
//
// The whole script is checked when it is loaded: an error names the action's
// index and the field. A new kind of action is one row of kKinds (ScriptedInput.cpp):
// its name, its check and how it is applied.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Engine.h"

namespace brunthe {

class ScriptedInput : public EngineSystem {
public:
    // Nesting the script may have (the list, an action, a value inside it, ...).
    static constexpr int kMaxDepth = 16;
    // The highest "nth" of a press.
    static constexpr int kMaxNth = 1000;
    static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

    // False with `error` set when the file is unreadable or malformed.
    bool load(const std::string& path, std::string& error);
    bool loadText(const std::string& text, std::string& error);
    bool loadJson(const nlohmann::json& actions, std::string& error);
    // Applies the script's actions that are due; while a tape plays, the
    // tape's scripted actions of the frame instead (a recording notes them).
    void beginFrame() override;

    // Whether `value` is a valid part of kind `kind` (a recording's scripted
    // actions are checked as a script's are); false with `why` set.
    static bool checkPart(const std::string& kind, const nlohmann::json& value, std::string& why);

    // What the script holds from one frame to the next (keys and a pointer to
    // let go, the nth of the press being applied), to go back to a moment of the run.
    struct Held {
        std::vector<int> releaseKeys;
        bool releasePointer = false;
        int nth = 0;
    };
    Held held() const { return {releaseKeys_, releasePointer_, nth_}; }
    void setHeld(const Held& h) {
        releaseKeys_ = h.releaseKeys;
        releasePointer_ = h.releasePointer;
        nth_ = h.nth;
    }

    struct Kind {
        const char* name;
        // False with `field` (below the kind's name, may stay empty) and `why` set.
        bool (*check)(const nlohmann::json& value, std::string& field, std::string& why);
        void (ScriptedInput::*apply)(const nlohmann::json& value);
    };

private:
    struct Action {
        double t;
        int nth;  // which of several matching buttons a press takes
        std::vector<std::pair<const Kind*, nlohmann::json>> parts;  // in the order of kKinds
    };
    static const Kind kKinds[];
    static const Kind* kindNamed(const std::string& name);

    void applyAxes(const nlohmann::json& v);
    void applyKey(const nlohmann::json& v);
    void applyPointer(const nlohmann::json& v);
    void applyPress(const nlohmann::json& v);
    void applyAdResult(const nlohmann::json& v);
    void applyClick(const nlohmann::json& v);
    void applySize(const nlohmann::json& v);  // the headless picture turned or resized

    std::vector<Action> actions_;
    size_t next_ = 0;
    int nth_ = 0;
    std::vector<int> releaseKeys_;
    bool releasePointer_ = false;
};

}  // namespace brunthe
