/*
 * Runs a promotion tile that shows one entry at a time, a picture or a video with a poster, and
 * moves on after a tap, after a while or when the service signals an arrival. Each change of entry
 * goes through OnClick(): it hands the held index back to XyxManager, takes another, scales the
 * tile to zero and calls load(). load() takes the content from the cache folders or starts
 * download(), which fetches and stores it. serial_ ties these sequences to the entry they were
 * started for, and SetVisible() gives the tile its size back once isLoaded is set.
 */
#include "PushItem.h"

#include <algorithm>
#include <cmath>

#include "CacheFolder.h"
#include "Engine.h"
#include "Events.h"
#include "Log.h"
#include "Registry.h"
#include "Sprites.h"
#include "Time.h"
#include "Ui.h"
#include "XyxManager.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(PosterPlayer);
BRUNTHE_REGISTER_COMPONENT(PushItem);
BRUNTHE_UI_ACTION(PushItem, OnClick);

namespace {

// Indexed by the value of XYXFileType in reported(), so the order here must follow that enum.
const char* kFileTypes[] = {"Video", "Image"};

// The live service, without creating one (a tile going away must not start it).
XyxManager* liveService() { return XyxManager::mInstance.get(); }

// The name depends on the address alone, so tiles showing the same address share one sprite.
std::string spriteName(const std::string& address) { return "promo/" + promoHashName(address); }

}  // namespace

// ---- PosterPlayer

void PosterPlayer::fields(FieldVisitor& f) {
    f("poster", poster);
    f("playMark", playMark);
}

// The video plays from the cached file; a tile moving on drops its clip (the
// worker stops with it) and opens the next.
void PosterPlayer::open(const std::string& file, bool autoStart) {
    // close() also clears url and the poster, so it has to run before url is set, and a poster has
    // to be set after open(), as load() and download() do by starting loadPoster() last.
    close();
    url = file;
    isPlaying = autoStart;
    // The object's path is part of the clip's sprite name, which keeps the frames of tiles at
    // different paths apart. Where video is not supported there is no clip and the poster stays.
    if (VideoClip::supported()) clip_ = std::make_unique<VideoClip>(file, "promo/video/" + gameObject()->path());
    show();
}

void PosterPlayer::setPoster(const std::string& sprite) {
    posterSprite_ = sprite;
    show();
}

void PosterPlayer::close() {
    clip_.reset();
    url.clear();
    posterSprite_.clear();
    show();
}

void PosterPlayer::onDestroy() { clip_.reset(); }

void PosterPlayer::update() {
    // Pausing only stops the advance; the clip is kept, so playing resumes from where it stood.
    if (clip_ && isPlaying) {
        clip_->advance(Time::unscaledDeltaTime());
        if (clip_->state() == VideoClip::State::Failed) {
            Log::warning("PushItem: video " + url + " does not play: " + clip_->error() + "; its poster stays");
            clip_.reset();
        }
        // Called after a failed clip is dropped as well, which brings the poster back in the same
        // frame.
        show();
    }
    if (GameObject* m = playMark.get()) {
        // The play mark pulses between 0.8 and 1.0 of its size, about once every 1.6 seconds (2 pi
        // / 4), and rests at full size while paused.
        float k = isPlaying ? 0.9f + 0.1f * std::sin(static_cast<float>(Time::unscaledTime()) * 4.0f) : 1.0f;
        m->setLocalScale({k, k});
    }
}

// A frame of the video once there is one, else the poster with its play mark.
void PosterPlayer::show() {
    bool video = showingVideo();
    if (Image* p = poster.get()) {
        if (video) {
            p->sprite = clip_->spriteName();
            p->color = {1, 1, 1, 1};
        } else {
            p->sprite = posterSprite_;
            // An Image without a sprite is made fully transparent, so no blank rectangle shows
            // before the poster arrives.
            p->color = {1, 1, 1, posterSprite_.empty() ? 0.0f : 1.0f};
        }
    }
    if (GameObject* m = playMark.get(); m && m->activeSelf() == video) m->setActive(!video);
}

// ---- PushItem

void PushItem::fields(FieldVisitor& f) {
    f("mediaPlayer", mediaPlayer);
    f("pushKey", pushKey);
    f("bindObj", bindObj);
    f("iconRawImage", iconRawImage);
    f("loopTime", loopTime);
    f("reloopTime", reloopTime);
    f("downloadTimeout", downloadTimeout);
    f("settledTimeout", settledTimeout);
    f("maxBytes", maxBytes);
}

