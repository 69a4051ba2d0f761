// Service creation, the dispatch by method name, and the simulated side's pages.
#include <atomic>
#include <functional>
#include <thread>

#include "ADManager.h"
#include "Android.h"
#include "CoreManager.h"
#include "GfxSystem.h"
#include "PayManager.h"
#include "ServicesFixture.h"
#include "ToolManager.h"
#include "Ui.h"
#include "ZkManager.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Records every call with its target and answers from a script.
class RecordingTransport : public PhoneTransport {
public:
    // Set to false before the bridge is first used, this makes the bridge address the activity
    // instead of the static class.
    bool withClass = true;
    struct Call {
        Target target;
        std::string method;
        std::vector<PhoneValue> args;
    };
    std::vector<Call> calls;
    // A method without an entry here is answered with an empty PhoneValue.
    std::map<std::string, PhoneValue> replies;
    // Mutable because hasClass() is const, and atomic because the concurrency test may reach it
    // from several threads.
    mutable std::atomic<int> lookups{0};
    bool hasClass(const std::string& path) const override {
        ++lookups;
        return withClass && path == Zk::AndroidBridge::kClassPath;
    }
    PhoneValue call(Target t, const std::string& method, const std::vector<PhoneValue>& args) override {
        calls.push_back({t, method, args});
        auto it = replies.find(method);
        return it == replies.end() ? PhoneValue{} : it->second;
    }
};

class BridgeTest : public ServicesTest {
protected:
    // The base constructor has already installed the simulated phone, and this transport takes its
    // place. Releasing the bridge makes the next use create one anew, so its class lookup is put
    // to this transport and counted.
    BridgeTest() {
        Zk::AndroidBridge::Release();
        Phone::setTransport(&transport);
    }
    // This body runs before the transport member is destroyed, so Phone is not left pointing at a
    // dead object.
    ~BridgeTest() override {
        Phone::setTransport(nullptr);
        Zk::AndroidBridge::Release();
    }
    RecordingTransport transport;
};

}  // namespace

TEST_F(BridgeTest, EveryOperationSendsItsMethodNameAndArguments) {
    // OpenAd without a callback goes on to "openAd" only after a yes to "isAdReady", so the script
    // has to supply one.
    transport.replies = {{"isAdReady", true}, {"getChannel", std::string("vivo")}, {"isSupportExit", false}};
    struct Case {
        // Makes the call and, where there is an answer, also checks how the service converts it.
        std::function<void()> op;
        const char* method;
        std::vector<PhoneValue> args;
    };
    const Case cases[] = {
        {[] { Zk::ADManager::Instance()->OpenAd("game_in"); }, "openAd", {std::string("game_in")}},
        {[] { EXPECT_TRUE(Zk::ADManager::Instance()->IsAdReady("dj_mfzs")); }, "isAdReady", {std::string("dj_mfzs")}},
        {[] { EXPECT_EQ(Zk::CoreManager::Instance()->GetChannel(), "vivo"); }, "getChannel", {}},
        {[] { Zk::CoreManager::Instance()->OpenPrivacyPolicy(); }, "openPrivacyPolicy", {}},
        {[] { Zk::CoreManager::Instance()->OpenUserAgreementByWeb(); }, "openUserAgreementByWeb", {}},
        {[] { EXPECT_FALSE(Zk::PayManager::Instance()->IsSupportExit()); }, "isSupportExit", {}},
        {[] { Zk::PayManager::Instance()->OpenExitGame(); }, "openExitGame", {}},
        {[] { Zk::PayManager::Instance()->OpenMoreGame(); }, "openMoreGame", {}},
        {[] { Zk::ToolManager::Instance()->ApplicationExit(); }, "applicationExit", {}},
        {[] { Zk::ToolManager::Instance()->SetKeyEnable(); }, "setKeyEnable", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        transport.calls.clear();
        c.op();
        // openAd without a callback is preceded by its readiness question.
        ASSERT_FALSE(transport.calls.empty());
        auto& last = transport.calls.back();
        EXPECT_EQ(last.method, c.method);
        EXPECT_EQ(last.args, c.args);
        EXPECT_EQ(last.target, PhoneTransport::Target::BridgeClass);
    }
    // The events follow the order of the calls, and setKeyEnable is the last row of the table.
    EXPECT_EQ(events.of("phone").back()["method"], "setKeyEnable");
    for (auto& e : events.of("phone")) {
        if (e["method"] == "getChannel") {
            EXPECT_EQ(e["result"], "vivo");
        }
    }
}

TEST_F(BridgeTest, WithoutTheStaticClassCallsGoToTheActivity) {
    // The class lookup happens when the bridge is created, so this has to come before GetChannel,
    // the first use.
    transport.withClass = false;
    Zk::CoreManager::Instance()->GetChannel();
    ASSERT_EQ(transport.calls.size(), 1u);
    EXPECT_EQ(transport.calls[0].target, PhoneTransport::Target::Activity);
    EXPECT_TRUE(logged("AndroidBridge:OnsingletonInit can't find zk/services/AndroidBridge"));
}

TEST_F(BridgeTest, ConcurrentFirstUsesCreateOneBridge) {
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them. No lock is needed.
    std::vector<Zk::AndroidBridge*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &Zk::AndroidBridge::Instance(); });
    for (auto& t : threads) t.join();
    for (auto* b : seen) EXPECT_EQ(b, seen[0]);
    EXPECT_EQ(transport.lookups.load(), 1);  // initialised once
}

