#pragma once
// The tool service: tells the phone side the game quits; key enabling.
#include <memory>
#include <string>

#include "Bases.h"
#include "ServiceSingleton.h"

namespace brunthe::Zk {

class ToolManager : public ServiceSingleton<ToolManager, ToolBase> {
    BRUNTHE_COMPONENT(ToolManager)
public:
    void ApplicationExit() { platform().ApplicationExit(); }
    void SetKeyEnable() { platform().SetKeyEnable(); }

    static std::unique_ptr<ToolBase> CreatePlatform(const std::string& className);

protected:
    void init() override;
};

}  // namespace brunthe::Zk
