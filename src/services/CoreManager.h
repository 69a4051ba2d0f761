#pragma once
// The device service: the distribution channel, privacy and user-agreement pages.
#include <memory>
#include <string>

#include "Bases.h"
#include "ServiceSingleton.h"

namespace brunthe::Zk {

class CoreManager : public ServiceSingleton<CoreManager, CoreBase> {
    BRUNTHE_COMPONENT(CoreManager)
public:
    // The channel name ("oppo", "vivo", ...; empty when the phone side gives none).
    std::string GetChannel() { return platform().GetChannel(); }
    void OpenPrivacyPolicy() { platform().OpenPrivacyPolicy(); }
    void OpenUserAgreementByWeb() { platform().OpenUserAgreementByWeb(); }

    static std::unique_ptr<CoreBase> CreatePlatform(const std::string& className);

protected:
    void init() override;
};

}  // namespace brunthe::Zk
