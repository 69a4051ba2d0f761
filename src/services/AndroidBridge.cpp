/*
 * Sends a call by name to the phone side and records it as an event. The public calls go through
 * dispatch, which picks the target, makes the call and emits the event; CallBool and CallString
 * then unpack the reply. The transport and the target are chosen once, in OnsingletonInit, and
 * stay so until Release drops the instance.
 */
#include "AndroidBridge.h"

#include <nlohmann/json.hpp>

#include "Events.h"
#include "Log.h"

namespace brunthe::Zk {

namespace {
nlohmann::json toJson(const PhoneValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return nullptr;
}
}  // namespace

void AndroidBridge::OnsingletonInit() {
    // Not owned: whoever removes the transport must also release this singleton, as
    // ~SimulatedPhone does, or the pointer dangles.
    curActivity = Phone::transport();
    androidBridgeClass = curActivity && curActivity->hasClass(kClassPath);
    if (!androidBridgeClass) Log::warning(std::string("AndroidBridge:OnsingletonInit can't find ") + kClassPath);
    if (!curActivity) Log::error("AndroidManger curActivity is null !");
}

PhoneValue AndroidBridge::dispatch(const std::string& method, const std::vector<PhoneValue>& args, bool hasResult) {
    // Without an activity nothing reaches the phone side: no answer (false, empty text).
    if (!curActivity) return {};
    nlohmann::json a = nlohmann::json::array();
    for (auto& v : args) a.push_back(toJson(v));
    nlohmann::json ev{{"method", method}, {"args", a}};
    auto target = androidBridgeClass ? PhoneTransport::Target::BridgeClass : PhoneTransport::Target::Activity;
    PhoneValue reply = curActivity->call(target, method, args);
    if (hasResult) ev["result"] = toJson(reply);
    // Sent after the call returns, since the event carries the reply; events emitted during the
    // call come before it.
    Events::emit("phone", std::move(ev));
    return reply;
}

void AndroidBridge::Call(const std::string& method, const std::vector<PhoneValue>& args) {
    dispatch(method, args, false);
}

bool AndroidBridge::CallBool(const std::string& method, const std::vector<PhoneValue>& args) {
    PhoneValue v = dispatch(method, args, true);
    auto* b = std::get_if<bool>(&v);
    return b && *b;
}

std::string AndroidBridge::CallString(const std::string& method, const std::vector<PhoneValue>& args) {
    PhoneValue v = dispatch(method, args, true);
    auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

}  // namespace brunthe::Zk
