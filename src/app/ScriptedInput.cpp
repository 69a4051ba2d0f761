#include "ScriptedInput.h"

#include <algorithm>

#include "ADManager.h"
#include "Files.h"
#include "Input.h"
#include "Log.h"
#include "Messages.h"
#include "Time.h"
#include "Ui.h"
#include "UiInspect.h"

namespace brunthe {

namespace {
const char* kSource = "script";
}

bool ScriptedInput::load(const std::string& path, std::string& error) {
    auto text = Files::readText(path);
    if (!text) {
        error = path + ": cannot be read";
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    if (!loadJson(j, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool ScriptedInput::loadJson(const nlohmann::json& j, std::string& error) {
    if (!j.is_array()) {
        error = "expected a list of actions";
        return false;
    }
    actions_.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        auto& a = j[i];
        if (!a.is_object() || !a.contains("t") || !a["t"].is_number()) {
            error = "action " + std::to_string(i) + ": needs a number \"t\"";
            return false;
        }
        if (!a.contains("axes") && !a.contains("click") && !a.contains("key") && !a.contains("pointer") &&
            !a.contains("press") && !a.contains("adResult")) {
            error = "action " + std::to_string(i) +
                    ": needs \"axes\", \"click\", \"key\", \"pointer\", \"press\" or \"adResult\"";
            return false;
        }
        if (a.contains("press") && !a["press"].is_string()) {
            error = "action " + std::to_string(i) + ": \"press\" needs a method name";
            return false;
        }
        if (a.contains("nth") && (!a["nth"].is_number_integer() || a["nth"].get<long long>() < 0 ||
                                  a["nth"].get<long long>() > 1000)) {
            error = "action " + std::to_string(i) + ": \"nth\" needs a whole number from 0";
            return false;
        }
        if (a.contains("adResult") && !a["adResult"].is_string()) {
            error = "action " + std::to_string(i) + ": \"adResult\" needs a text";
            return false;
        }
        actions_.push_back({a["t"].get<double>(), a});
    }
    std::stable_sort(actions_.begin(), actions_.end(), [](const Action& x, const Action& y) { return x.t < y.t; });
    next_ = 0;
    return true;
}

void ScriptedInput::beginFrame() {
    // A key press lasts one frame; release what was pressed last frame.
    for (int k : releaseKeys_) Input::setKey(static_cast<Key>(k), false);
    releaseKeys_.clear();
    if (releasePointer_) {
        Input::setPointer(false, Input::pointerPosition());
        releasePointer_ = false;
    }
    // The clocks already read this frame's time.
    const double now = Time::unscaledTime();
    while (next_ < actions_.size() && actions_[next_].t <= now + 1e-9) apply(actions_[next_++].body);
}

void ScriptedInput::apply(const nlohmann::json& a) {
    if (a.contains("axes") && a["axes"].is_object())
        for (auto& [name, v] : a["axes"].items())
            if (v.is_number()) Input::setAxis(kSource, name, v.get<float>());
    if (a.contains("key") && a["key"].is_string()) {
        std::string k = a["key"].get<std::string>();
        Key key = k == "space" ? Key::Space : Key::Escape;
        if (k != "space" && k != "escape") {
            Log::warning("scripted input: unknown key '" + k + "'");
        } else {
            Input::setKey(key, true);
            releaseKeys_.push_back(static_cast<int>(key));
        }
    }
    if (a.contains("pointer") && a["pointer"].is_object()) {
        auto& p = a["pointer"];
        Vec2 s = Input::screenSize();
        Vec2 pos{p.value("x", 0.5f) * s.x, p.value("y", 0.5f) * s.y};
        Input::setPointer(p.value("down", false), pos);
    }
    if (a.contains("press") && a["press"].is_string()) {
        std::string method = a["press"].get<std::string>();
        int nth = a.contains("nth") && a["nth"].is_number_integer() ? a["nth"].get<int>() : 0;
        if (Button* b = findPressable(method, nth))
            b->click();
        else
            Log::warning("scripted input: no active, interactable button calls '" + method + "'");
    }
    // A raw result text for ADManager.VideoCallBack, delivered as the phone side's are.
    if (a.contains("adResult") && a["adResult"].is_string())
        EngineMessages::post(Zk::ADManager::kTypeName, "VideoCallBack", a["adResult"].get<std::string>());
    if (a.contains("click") && a["click"].is_string()) {
        std::string path = a["click"].get<std::string>();
        GameObject* target = Engine::current().find(path);
        if (!target) {
            Log::warning("scripted input: no active object at '" + path + "' to click");
        } else if (!Input::clickHandler || !Input::clickHandler(target)) {
            Log::warning("scripted input: '" + path + "' cannot be clicked");
        }
    }
}

}  // namespace brunthe
