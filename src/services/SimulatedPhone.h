#pragma once
// The phone side as the desktop and the tests have it: answers the service
// library's method names, plays a "video" for a rewarded position and sends its
// result text back to ADManager.VideoCallBack as an engine message.
//
//   isAdReady(position)   the position's setting is ready or fail (default ready)
//   openAd(position)      when a callback waits for the position: a video. In a
//                         window a full-screen overlay plays it for kVideoSeconds
//                         of real time, skippable after kSkipAfterSeconds (a skip
//                         counts as failed); without a window the result arrives
//                         kHeadlessSeconds of real time later. "position#true#..."
//                         when watched, "position#false#..." when skipped or when
//                         the position's setting is fail. One video at a time: an
//                         openAd while one plays is answered by that video.
//   getChannel()          `channel`
//   isSupportExit()       true when a channel is set (a channel with its own dialog)
//   openExitGame(), openMoreGame(), openPrivacyPolicy(), openUserAgreementByWeb()
//                         a simple page over the game in a window; nothing headless
//   applicationExit(), setKeyEnable()   nothing
//   getXyxConfigString(), requestXyxConfig(code), xyxAdClickExposure(clicked, id)
//                         the promotion list (SimulatedPromo.h), `promo`
#include <map>
#include <string>

#include "Engine.h"
#include "Phone.h"
#include "SimulatedPromo.h"
#include "Ui.h"

namespace brunthe::Zk {

class SimulatedPhone : public PhoneTransport, public EngineSystem {
public:
    enum class AdSetting { Ready, NotReady, Fail };
    static constexpr double kVideoSeconds = 8;
    static constexpr double kSkipAfterSeconds = 5;
    static constexpr double kFailSeconds = 1.5;  // window: the "no video" notice
    static constexpr double kHeadlessSeconds = 2;
    static constexpr int kEcpm = 1000;

    // overlays: draw pages and videos through the UI (a window); otherwise
    // results come after the fixed delay and pages show nothing.
    explicit SimulatedPhone(bool overlays);
    ~SimulatedPhone() override;

    // "ready", "notready", "fail".
    static bool parseSetting(const std::string& text, AdSetting& out);
    // "POSITION=ready" (the position is not empty).
    static bool parsePositionSetting(const std::string& text, std::string& position, AdSetting& out);

    void setAll(AdSetting s) { default_ = s; }
    void setPosition(const std::string& position, AdSetting s) { perPosition_[position] = s; }
    AdSetting settingFor(const std::string& position) const;

    std::string channel;
    SimulatedPromo promo;
    bool bridgeClass = true;  // false: the library has no static class, calls go to the activity

    // PhoneTransport
    bool hasClass(const std::string& classPath) const override;
    PhoneValue call(Target target, const std::string& method, const std::vector<PhoneValue>& args) override;

    // EngineSystem: the video clock.
    void beginFrame() override;

    // What is showing (tests, the window): "" or "video", "exitGame", "moreGame",
    // "privacyPolicy", "userAgreement".
    std::string page() const;
    // Nothing showing and no video on: the only state a replayed match may start from.
    bool idle() const { return !video_.playing && page_.empty(); }
    // Videos played so far (their results carry the number).
    int videosPlayed() const { return videos_; }
    void setVideosPlayed(int n) { videos_ = n; }
    bool videoPlaying() const { return video_.playing; }
    // The skip button of the video overlay, once it shows (none before kSkipAfterSeconds).
    GameObject* skipButton() const;
    GameObject* pageButton(const std::string& name) const;

private:
    struct Video {
        bool playing = false;
        std::string position;
        double startedAt = 0;
        bool fails = false;
        int number = 0;
    };
    void startVideo(const std::string& position);
    void finishVideo(bool watched);
    void showPage(const std::string& page, const std::string& title, const std::string& body, bool exitButtons);
    void closePage();
    GameObject* overlayRoot(const std::string& name, int order);

    bool overlays_;
    AdSetting default_ = AdSetting::Ready;
    std::map<std::string, AdSetting> perPosition_;
    Video video_;
    int videos_ = 0;
    std::string page_;
    Ref<GameObject> videoOverlay_, pageOverlay_, skip_;
    Ref<Text> countdown_;
};

}  // namespace brunthe::Zk