void PushItem::takeScale() {
    // The scale may be recorded only once and before SetVisible() first writes to it; a later
    // reading could find the zero scale of a hidden tile and the tile would never regain its size.
    if (isInited) return;
    if (GameObject* b = bindObj.get()) showScaleV3 = b->localScale();
    isInited = true;
}

void PushItem::awake() { takeScale(); }
// A tile hidden while its picture was on the way (its sequences end with it)
// fetches it again when it shows.
void PushItem::onEnable() {
    SetVisible(true);
    // Before start() has run there is nothing to resume, since start() itself asks for the first
    // entry.
    if (started() && dataIndex >= 0 && !isLoaded) load();
}
void PushItem::onDisable() { SetVisible(false); }

void PushItem::start() {
    // Both folders must exist before OnClick() below, which may go straight on to reading and
    // writing them.
    CacheFolder(kImageCache).ensure();
    CacheFolder(kVideoCache).ensure();
    XyxManager::Instance();  // the list loads on first use
    // Arrivals up to now are marked as seen, so only later ones set off the countdown in update().
    if (XyxManager* m = liveService()) seenArrivals_ = m->arrivals();
    OnClick(true);
}

void PushItem::update() {
    XyxManager* m = liveService();
    // counting_ keeps a countdown going once begun. Several tiles watch the same service, and the
    // first to finish clears the shared active flag; the others still complete theirs, and each
    // also compares its own arrival count.
    if (m && (counting_ || m->getIsActive() || m->arrivals() != seenArrivals_)) {
        if (!counting_) {
            counting_ = true;
            seenArrivals_ = m->arrivals();
        }
        Log::info("reloopTime1 = " + std::to_string(reloopTime));
        // Counts updates, not seconds: from the value 2 the tile changes its entry on the second
        // update.
        reloopTime -= 1;
        if (reloopTime <= 0) {
            Log::info("reloopTime2 = 0");
            m->setIsActive(false);
            counting_ = false;
            reloopTime = 2;
            OnClick(false);
        }
    }
    unscaledTime += static_cast<float>(Time::unscaledDeltaTime());
    // Gives a heartbeat about once per second of unscaled time.
    if (unscaledTime >= 1.0f) {
        heartbeat();
        unscaledTime = 0;
    }
}

void PushItem::heartbeat() {
    if (!isVisible) return;
    cLoopTime += 1;
    // cLoopTime counts only heartbeats while visible, and OnClick() resets it. With loopTime at 10
    // a video gives way after ten visible heartbeats; a picture stays until a tap or an arrival.
    if (cLoopTime >= loopTime && fileType == XYXFileType::Video) OnClick(false);
}

void PushItem::onDestroy() {
    XyxManager* m = liveService();
    // While the application quits, the index is dropped without being handed back to the service.
    if (XyxManager::applicationIsQuitting) dataIndex = -1;
    if (dataIndex >= 0 && m) m->PushToEnablePushData(dataIndex, pushKey);
    dataIndex = -1;
}

void PushItem::SetVisible(bool visible) {
    Log::info(std::string("SetVisible : ") + (visible ? "True" : "False"));
    isVisible = visible;
    takeScale();
    // An entry that is not loaded keeps the tile at zero scale even when it is visible, so callers
    // set isLoaded before they call this.
    if (GameObject* b = bindObj.get()) b->setLocalScale(visible && isLoaded ? showScaleV3 : Vec2{0, 0});
    if (PosterPlayer* p = mediaPlayer.get()) visible ? p->Play() : p->Pause();
}

