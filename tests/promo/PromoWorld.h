#pragma once
// Promotion tiles against a phone side of the test's own (it hands out the
// list the test sets and records the reports) or the simulated one, and a
// loopback server for the pictures: the shipped icons, and paths that answer
// late, redirect, send too much or send no picture; and the clips a test sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AndroidBridge.h"
#include "PictureBytes.h"
#include "Engine.h"
#include "Files.h"
#include "LoopbackServer.h"
#include "Phone.h"
#include "PushItem.h"
#include "Store.h"
#include "TempFolder.h"
#include "TestWorld.h"
#include "XyxManager.h"
#include "ZkManager.h"

namespace brunthe::test {

namespace fs = std::filesystem;

struct ListPhone : PhoneTransport {
    std::string list;
    std::vector<std::pair<bool, std::string>> exposures;  // (tapped, id)
    int requests = 0;
    bool hasClass(const std::string&) const override { return true; }
    PhoneValue call(Target, const std::string& method, const std::vector<PhoneValue>& args) override {
        if (method == "getXyxConfigString") return list;
        if (method == "requestXyxConfig") ++requests;
        if (method == "xyxAdClickExposure" && args.size() == 2)
            exposures.emplace_back(std::get<bool>(args[0]), std::get<std::string>(args[1]));
        return {};
    }
    int shown(const std::string& id) const {
        int n = 0;
        for (auto& [tap, i] : exposures) n += !tap && i == id;
        return n;
    }
};

class PromoWorld : public ::testing::Test {
protected:
    PromoWorld()
        : server([this](const LoopbackRequest& r) { return answer(r); }) {
        fresh();
        Phone::setTransport(&phone);
    }
    ~PromoWorld() override {
        world.engine.reset();
        background::waitIdle(10);
        Phone::setTransport(nullptr);
        Zk::AndroidBridge::Release();
        XyxManager::resetForNewRun();
        Zk::resetServicesForNewRun();
        Store::close();
    }
    // A new run of the game on the same data folder.
    void fresh() {
        world.engine.reset();
        Zk::AndroidBridge::Release();
        XyxManager::resetForNewRun();
        Zk::resetServicesForNewRun();
        world.engine = std::make_unique<Engine>();
    }

    LoopbackReply answer(const LoopbackRequest& r) {
        std::lock_guard<std::mutex> lock(m);
        asked.push_back(r.target);
        const std::string t = r.target.substr(0, r.target.find('?'));
        if (t.rfind("/slow.png", 0) == 0) return {200, icon("sky_koi"), {}, 2.0};
        if (t == "/redirect.png") return {302, "", {{"Location", "/icons/hop_block.png"}}, 0};
        if (t == "/big.png") return {200, std::string(200 * 1024, 'x'), {}, 0};
        if (t == "/text.png") return {200, "no picture here", {}, 0};
        if (t == "/bomb.png") return {200, test::pngClaiming(60000, 60000, 1024), {}, 0};
        if (t == "/missing.png") return {404, "", {}, 0};
        if (auto c = clips.find(t); c != clips.end()) return {200, c->second, {}, 0};
        if (t.rfind("/video/", 0) == 0) return {200, "VIDEO BYTES", {}, 0};
        std::string name = t.substr(t.rfind('/') + 1);
        if (name.size() > 4) name = name.substr(0, name.find('.'));
        std::string bytes = icon(name);
        if (bytes.empty()) return {404, "", {}, 0};
        // A reply that names a file of its own is not listened to.
        return {200, bytes, {{"Content-Disposition", "attachment; filename=\"../../escape.png\""}}, 0};
    }
    static std::string icon(const std::string& name) {
        for (const char* folder : {"icons", "posters"})
            if (auto b = Files::readText(Files::join(Files::contentFolder(), std::string("promo/") + folder + "/" + name + ".png")))
                return *b;
        return {};
    }
    int requestsFor(const std::string& target) {
        std::lock_guard<std::mutex> lock(m);
        int n = 0;
        for (auto& a : asked) n += a == target;
        return n;
    }

    // A list of entries (kind, address, id); "icon" entries take the address as icon, others as video.
    static std::string list(const std::vector<std::vector<std::string>>& entries) {
        nlohmann::json l = nlohmann::json::array();
        for (auto& e : entries) {
            nlohmann::json j = {{"renderType", e[0]}, {"id", e[2]}, {"title", e[2]}};
            j[e[0] == "icon" ? "icon" : "video"] = e[1];
            if (e.size() > 3) j["img"] = e[3];
            l.push_back(j);
        }
        return nlohmann::json{{"code", 0}, {"data", {{"nativeList", l}}}, {"message", ""}, {"md5", ""}}.dump();
    }
    std::string url(const std::string& path) const { return server.address() + path; }

    // A tile as the title scene has it: the tile object holds the component and
    // the button, its child Frame is the root that scales, Icon the picture.
    PushItem* tile(const std::string& name, const std::string& key = "adlist") {
        GameObject* t = world.engine->createObject(name);
        t->setActive(false);
        GameObject* frame = world.engine->createObject("Frame", t);
        frame->setLocalScale({1.5f, 1.5f});
        auto* icon = world.engine->createObject("Icon", frame)->addComponent<Image>();
        GameObject* posterObj = world.engine->createObject("Poster", frame);
        auto* poster = posterObj->addComponent<PosterPlayer>();
        poster->poster = posterObj->addComponent<Image>();
        auto* p = t->addComponent<PushItem>();
        p->pushKey = key;
        p->bindObj = frame;
        p->iconRawImage = icon;
        p->mediaPlayer = poster;
        p->downloadTimeout = 0.5f;
        p->maxBytes = 64 * 1024;
        t->setActive(true);
        return p;
    }
    // Frames until `done` or about 5 s of wall time.
    void until(const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            world.frames(1);
            usleep(10000);
        }
    }
    std::vector<std::string> filesUnderData() const {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(store.path()))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), store.path()).string());
        return out;
    }
    std::vector<nlohmann::json> promo(const std::string& action) const {
        std::vector<nlohmann::json> out;
        for (auto& e : events.of("promo"))
            if (e["action"] == action) out.push_back(e);
        return out;
    }

    std::mutex m;
    std::vector<std::string> asked;
    std::map<std::string, std::string> clips;  // path -> the bytes served there
    LoopbackServer server;
    TestWorld world;
    TempStore store{perTest("promo"), true};  // the data folder as well, as a run's --data-dir
    EventRecorder events;
    ListPhone phone;
};

}  // namespace brunthe::test
