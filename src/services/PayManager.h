#pragma once
// The channel service: its own exit dialog and its more-games page.
#include <memory>
#include <string>

#include "Bases.h"
#include "ServiceSingleton.h"

namespace brunthe::Zk {

class PayManager : public ServiceSingleton<PayManager, PayBase> {
    BRUNTHE_COMPONENT(PayManager)
public:
    // True: the channel has an exit dialog of its own.
    bool IsSupportExit() { return platform().IsSupportExit(); }
    void OpenExitGame() { platform().OpenExitGame(); }
    void OpenMoreGame() { platform().OpenMoreGame(); }

    static std::unique_ptr<PayBase> CreatePlatform(const std::string& className);

protected:
    void init() override;
};

}  // namespace brunthe::Zk