void PushItem::OnClick(bool isHandleClick) {
    Log::info(std::string("OnClick ") + (isHandleClick ? "True" : "False"));
    cLoopTime = 0;
    // Makes sequences of the previous entry stale: they compare their own serial with this one
    // after waiting and end without touching the tile.
    ++serial_;
    XyxManager* m = XyxManager::Instance();
    // True is a tap, false an automatic change. The tap is reported while xyxItem still holds the
    // entry that was shown, and the index goes back before another is requested, so the tile holds
    // at most one.
    if (dataIndex >= 0 && m) {
        if (isHandleClick) {
            Log::info("handleClick : " + std::to_string(dataIndex));
            m->handleClick(xyxItem);
            Events::emit("promo", {{"tile", gameObject()->path()}, {"action", "tap"}, {"id", xyxItem.id}});
        }
        m->PushToEnablePushData(dataIndex, pushKey);
        dataIndex = -1;
    }
    int index = m ? m->GetEnablePushIndex(pushKey) : -1;
    if (index == -1) {
        if (GameObject* b = bindObj.get()) b->setActive(false);
        return;
    }
    dataIndex = index;
    xyxItem = m->GetPushData(index, pushKey);
    if (GameObject* b = bindObj.get()) {
        b->setActive(true);  // a tile hidden while there was no list comes back with one
        b->setLocalScale({0, 0});
    }
    isLoaded = false;
    fileType = xyxItem.isIcon() ? XYXFileType::Image : XYXFileType::Video;
    bool video = fileType == XYXFileType::Video;
    if (PosterPlayer* p = mediaPlayer.get()) {
        p->close();
        // The player works for video entries only, and the picture object is switched the opposite
        // way below, so one of the two shows.
        p->setEnabled(video);
        p->gameObject()->setActive(video);
    }
    if (Image* img = iconRawImage.get()) img->gameObject()->setActive(!video);
    load();
}

void PushItem::load() {
    ++serial_;
    if (fileType == XYXFileType::Image) {
        CacheFolder cache(kImageCache);
        std::string name = imageFileName(xyxItem.icon);
        // A cached picture is shown within this call. One that does not decode falls through to
        // the download, which writes its result under the same file name.
        if (cache.has(name)) {
            Log::info("PushItem OnClick : " + cache.pathOf(name));
            auto bytes = cache.read(name, static_cast<size_t>(maxBytes));
            if (bytes && Sprites::addEncoded(spriteName(xyxItem.icon), *bytes)) {
                showPicture(*bytes, xyxItem.icon);
                reported(true);
                isLoaded = true;
                if (isVisible) SetVisible(true);
                return;
            }
            Log::warning("PushItem: cached picture " + cache.pathOf(name) + " does not decode; fetching it again");
        }
        startSequence(download(xyxItem.icon, XYXFileType::Image, serial_));
        return;
    }
    CacheFolder cache(kVideoCache);
    std::string name = videoFileName(xyxItem.video);
    if (cache.has(name)) {
        Log::info("PushItem OnClick : " + cache.pathOf(name));
        // open() comes before loadPoster(), since opening clears the poster. The tile gets its
        // size at the end of loadPoster(), whether or not a poster was found.
        if (PosterPlayer* p = mediaPlayer.get()) p->open(cache.pathOf(name), true);
        reported(true);
        isLoaded = true;
        startSequence(loadPoster(serial_));
        return;
    }
    startSequence(download(xyxItem.video, XYXFileType::Video, serial_));
}

void PushItem::reported(bool cached) {
    if (XyxManager* m = liveService()) m->XyxAdClickExposure(false, xyxItem.id);
    Events::emit("promo", {{"tile", gameObject()->path()},
                           {"action", "show"},
                           {"id", xyxItem.id},
                           {"kind", kFileTypes[static_cast<int>(fileType)]},
                           {"cached", cached}});
}

void PushItem::showPicture(const std::string&, const std::string& address) {
    // Goes by the tile's current fileType, so a sequence must have checked its serial before it
    // comes here.
    if (fileType == XYXFileType::Video && mediaPlayer) {
        mediaPlayer->setPoster(spriteName(address));
        return;
    }
    if (Image* target = iconRawImage.get()) {
        target->sprite = spriteName(address);
        target->color = {1, 1, 1, 1};
    }
}

std::string PushItem::posterAddress() const {
    // The icon is only a fallback and may itself be no web address, so loadPoster() checks the
    // result before fetching.
    return PromoList::webAddress(xyxItem.img) ? xyxItem.img : xyxItem.icon;
}

double PushItem::timeout() const {
    // Once settled, the shorter limit holds: 20 and 5 seconds would give 5, and a settledTimeout
    // above downloadTimeout changes nothing.
    return background::settled() ? std::min(downloadTimeout, settledTimeout) : downloadTimeout;
}

