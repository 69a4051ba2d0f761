/*
 * Fetches the promotion list through the Android bridge, splits it by kind and lends the entries
 * to tiles. If the first query gives no text, a request goes out and its answer, or a bundled file
 * when the answer is negative, supplies the list later. Entries are lent by index: a tile takes an
 * index, copies the entry's data and gives the index back before it takes another.
 */
#include "XyxManager.h"

#include <algorithm>

#include "AndroidBridge.h"
#include "Content.h"
#include "Events.h"
#include "Files.h"
#include "Log.h"
#include "Registry.h"
#include "Time.h"

namespace brunthe {

namespace Zk {

void XyxAndroid::init() { AndroidBridge::Instance(); }
std::string XyxAndroid::GetXyxConfigString() { return AndroidBridge::Instance().CallString("getXyxConfigString"); }
void XyxAndroid::RequestXyxConfig(const std::string& code) {
    AndroidBridge::Instance().Call("requestXyxConfig", {code});
}
void XyxAndroid::XyxAdClickExposure(bool isClicked, const std::string& adId) {
    AndroidBridge::Instance().Call("xyxAdClickExposure", {isClicked, adId});
}

}  // namespace Zk

BRUNTHE_REGISTER_COMPONENT(XyxManager);

// Gives null for any other name, so the caller has to check the result.
std::unique_ptr<Zk::XyxBase> XyxManager::CreatePlatform(const std::string& className) {
    if (className == "Zk.XyxAndroid") return std::make_unique<Zk::XyxAndroid>();
    return nullptr;
}

void XyxManager::init() {
    if (!mInterface) {
        mInterface = std::make_unique<Zk::XyxAndroid>();
        mInterface->init();
    }
    std::string text = platform().GetXyxConfigString();
    if (text.empty()) {
        // Set before the request, so that an answer arriving during that call already finds its
        // handler.
        getXyxInfoCallFun = [this](bool result) { onListInfo(result); };
        platform().RequestXyxConfig("minivideo");
        return;
    }
    // A list present at once raises no arrival: the tiles take their first entry from it directly.
    if (takeList(text, "getXyxConfigString")) buildLists();
}

// A text that is no promotion list is logged with what was wrong and leaves
// the lists as they are (empty on the first list): the tiles stay hidden.
bool XyxManager::takeList(const std::string& text, const std::string& source) {
    PromoParse p = PromoList::parse(text, source);
    // Logged even when a table came back, since single fields or entries may have been left out.
    for (auto& m : p.problems) Log::warning("XyxManager: " + m);
    if (!p.table) return false;
    if (auto* a = dynamic_cast<Zk::XyxAndroid*>(mInterface.get())) a->xyxTable = p.table;
    pushList = p.table->nativeList;
    // Set for a valid list without entries too; from then on a late answer is ignored.
    parsed_ = true;
    Events::emit("promoList", {{"source", source}, {"entries", pushList.size()}});
    return true;
}

void XyxManager::GetPushInfoCallBack(const std::string& result) {
    // The handler is moved out and cleared before it runs, so one request is answered once and a
    // repeated message does nothing. Any argument other than exactly "true" counts as a failure.
    if (!getXyxInfoCallFun) return;
    auto fn = std::move(getXyxInfoCallFun);
    getXyxInfoCallFun = nullptr;
    fn(result == "true");
}

void XyxManager::onListInfo(bool result) {
    if (parsed_) return;
    std::string text, source;
    if (result) {
        text = platform().GetXyxConfigString();
        source = "getXyxConfigString";
        Log::info("XyxManager info = " + text);
    } else {
        source = Files::join(Files::contentFolder(), kFallbackResource);
        // An unreadable file becomes an empty text, which takeList rejects like any other bad
        // list.
        text = Files::readText(source).value_or("");
    }
    if (takeList(text, source)) {
        // The lists are built before the flag and the counter change, because those are what make
        // the tiles come for new entries.
        buildLists();
        isActive = true;
        ++arrivals_;
    } else {
        Log::info("XyxManager 没有互推数据。");
    }
}

void XyxManager::buildLists() {
    pushDistributeDt.clear();
    if (pushList.empty()) return;
    PushDistribute icons, videos;
    for (const NativeListItem& e : pushList) {
        PushDistribute& d = e.isIcon() ? icons : videos;
        // Indices count within the entry's own list, not within pushList. For icon, video, icon
        // the icon list holds 0 and 1 and the video list holds 0.
        d.enablePushList.push_back(static_cast<int>(d.xyxItems.size()));
        d.xyxItems.push_back(e);
    }
    icons.enCount = static_cast<int>(icons.xyxItems.size());
    videos.enCount = static_cast<int>(videos.xyxItems.size());
    // A kind without entries gets no key, so a tile asking for it receives -1.
    if (!icons.xyxItems.empty()) pushDistributeDt[kIconList] = std::move(icons);
    if (!videos.xyxItems.empty()) pushDistributeDt[kVideoList] = std::move(videos);
}

int XyxManager::GetEnablePushIndex(const std::string& key) {
    auto it = pushDistributeDt.find(key);
    if (it == pushDistributeDt.end() || it->second.enablePushList.empty()) return -1;
    PushDistribute& d = it->second;
    // Starts at the list's size and stops at -1. With three entries the first three hand-outs
    // leave 2, 1 and 0 and take the front; the fourth leaves -1 and is drawn at random.
    if (d.enCount >= 0) d.enCount -= 1;
    int count = static_cast<int>(d.enablePushList.size());
    // After the first round, never the entry given back last (it sits at the end).
    int at = d.enCount >= 0 || count <= 1 ? 0 : Random::range(0, count - 1);
    int index = d.enablePushList[static_cast<size_t>(at)];
    d.enablePushList.erase(d.enablePushList.begin() + at);
    // Each index is in exactly one of the two lists; moving it here keeps two tiles from showing
    // the same entry.
    d.unEnablePushList.push_back(index);
    return index;
}

NativeListItem XyxManager::GetPushData(int index, const std::string& key) const {
    auto it = pushDistributeDt.find(key);
    if (it == pushDistributeDt.end() || index < 0 || index >= static_cast<int>(it->second.xyxItems.size())) return {};
    return it->second.xyxItems[static_cast<size_t>(index)];
}

void XyxManager::PushToEnablePushData(int index, const std::string& key) {
    auto it = pushDistributeDt.find(key);
    if (it == pushDistributeDt.end()) return;
    PushDistribute& d = it->second;
    auto held = std::find(d.unEnablePushList.begin(), d.unEnablePushList.end(), index);
    // Only an entry handed out comes back, and only once.
    if (held == d.unEnablePushList.end()) return;
    d.unEnablePushList.erase(held);
    // Appending at the end matters: the random draw leaves out the last position. One tile on
    // three entries has 0, 1, 2 free after its first round and next gets 0 or 1, not the 2 it just
    // showed.
    d.enablePushList.push_back(index);
}

void XyxManager::handleClick(const NativeListItem& item) { XyxAdClickExposure(true, item.id); }

void XyxManager::XyxAdClickExposure(bool isClicked, const std::string& adId) {
    platform().XyxAdClickExposure(isClicked, adId);
}

void XyxManager::receiveMessage(const std::string& method, const std::string& argument) {
    if (method == "GetPushInfoCallBack")
        GetPushInfoCallBack(argument);
    else
        Log::warning("XyxManager: no message " + method);
}

}  // namespace brunthe
