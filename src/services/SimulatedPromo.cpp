/*
 * Answers the promotion calls from files under the content folder. A request only notes the time;
 * beginFrame settles it later and posts the callback, and the list text is handed out only once
 * that has settled as ready. The loopback server starts with the first call that needs it and is
 * reached through a host route that lasts as long as this object.
 */
#include "SimulatedPromo.h"

#include "CacheFolder.h"
#include "Files.h"
#include "Http.h"
#include "Log.h"
#include "Messages.h"
#include "Time.h"

namespace brunthe::Zk {

namespace {
const char* kList = "promo/list.json";
std::string hostPort() { return std::string(SimulatedPromo::kHost) + ":80"; }
}  // namespace

SimulatedPromo::~SimulatedPromo() {
    // A server that failed to run was reset before any route was made, so a non-null cdn_ means
    // there is a route to undo.
    if (cdn_) HttpClient::routeHost(hostPort(), "");
}

bool SimulatedPromo::parseSetting(const std::string& text, Setting& out) {
    if (text == "ready") out = Setting::Ready;
    else if (text == "fail") out = Setting::Fail;
    else if (text == "none") out = Setting::None;
    else return false;
    return true;
}

bool SimulatedPromo::handles(const std::string& method) const {
    return method == "getXyxConfigString" || method == "requestXyxConfig" || method == "xyxAdClickExposure";
}

bool SimulatedPromo::fileFor(const std::string& path, std::string& body) {
    auto take = [&](const char* prefix, const char* folder, const char* ext) {
        std::string p(prefix);
        if (path.rfind(p, 0) != 0) return false;
        std::string name = path.substr(p.size());
        // Needs more than the four characters of the extension, which also keeps size() - 4 from
        // wrapping: "a.png" passes, ".png" alone does not.
        if (!CacheFolder::plainName(name) || name.size() <= 4 || name.compare(name.size() - 4, 4, ext) != 0) return false;
        auto bytes = Files::readText(Files::join(Files::join(Files::contentFolder(), std::string("promo/") + folder), name));
        if (!bytes) return false;
        body = std::move(*bytes);
        return true;
    };
    return take("/icons/", "icons", ".png") || take("/posters/", "posters", ".png") || take("/videos/", "videos", ".mp4");
}

void SimulatedPromo::startServer() {
    if (cdn_) return;
    cdn_ = std::make_unique<LoopbackServer>([](const LoopbackRequest& r) {
        LoopbackReply out;
        if (r.method != "GET" || !fileFor(r.target, out.body)) {
            out.status = 404;
            out.body = "no such file";
        }
        return out;
    });
    if (!cdn_->running()) {
        Log::warning("simulated phone: the promotion pictures cannot be served (no loopback port)");
        // Dropping the failed server lets the next call try again.
        cdn_.reset();
        return;
    }
    HttpClient::routeHost(hostPort(), "127.0.0.1:" + std::to_string(cdn_->port()));
}

PhoneValue SimulatedPromo::call(const std::string& method, const std::vector<PhoneValue>&) {
    if (method == "getXyxConfigString") {
        if (!known_) return std::string();
        startServer();
        return Files::readText(Files::join(Files::contentFolder(), kList)).value_or("");
    }
    if (method == "requestXyxConfig") {
        // Repeated requests keep the first time, so asking again does not put the answer off.
        if (!requested_) {
            requested_ = true;
            requestedAt_ = Time::unscaledTime();
        }
        startServer();
    }
    return {};
}

void SimulatedPromo::beginFrame() {
    // With None the request stays open: changing the setting later still brings an answer.
    if (!requested_ || answered_ || setting == Setting::None) return;
    // The small tolerance accepts a frame that rounding put just under the full delay.
    if (Time::unscaledTime() - requestedAt_ < kAnswerSeconds - 1e-9) return;
    answered_ = true;
    // Set before the post, so a handler that asks for the list at once already gets it.
    known_ = setting == Setting::Ready;
    EngineMessages::post("XyxManager", "GetPushInfoCallBack", known_ ? "true" : "false");
}

}  // namespace brunthe::Zk
