#pragma once
// Rewarded-video offers: each asks the ad service whether a video is ready for
// its position, shows or hides its button, opens the video with a result
// callback and grants the reward on Success (Failed and NotReady grant nothing).
//
//   coin video            "home_mfzs"       title        +500 coins, "WATCHADNUM" a day
//   kill-all video        "dj_mfzs"         shop         +1 kill-all booster
//   in-match booster      "dj_mfzs" later   pause panel  the booster at once, once a match
//   double coins          "double_mfzs"     win screen   the mission coins again, one press
//   revive (endless)      "level_fail_mfzs" lose screen  the revive of the revive panel
//   random coins          none              title panel  11..999 coins, videoTime a day
//
// Each grant and each failure is an "offer" event {"offer", "result", ...}.
#include <string>
#include <vector>

#include "ADResult.h"
#include "MatchPorts.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class AudioSource;
class Button;
class Text;
class Item_Booster;
class EventAnimBuyCompleted;

// The four scene sources a video silences ("SoundDame", "SoundHit",
// "MusicCountTime", "MusicBg"), found by object name. Each gets its own volume
// back when the result arrives.
class OfferAudio {
public:
    static constexpr const char* kNames[4] = {"SoundDame", "SoundHit", "MusicCountTime", "MusicBg"};
    void lookUp();
    void silence();
    void restore();
    AudioSource* source(int i) const { return sources_[i].get(); }

private:
    Ref<AudioSource> sources_[4];
    float volumes_[4] = {1, 1, 1, 1};
    bool silenced_ = false;
};

// The counter of coin videos left today.
class NumW : public Component {
    BRUNTHE_COMPONENT(NumW)
public:
    static inline Ref<NumW> instance;
    Ref<Text> T;
    void fields(FieldVisitor& f) override;
    void awake() override;
    void onEnable() override;
    void UpdateText();
};

// The coin video button of the title screen.
class ADGetCoin : public Component {
    BRUNTHE_COMPONENT(ADGetCoin)
public:
    static inline Ref<ADGetCoin> instance;
    static constexpr int kReward = 500;
    Ref<GameObject> panel;  // the cover once no video is left today
    Ref<Text> TextCoin;
    OfferAudio audio;       // a1..a4

    void fields(FieldVisitor& f) override;
    void awake() override;
    void onEnable() override;
    void OnWatchAD();
    void refreshCoin();

private:
    void result(Zk::ADResult r);
    Seq coverCheck();
    Seq restoreStep();
};

// Hosts the title screen's offers: shows the coin video entry while a video is ready.
class Creat : public Component {
    BRUNTHE_COMPONENT(Creat)
public:
    std::string ca;  // template of the offers' UI root, made when no object is tagged "Ca"
    Ref<GameObject> ad;
    void fields(FieldVisitor& f) override;
    void start() override;
    void onEnable() override;

private:
    Seq showEntry();
};

// The kill-all booster by video in the booster shop; sits on the kill-all buy button.
class BoosterAD : public Component {
    BRUNTHE_COMPONENT(BoosterAD)
public:
    static inline Ref<BoosterAD> instance;
    Ref<GameObject> p;   // the video button, shown while a video is ready
    Ref<GameObject> p2;  // the coin price, shown otherwise
    Ref<Item_Booster> b;
    Ref<Text> t;
    OfferAudio audio;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void onEnable() override;
    void OnClickAD();

private:
    void refreshStock();
    Seq applyReady();
};

// One booster slot of the pause panel ("bg1" health, "bg2" strength, "bg3"
// kill-all): a booster out of stock can be taken at once while a video is
// ready; the video plays on the end screen. One such booster a match.
class IsShowAD : public Component {
    BRUNTHE_COMPONENT(IsShowAD)
public:
    Ref<GameObject> isWatch;
    Ref<GameObject> g1, g2, g3, g4, g5, g6;
    Ref<GameObject> boo1;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void OnClickWatch_Health();
    void OnClickWatch_Strength();
    void OnClickWatch_KillAll();

private:
    void taken(const char* booster);
    Seq applyReady();
    Seq killAll();
};

// On the end screen: the readiness of the double-coins and revive videos.
class IsReadyDouble : public Component {
    BRUNTHE_COMPONENT(IsReadyDouble)
public:
    void onEnable() override;
};

// The double-coins button of the win screen.
class OpenAD : public Component {
    BRUNTHE_COMPONENT(OpenAD)
public:
    void OnOpenAD();
};

// Shows `target` only while a video is ready for `position` (the endless
// revive button), checked each time this object is enabled.
class ShowIfAdReady : public Component {
    BRUNTHE_COMPONENT(ShowIfAdReady)
public:
    std::string position = "level_fail_mfzs";
    Ref<GameObject> target;
    void fields(FieldVisitor& f) override;
    void onEnable() override;
};

class ClickNum : public Component {
    BRUNTHE_COMPONENT(ClickNum)
public:
    int pan = 0;
    void ClickEnable();
};

// The random coins offer: `videoTime` draws per opening; reopened each new day.
class WatchVideoGetCoin : public Component {
    BRUNTHE_COMPONENT(WatchVideoGetCoin)
public:
    static inline Ref<WatchVideoGetCoin> Instance;
    int countVideo = 0;
    Ref<GameObject> goPanel;
    Ref<GameObject> blockClick;
    Ref<GameObject> blockQua;
    Ref<GameObject> effetQua;
    bool watchVideo = false;
    Ref<EventAnimBuyCompleted> buy;
    int videoTime = 3;
    // The cover's text: "Tomorrow" once today's draws are spent, the draw's
    // name while a tap opens it.
    Ref<Text> coverText;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;
    void choxemvideo();
    void OnCLickQua();
    void clickBack();
    void OnFinishVideo();
    void randomCoin(int coin);
    // Today's draws were all taken: the cover opens nothing until another day.
    static bool spentToday();

private:
    void showCover(bool covered);
};

// The three-digit draw of the random coins offer.
class PanelWatchVideo : public Component {
    BRUNTHE_COMPONENT(PanelWatchVideo)
public:
    static inline Ref<PanelWatchVideo> Instance;
    std::vector<Ref<Text>> txtNumber = std::vector<Ref<Text>>(3);
    std::vector<int> number = std::vector<int>(3, 0);
    float timer = 0;
    float durationFrame = 0.06f;
    bool play = false;
    int count = 0;
    Ref<GameObject> imgBlockOnRandomCoin;
    Ref<WatchVideoGetCoin> wvds;
    std::string s;

    void fields(FieldVisitor& f) override;
    void start() override;
    void onEnable() override;
    void update() override;
    void StartAnim();
    // One step of the draw (update() runs them every durationFrame seconds).
    void drawStep();
};

// The endless match's revive by video: GUIManager.showVideoAd asks it through
// its port; on Success the player is revived as the revive panel does.
class VideoAdRelay : public Component, public VideoReviveRelayPort {
    BRUNTHE_COMPONENT(VideoAdRelay)
public:
    static inline Ref<VideoAdRelay> instance;
    bool revivePlayer = false;

    void providePorts(Ports& ports) override;
    void awake() override;
    void start() override;
    void setRevivePlayer() override { revivePlayer = true; }
    void ShowAd(const std::string& zone) override;
    void AdCallbackhandler(Zk::ADResult result);

private:
    bool duplicate_ = false;
};

}  // namespace brunthe
