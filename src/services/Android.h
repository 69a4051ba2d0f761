/*
 * Carries the ad, tool, core and pay operations over to the phone side. The classes hold no state
 * of their own and share the one AndroidBridge instance; init() merely makes sure it exists, so
 * the transport and the bridge class are looked up by then rather than at the first operation. A
 * reply that is missing or of another type comes back as false or empty text.
 */
#pragma once
// The phone implementations: every operation is one call by method name
// through AndroidBridge.
#include "AndroidBridge.h"
#include "Bases.h"

namespace brunthe::Zk {

class ADAndroid : public ADBase {
public:
    void init() override { AndroidBridge::Instance(); }
    void OpenAd(const std::string& adName) override { AndroidBridge::Instance().Call("openAd", {adName}); }
    // False without a transport, where ADBase answers true.
    bool IsAdReady(const std::string& adName) override {
        return AndroidBridge::Instance().CallBool("isAdReady", {adName});
    }
};

class ToolAndroid : public ToolBase {
public:
    void init() override { AndroidBridge::Instance(); }
    void ApplicationExit() override { AndroidBridge::Instance().Call("applicationExit"); }
    void SetKeyEnable() override { AndroidBridge::Instance().Call("setKeyEnable"); }
};

class CoreAndroid : public CoreBase {
public:
    void init() override { AndroidBridge::Instance(); }
    std::string GetChannel() override { return AndroidBridge::Instance().CallString("getChannel"); }
    void OpenPrivacyPolicy() override { AndroidBridge::Instance().Call("openPrivacyPolicy"); }
    void OpenUserAgreementByWeb() override { AndroidBridge::Instance().Call("openUserAgreementByWeb"); }
};

class PayAndroid : public PayBase {
public:
    void init() override { AndroidBridge::Instance(); }
    bool IsSupportExit() override { return AndroidBridge::Instance().CallBool("isSupportExit"); }
    void OpenExitGame() override { AndroidBridge::Instance().Call("openExitGame"); }
    void OpenMoreGame() override { AndroidBridge::Instance().Call("openMoreGame"); }
};

}  // namespace brunthe::Zk
