/*
 * Gives the core, pay and tool services their phone implementations, and clears the services'
 * shared state between runs. ServiceSingleton's set-up first asks CreatePlatform by a built name,
 * then calls init, which fills in when that gave nothing. ZkManager starts the core service as it
 * wakes.
 */
#include "ADManager.h"
#include "Android.h"
#include "CoreManager.h"
#include "PayManager.h"
#include "Registry.h"
#include "ToolManager.h"
#include "ZkManager.h"

namespace brunthe::Zk {

// Step 6 of the creation names the phone class; step 7 makes it directly when
// step 6 found none.
std::unique_ptr<CoreBase> CoreManager::CreatePlatform(const std::string& className) {
    if (className == "Zk.CoreAndroid") return std::make_unique<CoreAndroid>();
    return nullptr;
}
void CoreManager::init() {
    // Set-up has already initialised an implementation that CreatePlatform made; returning here
    // keeps that from happening twice.
    if (mInterface) return;
    mInterface = std::make_unique<CoreAndroid>();
    mInterface->init();
}

std::unique_ptr<PayBase> PayManager::CreatePlatform(const std::string& className) {
    if (className == "Zk.PayAndroid") return std::make_unique<PayAndroid>();
    return nullptr;
}
void PayManager::init() {
    if (mInterface) return;
    mInterface = std::make_unique<PayAndroid>();
    mInterface->init();
}

std::unique_ptr<ToolBase> ToolManager::CreatePlatform(const std::string& className) {
    if (className == "Zk.ToolAndroid") return std::make_unique<ToolAndroid>();
    return nullptr;
}
void ToolManager::init() {
    if (mInterface) return;
    mInterface = std::make_unique<ToolAndroid>();
    mInterface->init();
}

void ZkManager::awake() {
    // Called for its effect: the first access creates the service.
    CoreManager::Instance();
    if (!instance) instance = this;
    if (Engine* e = Engine::get()) e->dontDestroyOnLoad(gameObject());
}

// Also clears each service's quitting flag, since Instance gives none while it is set.
void resetServicesForNewRun() {
    ADManager::resetForNewRun();
    CoreManager::resetForNewRun();
    PayManager::resetForNewRun();
    ToolManager::resetForNewRun();
    ZkManager::instance.reset();
    AndroidBridge::Release();
}

BRUNTHE_REGISTER_COMPONENT(CoreManager);
BRUNTHE_REGISTER_COMPONENT(PayManager);
BRUNTHE_REGISTER_COMPONENT(ToolManager);
BRUNTHE_REGISTER_COMPONENT(ZkManager);

}  // namespace brunthe::Zk
