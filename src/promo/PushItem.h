#pragma once
// A cross-promotion tile: takes an entry of its list from XyxManager, shows
// its icon (or, for a video entry, plays the video: PosterPlayer), fetches the
// file from its web address or from the cache folder, reports the showing and
// each tap, and moves on to another entry of a video list every `loopTime`
// seconds.
//
// Files: <data>/ImageCache/<hash>.png and <data>/VideoCache/<hash>.mp4, the
// hash being promoHash() of the address. Downloads take at most
// `downloadTimeout` seconds (a headless run: `settledTimeout`, since it waits
// for each) and `maxBytes` bytes, follow no redirect, and write only inside
// their cache folder. Every tile's download starts before any is waited for,
// so tiles fetch side by side and a hung server costs one time-out, not one a tile.
#include <memory>
#include <string>

#include "Background.h"
#include "Http.h"
#include "Math.h"
#include "Object.h"
#include "PromoList.h"
#include "Ref.h"
#include "Seq.h"
#include "VideoClip.h"

namespace brunthe {

class Image;

enum class XYXFileType : int { Video = 0, Image = 1 };

// The tile's video player: plays the opened file in the tile, muted and
// looping, on its own clock (the frame time while it plays); shows the entry's
// poster ("img", else its icon) with a play mark until the first frame, in a
// build without a decoder, and for good once the file fails to play (one log
// line names the file and why).
class PosterPlayer : public Component {
    BRUNTHE_COMPONENT(PosterPlayer)
public:
    Ref<Image> poster;
    Ref<GameObject> playMark;
    std::string url;  // the video file opened (in the video cache)
    bool isPlaying = false;

    void fields(FieldVisitor& f) override;
    void update() override;
    void onDestroy() override;
    void open(const std::string& file, bool autoStart);
    // Stops the video and forgets the file and the poster (the tile moves on).
    void close();
    void Play() { isPlaying = true; }
    void Pause() { isPlaying = false; }
    // The poster's sprite, shown while no frame of the video is.
    void setPoster(const std::string& sprite);

    // The clip playing, if any (none before open, after a failure, and where nothing decodes).
    const VideoClip* clip() const { return clip_.get(); }
    bool showingVideo() const { return clip_ && clip_->hasFrame(); }

private:
    void show();
    std::unique_ptr<VideoClip> clip_;
    std::string posterSprite_;
};

class PushItem : public Component {
    BRUNTHE_COMPONENT(PushItem)
public:
    static constexpr const char* kImageCache = "ImageCache";
    static constexpr const char* kVideoCache = "VideoCache";

    Ref<PosterPlayer> mediaPlayer;
    std::string pushKey = "adlist";
    Ref<GameObject> bindObj;
    Ref<Image> iconRawImage;
    NativeListItem xyxItem;
    int dataIndex = -1;
    Vec2 showScaleV3{1, 1};
    int loopTime = 15;
    int cLoopTime = 0;
    int reloopTime = 2;
    XYXFileType fileType = XYXFileType::Image;
    bool isVisible = true;
    bool isLoaded = false;
    bool isInited = false;
    float unscaledTime = 0;
    float downloadTimeout = 30;
    float settledTimeout = 5;
    int maxBytes = 4 * 1024 * 1024;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void OnClick() { OnClick(true); }
    void OnClick(bool isHandleClick);
    void SetVisible(bool visible);

    static std::string imageFileName(const std::string& address) { return promoHashName(address) + ".png"; }
    static std::string videoFileName(const std::string& address) { return promoHashName(address) + ".mp4"; }

private:
    void takeScale();
    void heartbeat();
    void load();
    void showPicture(const std::string& bytes, const std::string& address);
    void reported(bool cached);
    std::string posterAddress() const;
    double timeout() const;
    Seq download(std::string address, XYXFileType kind, int serial);
    Seq loadPoster(int serial);

    int serial_ = 0;       // bumped at each change of entry: late downloads are dropped
    int seenArrivals_ = 0;
    bool counting_ = false;
};

}  // namespace brunthe