// address is taken by value because the coroutine lives on after its caller returns, and xyxItem
// may hold another entry by then.
Seq PushItem::download(std::string address, XYXFileType kind, int serial) {
    HttpRequest r;
    r.url = address;
    r.timeoutSeconds = timeout();
    // A negative maxBytes becomes 0 here; cast directly it would turn into a huge size_t.
    r.maxReplyBytes = static_cast<size_t>(maxBytes > 0 ? maxBytes : 0);
    Pending<HttpReply> fetch([r] { return HttpClient().send(r); });
    co_await EndOfFrame{};  // the other tiles start theirs first
    while (!fetch.ready()) co_await NextFrame{};
    HttpReply reply = fetch.take();
    if (serial != serial_) co_return;  // the tile moved on meanwhile
    std::string error;
    // Only 200 to 299 counts as success. A 302, for example, is reported as an error with the note
    // on redirects.
    if (reply.tooLarge)
        error = "the reply is larger than " + std::to_string(maxBytes) + " bytes";
    else if (reply.status == 0)
        error = reply.error;
    else if (reply.status < 200 || reply.status >= 300)
        error = "HTTP " + std::to_string(reply.status) +
                (reply.status >= 300 && reply.status < 400 ? " (redirects are not followed)" : "");
    std::string why;
    // Decoding comes before the cache write below, so a reply that is not a usable picture is
    // never stored.
    if (error.empty() && kind == XYXFileType::Image && !Sprites::addEncoded(spriteName(address), reply.body, 100, &why))
        error = "the reply is not a picture we take: " + why;
    if (!error.empty()) {
        Log::info("download error  =>   " + error);
        Events::emit("promo", {{"tile", gameObject()->path()}, {"action", "error"}, {"id", xyxItem.id}, {"error", error}});
        co_return;
    }
    Log::info("PushItem OnClick22 : " + address);
    if (kind == XYXFileType::Video) {
        if (reply.body.empty()) Log::error("SaveVideoCache:data length is 0");
        CacheFolder cache(kVideoCache);
        cache.write(videoFileName(address), reply.body);
        if (PosterPlayer* p = mediaPlayer.get()) p->open(cache.pathOf(videoFileName(address)), true);
        isLoaded = true;
        reported(false);
        // The serial is passed on unchanged, so the poster belongs to the same entry as the video
        // just opened.
        startSequence(loadPoster(serial));
        co_return;
    }
    showPicture(reply.body, address);
    CacheFolder(kImageCache).write(imageFileName(address), reply.body);
    // Set before SetVisible(), which would otherwise keep the scale at zero. A tile that is not
    // visible gets its size from onEnable() later.
    isLoaded = true;
    if (isVisible) SetVisible(true);
    reported(false);
}

// The poster of a video entry, from the picture cache or fetched once; the tile
// shows as soon as it is in place (a video tile does not wait for its next enable).
Seq PushItem::loadPoster(int serial) {
    std::string address = posterAddress();
    CacheFolder cache(kImageCache);
    std::string name = imageFileName(address);
    bool shown = false;
    if (cache.has(name))
        if (auto bytes = cache.read(name, static_cast<size_t>(maxBytes)); bytes && Sprites::addEncoded(spriteName(address), *bytes)) {
            showPicture(*bytes, address);
            shown = true;
        }
    // Reached when the cache has no poster or holds one that does not decode; a new one is stored
    // only after it has decoded.
    if (!shown && PromoList::webAddress(address)) {
        HttpRequest r;
        r.url = address;
        r.timeoutSeconds = timeout();
        r.maxReplyBytes = static_cast<size_t>(maxBytes > 0 ? maxBytes : 0);
        Pending<HttpReply> fetch([r] { return HttpClient().send(r); });
        co_await EndOfFrame{};
        while (!fetch.ready()) co_await NextFrame{};
        HttpReply reply = fetch.take();
        if (serial != serial_) co_return;
        if (reply.status >= 200 && reply.status < 300 && Sprites::addEncoded(spriteName(address), reply.body)) {
            cache.write(name, reply.body);
            showPicture(reply.body, address);
        } else {
            Log::info("download error  =>   poster " + (reply.error.empty() ? "HTTP " + std::to_string(reply.status) : reply.error));
        }
    }
    // Runs after a failed poster too, so the video still appears. The serial is compared again so
    // that only the current entry can bring the tile up.
    if (serial == serial_ && isVisible) SetVisible(true);
}

}  // namespace brunthe