TEST_F(BridgeTest, WithoutAnActivityNothingIsSentAndAnswersAreEmpty) {
    Zk::AndroidBridge::Release();
    Phone::setTransport(nullptr);
    // An empty answer becomes the default of the type asked for: "" for a text and false for a yes
    // or no.
    EXPECT_EQ(Zk::CoreManager::Instance()->GetChannel(), "");
    EXPECT_FALSE(Zk::PayManager::Instance()->IsSupportExit());
    EXPECT_TRUE(logged("AndroidManger curActivity is null !"));
    // A "phone" event stands for a call that was really handed to a transport, so none may appear
    // here.
    EXPECT_TRUE(events.of("phone").empty());
}

// Follows one service through its whole life: the first Instance() creates the host object and its
// phone implementation, later calls return the same pointer, a scene load leaves it alive, and
// destroying it ends the service for good.
TEST_F(BridgeTest, CreationRegistersOneHostKeptAcrossScenesUntilTheEnd) {
    Zk::ADManager* a = Zk::ADManager::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject()->name, "ADManager");
    EXPECT_EQ(a->mTag, "AD");
    // The interface is chosen by platform, and the cast proves that the Android implementation was
    // picked.
    EXPECT_NE(dynamic_cast<Zk::ADAndroid*>(a->mInterface.get()), nullptr);
    EXPECT_EQ(Zk::ADManager::Instance(), a);
    EXPECT_TRUE(logged("Instance Name: ADManager"));
    EXPECT_TRUE(logged("AssemblyCreate platform=ANDROID"));

    ASSERT_TRUE(world.engine->loadSceneNow("Demo"));
    EXPECT_EQ(Zk::ADManager::Instance(), a);

    world.engine->destroy(a->gameObject());
    // The destruction is checked only after a frame has run.
    world.frames(1);
    EXPECT_TRUE(logged("OnDestroy~~~~~~~"));
    // Callers must therefore expect a null pointer from Instance() once the host is gone.
    EXPECT_EQ(Zk::ADManager::Instance(), nullptr);  // quitting: no second instance
}

TEST_F(BridgeTest, ComponentsFoundInTheSceneAreUsed) {
    // One placed by hand gets its phone implementation too.
    GameObject* host = world.engine->createObject("Services");
    auto* placed = host->addComponent<Zk::PayManager>();
    // Instance() adopts a component that already exists in the scene before it would create a host
    // of its own, so the placed one keeps its object "Services".
    EXPECT_EQ(Zk::PayManager::Instance(), placed);
    EXPECT_NE(placed->mInterface, nullptr);

    // Two: an error, and the first one.
    auto* first = world.engine->createObject("A")->addComponent<Zk::ToolManager>();
    world.engine->createObject("B")->addComponent<Zk::ToolManager>();
    // The duplicate is reported but not fatal, and the component created first wins.
    EXPECT_EQ(Zk::ToolManager::Instance(), first);
    EXPECT_TRUE(logged("More than 1!"));

    // ZkManager brings the device service up.
    world.engine->createObject("Zk")->addComponent<Zk::ZkManager>();
    EXPECT_TRUE(Zk::ZkManager::instance);
    // Nothing in this test asks for CoreManager, so only adding ZkManager can have set this.
    EXPECT_TRUE(Zk::CoreManager::mInstance);
}

