#pragma once
// What a rewarded video brings back: the typed result, the fields of the phone
// side's result text, and the callbacks waiting for it.
#include <functional>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "Ref.h"

namespace brunthe::Zk {

enum class ADResult : int { NotReady = -1, Success = 0, Failed = 1 };

// "NotReady", "Success", "Failed".
const char* resultName(ADResult r);

// The fields of one result message, by name.
class ADParam {
public:
    // A result text longer than this is cut here and counts as a bad text.
    static constexpr size_t kMaxText = 4096;

    // Splits the '#'-separated text into "positionName", "result", "ecpm", "sid",
    // "agentName", "openType" (further parts ignored, missing ones absent).
    // Takes any bytes.
    static ADParam Parse(const std::string& text);

    std::map<std::string, std::string> mDict;

    // A missing key reads as the empty text.
    std::string GetValue(const std::string& key) const;
    std::string GetPositionName() const { return GetValue("positionName"); }
    std::string GetSid() const { return GetValue("sid"); }
    std::string GetAgentName() const { return GetValue("agentName"); }
    std::string GetOpenType() const { return GetValue("openType"); }
    // "ecpm" as a decimal int; 0 when empty, and 0 for a message that does not parse.
    int GetEcpm() const;
    // Failed when "result" is empty; else true/false (letter case ignored) give
    // Success/Failed. A message that does not parse (a result that is no boolean
    // word, an ecpm that is no int, a text over kMaxText) is Failed.
    ADResult GetResult() const;
    // Whether the message parsed: GetResult() and GetEcpm() read it as sent.
    bool wellFormed() const;
    // "{key: value, ...}" in the order of the message.
    std::string ToString() const;

private:
    bool cut_ = false;
};

// Callbacks for one position, combined: all run, in the order they were added.
// `param` is none when the result did not come from the phone side (not ready,
// or the showcase switch).
class ADCallback {
public:
    using Fn = std::function<void(ADResult result, const ADParam* param)>;

    ADCallback() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, ADResult, const ADParam*>>>
    ADCallback(F f) {
        Fn fn(std::move(f));
        if (fn) fns_.push_back(std::move(fn));  // an empty function is no callback
    }
    // Runs `f` only while `owner` lives: a result can arrive after the scene that
    // asked for it is gone.
    template <class T, class F>
    static ADCallback whileAlive(T* owner, F f) {
        return ADCallback([owner = Ref<T>(owner), f = std::move(f)](ADResult r, const ADParam* p) {
            if (T* o = owner.get()) f(o, r, p);
        });
    }

    ADCallback& operator+=(const ADCallback& other) {
        fns_.insert(fns_.end(), other.fns_.begin(), other.fns_.end());
        return *this;
    }
    explicit operator bool() const { return !fns_.empty(); }
    size_t size() const { return fns_.size(); }
    const std::vector<Fn>& functions() const { return fns_; }

private:
    std::vector<Fn> fns_;
};

}  // namespace brunthe::Zk
