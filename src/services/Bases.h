#pragma once
// The platform bases of the service components: what each does with no phone
// side at all. The phone implementations (Android.h) replace every operation.
#include <string>

namespace brunthe::Zk {

class ADBase {
public:
    virtual ~ADBase() = default;
    virtual void init() {}
    virtual void OpenAd(const std::string& /*adName*/) {}
    virtual bool IsAdReady(const std::string& /*adName*/) { return true; }
};

class ToolBase {
public:
    virtual ~ToolBase() = default;
    virtual void init() {}
    virtual void ApplicationExit() {}
    virtual void SetKeyEnable() {}
};

class CoreBase {
public:
    virtual ~CoreBase() = default;
    virtual void init() {}
    virtual std::string GetChannel() { return {}; }
    virtual void OpenPrivacyPolicy() {}
    virtual void OpenUserAgreementByWeb() {}
};

class PayBase {
public:
    virtual ~PayBase() = default;
    virtual void init() {}
    virtual bool IsSupportExit() { return true; }
    virtual void OpenExitGame() {}
    virtual void OpenMoreGame() {}
};

}  // namespace brunthe::Zk
