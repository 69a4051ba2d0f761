#pragma once
// The ad service: rewarded videos and adverts by position name.
//
//   if (auto* ad = Zk::ADManager::Instance())
//       ad->OpenAd("home_mfzs", Zk::ADCallback::whileAlive(this, [](Offer* self, Zk::ADResult r, const Zk::ADParam*) {...}));
//
// A callback runs on the game-loop thread: at once for NotReady and under the
// showcase switch, otherwise when the phone side's result text reaches
// VideoCallBack (an engine message to the object "ADManager", delivered after
// input sampling, see Engine.h). Each callback run is an "adResult" event
// {"position", "result"}. A callback may run after the scene that asked for it
// is gone: capture Refs (whileAlive), not raw pointers.
#include <map>
#include <memory>
#include <string>

#include "ADResult.h"
#include "Bases.h"
#include "Messages.h"
#include "ServiceSingleton.h"

namespace brunthe::Zk {

class ADManager : public ServiceSingleton<ADManager, ADBase>, public MessageReceiver {
    BRUNTHE_COMPONENT(ADManager)
public:
    // Pending result callbacks by position name.
    std::map<std::string, ADCallback> callFunDt;

    // The title manager's showcase switch as last set (the title manager sets it
    // when created; until a title scene exists, the runner's boot from --sucai).
    static inline bool isSucai = false;

    // `callBackFun` may be empty: the advert is shown, nobody waits for it.
    void OpenAd(const std::string& adName, ADCallback callBackFun = {});
    bool IsAdReady(const std::string& adName);
    // The phone side's '#'-separated result text.
    void VideoCallBack(const std::string& param);
    // Combines with a callback already waiting under the name.
    void AddCallBackFun(const std::string& adName, const ADCallback& callBackFun);

    void receiveMessage(const std::string& method, const std::string& argument) override;

    static std::unique_ptr<ADBase> CreatePlatform(const std::string& className);

protected:
    void init() override;

private:
    static void run(const std::string& position, const ADCallback& cb, ADResult result, const ADParam* param);
};

}  // namespace brunthe::Zk
