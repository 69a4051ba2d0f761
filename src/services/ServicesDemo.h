#pragma once
// The Services scene's wiring: a button for every service call of the bridge,
// so the simulated phone side can be played in a window and driven headless.
#include <string>

#include "ADResult.h"
#include "Ui.h"

namespace brunthe::Zk {

class ServicesDemo : public Component {
    BRUNTHE_COMPONENT(ServicesDemo)
public:
    Ref<Text> channelLabel, readyLabel, resultLabel;
    std::string rewardedPosition = "home_mfzs";
    std::string advertPosition = "pause";

    void fields(FieldVisitor& f) override;
    void start() override;

    void OnRewarded();
    void OnAdvert();
    void OnExitGame();
    void OnMoreGame();
    void OnPrivacyPolicy();
    void OnUserAgreement();

private:
    void showReady();
    void showResult(const std::string& text);
    int results_ = 0;
};

}  // namespace brunthe::Zk
