#pragma once
// The simulated phone side's promotion service: the list shipped in
// content/promo/list.json, whose pictures (content/promo/icons, posters) and
// videos (content/promo/videos) its own server answers for on loopback under the stable address
// http://promo.brunthe.test (routed there, so nothing outside is asked and the
// cache keeps its file names from run to run).
//   getXyxConfigString  ""  until the list was asked for and has "arrived"
//   requestXyxConfig    after kAnswerSeconds of real time, GetPushInfoCallBack
//                       "true" (ready), "false" (fail) or nothing (none)
//   xyxAdClickExposure  nothing (the "phone" event shows it)
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "Phone.h"

namespace brunthe::Zk {

class SimulatedPromo {
public:
    enum class Setting { Ready, Fail, None };
    static constexpr const char* kHost = "promo.brunthe.test";
    static constexpr double kAnswerSeconds = 1.0;

    SimulatedPromo() = default;
    ~SimulatedPromo();

    static bool parseSetting(const std::string& text, Setting& out);
    Setting setting = Setting::Ready;

    // True when the method is one of the promotion service's.
    bool handles(const std::string& method) const;
    PhoneValue call(const std::string& method, const std::vector<PhoneValue>& args);
    void beginFrame();

    // The bytes answered at a path ("" and false for none): the shipped pictures
    // and videos by plain name.
    static bool fileFor(const std::string& path, std::string& body);
    int requestsServed() const { return cdn_ ? cdn_->requests() : 0; }

private:
    void startServer();
    std::unique_ptr<LoopbackServer> cdn_;
    bool requested_ = false, answered_ = false, known_ = false;
    double requestedAt_ = 0;
};

}  // namespace brunthe::Zk
