/*
 * Opens adverts by position name and hands each result to the callbacks waiting under that name.
 * OpenAd answers at once under the showcase switch or when the advert is not ready; otherwise it
 * keeps the callback in callFunDt and pauses the sound. The phone side's text comes later through
 * receiveMessage to VideoCallBack, which restores the sound, removes the entry and runs it.
 */
#include "ADManager.h"

#include "Android.h"
#include "Audio.h"
#include "Events.h"
#include "Records.h"
#include "Registry.h"
#include "Sound.h"

namespace brunthe::Zk {

BRUNTHE_REGISTER_RECORD(ADManager, Records::NotInSummary) { field("isSucai", ADManager::isSucai); }

std::unique_ptr<ADBase> ADManager::CreatePlatform(const std::string& className) {
    if (className == "Zk.ADAndroid") return std::make_unique<ADAndroid>();
    return nullptr;
}

void ADManager::init() {
    if (!mInterface) mInterface = std::make_unique<ADAndroid>();
}

// Emits one event per callback, just before that callback runs: two combined callbacks give two
// "adResult" events.
void ADManager::run(const std::string& position, const ADCallback& cb, ADResult result, const ADParam* param) {
    for (auto& f : cb.functions()) {
        Events::emit("adResult", {{"position", position}, {"result", resultName(result)}});
        if (f) f(result, param);
    }
}

void ADManager::OpenAd(const std::string& adName, ADCallback callBackFun) {
    if (callBackFun && isSucai) {
        run(adName, callBackFun, ADResult::Success, nullptr);
        return;
    }
    Log::info("ADManger OpenAd : " + adName);
    if (IsAdReady(adName)) {
        if (callBackFun) {
            // The sound pauses only when a callback waits, because VideoCallBack does not restore
            // it for a name without one. The callback is registered before the advert opens, so
            // the result can find it.
            Sound::audioListennerPause = AudioListener::paused();
            AudioListener::setPaused(true);
            AddCallBackFun(adName, callBackFun);
        }
        platform().OpenAd(adName);
    } else if (callBackFun) {
        run(adName, callBackFun, ADResult::NotReady, nullptr);
    }
}

// There is no development editor here: readiness comes from the showcase switch
// or the phone side (on the desktop, its simulated side).
bool ADManager::IsAdReady(const std::string& adName) {
    if (isSucai) return true;
    return platform().IsAdReady(adName);
}

void ADManager::AddCallBackFun(const std::string& adName, const ADCallback& callBackFun) {
    if (!callBackFun) {
        Log::error("AddCallBackFun callBackFun is null !");
        return;
    }
    callFunDt[adName] += callBackFun;
}

void ADManager::VideoCallBack(const std::string& param) {
    ADParam p = ADParam::Parse(param);
    std::string name = p.GetPositionName();
    ADResult result = p.GetResult();
    // A bad text is still delivered: if its position name has a callback waiting, that callback
    // gets Failed and the sound is restored.
    if (!p.wellFormed()) Log::warning("ADManager: result text does not parse, counted as Failed: " + p.ToString());
    auto it = callFunDt.find(name);
    if (it == callFunDt.end()) return;
    AudioListener::setPaused(Sound::audioListennerPause);
    // Taken out before it runs, so a callback that opens the same position again
    // keeps its new registration.
    ADCallback cb = std::move(it->second);
    callFunDt.erase(it);
    run(name, cb, result, &p);
}

void ADManager::receiveMessage(const std::string& method, const std::string& argument) {
    if (method == "VideoCallBack") VideoCallBack(argument);
    else Log::warning("ADManager: no message " + method);
}

BRUNTHE_REGISTER_COMPONENT(ADManager);

}  // namespace brunthe::Zk
