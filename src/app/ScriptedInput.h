#pragma once
// The runner's --input: a JSON array of timed actions, applied through the same
// input paths as devices.
//   {"t": 1.0, "axes": {"Horizontal": 0, "Vertical": 1}}   named axes, held until changed
//   {"t": 2.0, "click": "Canvas/GUIPlay/btnPause"}          a button by object path
//   {"t": 3.0, "key": "escape"}                             a key press ("escape", "space")
//   {"t": 4.0, "pointer": {"down": true, "x": 0.5, "y": 0.5}}  screen fraction, y down
//   {"t": 4.5, "press": "SkipMission"}   the active, interactable button whose click
//                                       calls that method ("Class.method" also matches;
//                                       "nth": 1 takes the second of several, see UiInspect.h)
//   {"t": 5.0, "adResult": "home_mfzs#true#1000#s#a#video"}  a raw result text for
//                                            ADManager.VideoCallBack, as the phone side sends it
// `t` is seconds of real time since start; an action is applied at the start of
// the first frame that reaches its time.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Engine.h"

namespace brunthe {

class ScriptedInput : public EngineSystem {
public:
    // False with `error` set when the file is unreadable or malformed.
    bool load(const std::string& path, std::string& error);
    bool loadJson(const nlohmann::json& actions, std::string& error);
    void beginFrame() override;

private:
    struct Action {
        double t;
        nlohmann::json body;
    };
    void apply(const nlohmann::json& a);
    std::vector<Action> actions_;
    size_t next_ = 0;
    std::vector<int> releaseKeys_;
    bool releasePointer_ = false;
};

}  // namespace brunthe