// The simulated side's overlays, drawn through the UI on an offscreen picture.
class OverlayTest : public ServicesTest {
protected:
    // Passing true turns on the simulated phone's overlay pages, which the other service tests run
    // without.
    OverlayTest() : ServicesTest(true) {
        Ui::reset();
        gfx = std::make_unique<GfxSystem>(GfxOptions{.headless = true, .width = 1280, .height = 720});
        // The base class has already added the phone. Taking it out and adding it again places it
        // behind the graphics system in the order of systems.
        world.engine->removeSystem(&phone);
        world.engine->addSystem(gfx.get());
        world.engine->addSystem(&phone);
        world.frames(1);
    }
    // The engine belongs to the base class and outlives gfx, so the system has to be taken out
    // before the member is freed.
    ~OverlayTest() override {
        world.engine->removeSystem(gfx.get());
        Ui::reset();
    }
    std::unique_ptr<GfxSystem> gfx;
};

TEST_F(OverlayTest, VideoPlaysInFullAndASkipAfterFiveSecondsCountsAsFailed) {
    ad().OpenAd("home_mfzs", record("watched"));
    EXPECT_EQ(phone.page(), "video");
    // Half a second before the end nothing may have arrived, and the next step of one second ends
    // half a second after it.
    world.seconds(Zk::SimulatedPhone::kVideoSeconds - 0.5);
    EXPECT_TRUE(deliveries.empty());
    world.seconds(1);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].result, Zk::ADResult::Success);
    world.frames(1);
    EXPECT_EQ(phone.page(), "");

    ad().OpenAd("home_mfzs", record("skipped"));
    world.seconds(Zk::SimulatedPhone::kSkipAfterSeconds - 0.5);
    // The button doesn't exist at all until the skip time is reached, so tests must check for null
    // before clicking.
    EXPECT_EQ(phone.skipButton(), nullptr);
    world.seconds(1);
    ASSERT_NE(phone.skipButton(), nullptr);
    ASSERT_TRUE(Ui::click(phone.skipButton()));
    // The click is followed by a frame before its result is checked.
    world.frames(1);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[1].result, Zk::ADResult::Failed);
    EXPECT_FALSE(AudioListener::paused());
}

TEST_F(OverlayTest, PagesShowAndClose) {
    struct Case {
        std::function<void()> open;
        const char* page;
        // The label of the button that closes the page without side effects. For the exit page
        // that is "Cancel", and the quit check in the loop shows it doesn't end the game.
        const char* closeWith;
    };
    const Case cases[] = {
        {[] { Zk::PayManager::Instance()->OpenMoreGame(); }, "moreGame", "Close"},
        {[] { Zk::CoreManager::Instance()->OpenPrivacyPolicy(); }, "privacyPolicy", "Close"},
        {[] { Zk::CoreManager::Instance()->OpenUserAgreementByWeb(); }, "userAgreement", "Close"},
        {[] { Zk::PayManager::Instance()->OpenExitGame(); }, "exitGame", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        c.open();
        // The page and its buttons are looked up only after a frame has drawn them.
        world.frames(1);
        EXPECT_EQ(phone.page(), c.page);
        ASSERT_TRUE(Ui::click(phone.pageButton(c.closeWith)));
        world.frames(1);
        EXPECT_EQ(phone.page(), "");
        EXPECT_FALSE(gfx->quitRequested());
    }
    Zk::PayManager::Instance()->OpenExitGame();
    world.frames(1);
    ASSERT_TRUE(Ui::click(phone.pageButton("Exit")));
    // Checked without another frame, since the click itself requests the quit.
    EXPECT_TRUE(gfx->quitRequested());
}
