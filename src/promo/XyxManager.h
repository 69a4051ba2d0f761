#pragma once
// The promotion service of the bridge: the phone side's promotion list, split
// into an icon list ("adlist") and a video list ("videolist"), handed out to
// the tiles so that tiles of one list show different games, and the reports of
// showings and taps. The phone side tells of a list that arrived later by the
// engine message GetPushInfoCallBack("true") to the object "XyxManager".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Messages.h"
#include "PromoList.h"
#include "ServiceSingleton.h"

namespace brunthe::Zk {

class XyxBase {
public:
    virtual ~XyxBase() = default;
    virtual void init() {}
    virtual std::string GetXyxConfigString() { return {}; }
    virtual void RequestXyxConfig(const std::string& /*code*/) {}
    virtual void XyxAdClickExposure(bool /*isClicked*/, const std::string& /*adId*/) {}
};

class XyxAndroid : public XyxBase {
public:
    void init() override;
    std::string GetXyxConfigString() override;
    void RequestXyxConfig(const std::string& code) override;
    void XyxAdClickExposure(bool isClicked, const std::string& adId) override;
    std::optional<XyxTable> xyxTable;  // the last parsed list
};

}  // namespace brunthe::Zk

namespace brunthe {

// One list: entries free to be shown, entries shown by a tile, and how many
// hand-outs are still made in list order.
struct PushDistribute {
    std::vector<int> enablePushList;
    std::vector<int> unEnablePushList;
    int enCount = 0;
    std::vector<NativeListItem> xyxItems;
};

class XyxManager : public Zk::ServiceSingleton<XyxManager, Zk::XyxBase>, public MessageReceiver {
    BRUNTHE_COMPONENT(XyxManager)
public:
    static constexpr const char* kIconList = "adlist";
    static constexpr const char* kVideoList = "videolist";
    static constexpr const char* kFallbackResource = "promo/test.json";

    std::vector<NativeListItem> pushList;
    std::map<std::string, PushDistribute> pushDistributeDt;
    bool isActive = false;
    std::function<void(bool)> getXyxInfoCallFun;

    int GetEnablePushIndex(const std::string& key);
    // A copy of the entry; an empty one for an index the list does not have.
    NativeListItem GetPushData(int index, const std::string& key) const;
    void PushToEnablePushData(int index, const std::string& key);
    void handleClick(const NativeListItem& item);
    void XyxAdClickExposure(bool isClicked, const std::string& adId);
    bool getIsActive() const { return isActive; }
    void setIsActive(bool active) { isActive = active; }
    // Counts lists that arrived through the phone side's answer: every tile
    // refreshes for each, not only the first to notice.
    int arrivals() const { return arrivals_; }
    bool hasList() const { return parsed_; }

    void GetPushInfoCallBack(const std::string& result);
    void receiveMessage(const std::string& method, const std::string& argument) override;

    static std::unique_ptr<Zk::XyxBase> CreatePlatform(const std::string& className);

protected:
    void init() override;

private:
    void onListInfo(bool result);
    bool takeList(const std::string& text, const std::string& source);
    void buildLists();
    bool parsed_ = false;
    int arrivals_ = 0;
};

}  // namespace brunthe
