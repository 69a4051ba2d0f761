/*
 * Plays the phone side: it answers the bridge's calls by method name, and stands in for videos and
 * pages with on-screen overlays or, for videos without overlays, by timing alone. An openAd call
 * reaches startVideo, beginFrame has to be called each frame to move the video on, and finishVideo
 * posts a result text that ADManager later receives as VideoCallBack. video_ holds the one video
 * in progress, while the overlay refs follow scene objects that may be gone. Pages are separate
 * from videos: showPage replaces the current page and closePage clears it.
 */
#include "SimulatedPhone.h"

#include <cmath>

#include "ADManager.h"
#include "AndroidBridge.h"
#include "GfxSystem.h"
#include "Log.h"
#include "Messages.h"
#include "Time.h"

namespace brunthe::Zk {

namespace {

// A missing argument or one that is not text reads as empty.
std::string textArg(const std::vector<PhoneValue>& args, size_t i) {
    if (i < args.size())
        if (auto* s = std::get_if<std::string>(&args[i])) return *s;
    return {};
}

GameObject* rectChild(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos,
                      Vec2 size) {
    GameObject* o = Engine::current().createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

Text* label(GameObject* parent, const std::string& name, const std::string& text, int size, Vec2 pos, Vec2 box) {
    GameObject* o = rectChild(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, box);
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = {1, 1, 1, 1};
    return t;
}

GameObject* button(GameObject* parent, const std::string& name, const std::string& text, Vec2 pos,
                   std::function<void()> onClick) {
    GameObject* o = rectChild(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, {260, 84});
    auto* img = o->addComponent<Image>();
    img->sprite = "rounded";
    img->color = {0.95f, 0.75f, 0.2f, 1};
    o->addComponent<Button>()->addListener(std::move(onClick));
    Text* t = label(o, "Label", text, 34, {0, 0}, {260, 84});
    t->color = {0.1f, 0.1f, 0.12f, 1};
    return o;
}

}  // namespace

SimulatedPhone::SimulatedPhone(bool overlays) : overlays_(overlays) {}

SimulatedPhone::~SimulatedPhone() {
    // Another transport may have been installed since; it and the bridge that points to it are
    // then left alone.
    if (Phone::transport() == this) {
        Phone::setTransport(nullptr);
        AndroidBridge::Release();  // it holds this side as its activity
    }
    if (Engine::get()) {
        if (auto* o = videoOverlay_.get()) Engine::current().destroy(o);
        if (auto* o = pageOverlay_.get()) Engine::current().destroy(o);
    }
}

bool SimulatedPhone::parseSetting(const std::string& text, AdSetting& out) {
    if (text == "ready") out = AdSetting::Ready;
    else if (text == "notready") out = AdSetting::NotReady;
    else if (text == "fail") out = AdSetting::Fail;
    else return false;
    return true;
}

bool SimulatedPhone::parsePositionSetting(const std::string& text, std::string& position, AdSetting& out) {
    // Splits at the last '=', so a position may contain one: "a=b=fail" gives "a=b" and Fail. An
    // empty position is refused.
    size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) return false;
    if (!parseSetting(text.substr(eq + 1), out)) return false;
    position = text.substr(0, eq);
    return true;
}

SimulatedPhone::AdSetting SimulatedPhone::settingFor(const std::string& position) const {
    auto it = perPosition_.find(position);
    return it == perPosition_.end() ? default_ : it->second;
}

bool SimulatedPhone::hasClass(const std::string& classPath) const {
    return bridgeClass && classPath == AndroidBridge::kClassPath;
}

PhoneValue SimulatedPhone::call(Target, const std::string& method, const std::vector<PhoneValue>& args) {
    // Fail counts as ready here, so the request is opened and its failure arrives later as a
    // result text.
    if (method == "isAdReady") return settingFor(textArg(args, 0)) != AdSetting::NotReady;
    if (method == "openAd") {
        std::string position = textArg(args, 0);
        // Read directly rather than through Instance(), which could create the service as a side
        // effect of a phone call.
        ADManager* ad = ADManager::mInstance.get();
        // Only a rewarded request (someone waits for its result) plays a video.
        if (ad && ad->callFunDt.count(position)) startVideo(position);
        return {};
    }
    if (method == "getChannel") return channel;
    if (method == "isSupportExit") return !channel.empty();
    if (method == "openExitGame") {
        showPage("exitGame", "Exit the game?", "The channel's exit dialog.", true);
        return {};
    }
    if (method == "openMoreGame") {
        showPage("moreGame", "More games", "More games from the publisher would be listed here.", false);
        return {};
    }
    if (method == "openPrivacyPolicy") {
        showPage("privacyPolicy", "Privacy policy", "The publisher's privacy policy would be shown here.", false);
        return {};
    }
    if (method == "openUserAgreementByWeb") {
        showPage("userAgreement", "User agreement", "The user agreement would be shown here.", false);
        return {};
    }
    if (method == "applicationExit" || method == "setKeyEnable") return {};
    if (promo.handles(method)) return promo.call(method, args);
    Log::warning("simulated phone: no method " + method);
    return {};
}

void SimulatedPhone::startVideo(const std::string& position) {
    if (video_.playing) return;
    // The outcome is fixed at the start, so changing the setting during playback has no effect on
    // it. NotReady also fails, for a request that arrives although the position was not ready.
    video_ = {true, position, Time::unscaledTime(), settingFor(position) != AdSetting::Ready, ++videos_};
    if (!overlays_ || !Engine::get()) return;
    // Sorted above the 1900 of showPage, so a video covers an open page.
    GameObject* root = overlayRoot("PhoneVideo", 2000);
    GameObject* bg = rectChild(root, "Screen", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    bg->addComponent<Image>()->color = {0.02f, 0.02f, 0.04f, 1};  // takes every press under it
    label(bg, "Title", video_.fails ? "No video could be played" : "Advert video", 56, {0, 120}, {1000, 90});
    label(bg, "Position", position, 30, {0, 50}, {1000, 50});
    countdown_ = label(bg, "Countdown", "", 40, {0, -40}, {1000, 60});
    skip_ = button(bg, "Skip", "Skip", {0, -180}, [this] {
        Log::info("simulated phone: video skipped, no reward");
        finishVideo(false);
    });
    // Hidden until beginFrame finds that kSkipAfterSeconds have passed.
    skip_->setActive(false);
    videoOverlay_ = root;
}

void SimulatedPhone::finishVideo(bool watched) {
    // Keeps a video to one result: whichever of the skip button and the clock comes second finds
    // playing false.
    if (!video_.playing) return;
    video_.playing = false;
    bool success = watched && !video_.fails;
    // Posted rather than called, so the result arrives through ADManager::receiveMessage. The
    // parts follow the field order of ADParam::Parse: for video 3 at home_mfzs, watched to the
    // end, "home_mfzs#true#", kEcpm, then "#sim-3#simulated#video".
    EngineMessages::post(ADManager::kTypeName, "VideoCallBack",
                         video_.position + (success ? "#true#" : "#false#") + std::to_string(kEcpm) + "#sim-" +
                             std::to_string(video_.number) + "#simulated#video");
    if (auto* o = videoOverlay_.get()) Engine::current().destroy(o);
    videoOverlay_.reset();
    skip_.reset();
    countdown_.reset();
}

void SimulatedPhone::beginFrame() {
    // Runs before the early return, so promo moves on when no video plays.
    promo.beginFrame();
    if (!video_.playing) return;
    double elapsed = Time::unscaledTime() - video_.startedAt;
    if (!overlays_) {
        // The small tolerance absorbs rounding in the subtraction, which could otherwise hold the
        // end back by one frame.
        if (elapsed >= kHeadlessSeconds - 1e-9) finishVideo(true);
        return;
    }
    double length = video_.fails ? kFailSeconds : kVideoSeconds;
    if (elapsed >= length - 1e-9) {
        // True even for a failing video: finishVideo combines it with fails, so the result is
        // still false.
        finishVideo(true);
        return;
    }
    // Rounded up, so 2.3 seconds left reads "3 s" and the text never reaches "0 s" before the
    // video ends.
    if (auto* t = countdown_.get())
        t->text = video_.fails ? "" : std::to_string(static_cast<int>(std::ceil(length - elapsed))) + " s";
    if (auto* s = skip_.get(); s && !video_.fails && elapsed >= kSkipAfterSeconds) s->setActive(true);
}

GameObject* SimulatedPhone::overlayRoot(const std::string& name, int order) {
    Engine& e = Engine::current();
    GameObject* root = e.createObject(name);
    auto* c = root->addComponent<Canvas>();
    c->sortingOrder = order;
    // Kept across scene loads, so an advert does not vanish when the game changes scene beneath
    // it.
    e.dontDestroyOnLoad(root);
    return root;
}

void SimulatedPhone::showPage(const std::string& page, const std::string& title, const std::string& body,
                              bool exitButtons) {
    if (!overlays_ || !Engine::get()) return;
    // Must come before page_ is set, since closePage clears it.
    closePage();
    page_ = page;
    GameObject* root = overlayRoot("PhonePage", 1900);
    GameObject* shade = rectChild(root, "Shade", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    shade->addComponent<Image>()->color = {0, 0, 0, 0.6f};
    GameObject* panel = rectChild(shade, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 460});
    auto* look = panel->addComponent<Image>();
    look->sprite = "rounded";
    look->color = {0.16f, 0.18f, 0.24f, 1};
    label(panel, "Title", title, 48, {0, 150}, {700, 70});
    label(panel, "Body", body, 30, {0, 40}, {680, 120});
    if (exitButtons) {
        button(panel, "Exit", "Exit", {-150, -150}, [this] {
            Log::info("simulated phone: exit chosen");
            closePage();
            if (GfxSystem* g = GfxSystem::current()) g->requestQuit();
        });
        button(panel, "Cancel", "Cancel", {150, -150}, [this] { closePage(); });
    } else {
        button(panel, "Close", "Close", {0, -150}, [this] { closePage(); });
    }
    pageOverlay_ = root;
}

void SimulatedPhone::closePage() {
    if (auto* o = pageOverlay_.get()) Engine::current().destroy(o);
    pageOverlay_.reset();
    page_.clear();
}

std::string SimulatedPhone::page() const {
    // Needs the overlay as well, so a run without overlays reports empty text even during a video.
    if (video_.playing && videoOverlay_) return "video";
    return pageOverlay_ ? page_ : std::string();
}

GameObject* SimulatedPhone::skipButton() const {
    GameObject* s = skip_.get();
    return s && s->activeSelf() ? s : nullptr;
}

GameObject* SimulatedPhone::pageButton(const std::string& name) const {
    GameObject* root = pageOverlay_.get();
    // The path repeats the object names given in showPage; renaming one there makes this lookup
    // fail.
    return root ? root->find("Shade/Panel/" + name) : nullptr;
}

}  // namespace brunthe::Zk
