// Opening videos, readiness, audio pause, callbacks and result texts.
#include <thread>

#include "ServicesFixture.h"
#include "Sound.h"

using namespace brunthe;
using namespace brunthe::test;
using Zk::ADResult;
using Setting = Zk::SimulatedPhone::AdSetting;

namespace {
// Six parts split at '#': position name, result, ecpm, sid, agent name and open type.
const char* kSix = "home_mfzs#true#1000#sid7#agentX#video";
}

// Runs once with the audio playing and once paused, so a stray pause would show in the first round
// and a stray restore in the second.
TEST_F(ServicesTest, NotReadyCallsBackAtOnceWithoutOpeningOrTouchingAudio) {
    phone.setPosition("home_mfzs", Setting::NotReady);
    for (bool pausedBefore : {false, true}) {
        SCOPED_TRACE(pausedBefore);
        deliveries.clear();
        events.events.clear();
        AudioListener::setPaused(pausedBefore);
        ad().OpenAd("home_mfzs", record("a"));
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].result, ADResult::NotReady);
        // NotReady is delivered from within OpenAd itself, before there is any result text to
        // parse, so the callback gets a null param.
        EXPECT_FALSE(deliveries[0].hasParam);
        EXPECT_EQ(AudioListener::paused(), pausedBefore);
        EXPECT_EQ(phoneCalls(), std::vector<std::string>{"isAdReady"});  // asked, nothing opened
        EXPECT_TRUE(ad().callFunDt.empty());
    }
    // Without a callback nothing at all happens beyond the question.
    events.events.clear();
    ad().OpenAd("home_mfzs");
    EXPECT_EQ(phoneCalls(), std::vector<std::string>{"isAdReady"});
}

// Sound keeps one saved pause state, not one for each opening. The first opening saves "playing"
// and pauses. The second finds the audio paused and saves that over it, so the single result that
// runs both callbacks restores "paused".
TEST_F(ServicesTest, TwoOpeningsForOnePositionBothRunInOrderOnOneResultAndAudioStaysPaused) {
    ad().OpenAd("dj_mfzs", record("first"));
    EXPECT_TRUE(AudioListener::paused());
    ad().OpenAd("dj_mfzs", record("second"));
    EXPECT_TRUE(Zk::Sound::audioListennerPause);  // the second opening saved "paused"
    EXPECT_TRUE(deliveries.empty());
    ad().VideoCallBack("dj_mfzs#true#300#s#a#video");
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].who, "first");
    EXPECT_EQ(deliveries[1].who, "second");
    EXPECT_EQ(deliveries[1].result, ADResult::Success);
    EXPECT_TRUE(AudioListener::paused());
    // The event is written once for each callback run, not once for each result text.
    EXPECT_EQ(events.of("adResult").size(), 2u);
}

TEST_F(ServicesTest, SixFieldResultSucceedsRestoresAudioAndASecondCopyChangesNothing) {
    ad().OpenAd("home_mfzs", record("a"));
    ASSERT_TRUE(AudioListener::paused());
    ASSERT_EQ(ad().callFunDt.count("home_mfzs"), 1u);
    ad().VideoCallBack(kSix);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].result, ADResult::Success);
    EXPECT_EQ(deliveries[0].ecpm, 1000);
    EXPECT_FALSE(AudioListener::paused());
    // Delivery removes the position's entry. This is what makes the second copy of the same text
    // harmless, since it finds nobody waiting.
    EXPECT_EQ(ad().callFunDt.count("home_mfzs"), 0u);

    // Were the saved state restored again by the second copy, this pause would be lifted. Only a
    // result that had somebody waiting may touch the audio.
    AudioListener::setPaused(true);  // someone else's pause
    ad().VideoCallBack(kSix);
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(AudioListener::paused());
    auto results = events.of("adResult");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["position"], "home_mfzs");
    EXPECT_EQ(results[0]["result"], "Success");
}

// Every text here begins with the waiting position, and each must end the wait with exactly one
// delivery, however bad the rest is. A text that is merely incomplete keeps what could be read: an
// empty result with ecpm 1000 gives Failed and 1000. A text rejected as bad loses all its values:
// "#yes#1000" gives Failed and 0.
TEST_F(ServicesTest, ResultTexts) {
    struct Case {
        std::string text;
        ADResult result;
        int ecpm;
    };
    const std::string p = "double_mfzs";
    // The raw-bytes row passes its length, 6, because the zero byte inside would otherwise end the
    // string after three bytes.
    const Case cases[] = {
        {p, ADResult::Failed, 0},                               // only the position name
        {p + "#true#1000#s#a#o", ADResult::Success, 1000},
        {p + "#TRUE#5", ADResult::Success, 5},                  // letter case ignored
        {p + "#False#7#s", ADResult::Failed, 7},
        {p + "#true#", ADResult::Success, 0},                   // empty ecpm reads 0
        {p + "##1000", ADResult::Failed, 1000},                 // empty result
        {p + "#true#1#s#a#o#extra#more", ADResult::Success, 1},  // parts beyond the sixth ignored
        {p + "#yes#1000", ADResult::Failed, 0},                 // no boolean word: bad text
        {p + "#true#12x", ADResult::Failed, 0},                 // ecpm no int: bad text
        {p + "#true#99999999999", ADResult::Failed, 0},         // beyond int
        {p + "#true#1.5", ADResult::Failed, 0},
        {p + "#true#-3", ADResult::Success, -3},
        {p + std::string("#\xff\xfe\0#\x80", 6), ADResult::Failed, 0},  // any bytes
        {p + "#true#1000#" + std::string(5000, 's'), ADResult::Failed, 0},  // over the size limit
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so the row with 5000 letters doesn't flood a failure message.
        SCOPED_TRACE(c.text.substr(0, 60));
        deliveries.clear();
        // The previous round used up its entry, so each text needs a fresh opening to be delivered
        // to.
        ad().OpenAd(p, record("a"));
        ad().VideoCallBack(c.text);
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].result, c.result);
        EXPECT_EQ(deliveries[0].ecpm, c.ecpm);
        EXPECT_TRUE(ad().callFunDt.empty());
        // A failed or unreadable result has to give the audio back just as a success does.
        EXPECT_FALSE(AudioListener::paused());
    }
    // Texts naming no waiting position are ignored.
    deliveries.clear();
    // The first three texts yield an empty position name and the last one "other". None of them is
    // a key in callFunDt, which the loop above left empty.
    for (std::string t : {"", "#", "###", "other#true#1"}) ad().VideoCallBack(t);
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(ServicesTest, ParamFields) {
    Zk::ADParam a = Zk::ADParam::Parse(kSix);
    EXPECT_EQ(a.GetPositionName(), "home_mfzs");
    EXPECT_EQ(a.GetSid(), "sid7");
    EXPECT_EQ(a.GetAgentName(), "agentX");
    EXPECT_EQ(a.GetOpenType(), "video");
    // An unknown key reads as an empty string and is no error, so the getters can be called on a
    // short text such as "x#true" below.
    EXPECT_EQ(a.GetValue("nothing"), "");
    EXPECT_EQ(a.ToString(),
              "{positionName: home_mfzs, result: true, ecpm: 1000, sid: sid7, agentName: agentX, openType: video}");
    Zk::ADParam b = Zk::ADParam::Parse("x#true");
    EXPECT_EQ(b.mDict.size(), 2u);  // missing parts are absent
    EXPECT_EQ(b.GetSid(), "");
}

// With the switch on, a callback gets Success inside OpenAd although every position is set to
// NotReady. No phone call is made, the audio is left alone and there is no param.
TEST_F(ServicesTest, ShowcaseSwitch) {
    Zk::ADManager::isSucai = true;
    phone.setAll(Setting::NotReady);
    ad().OpenAd("home_mfzs", record("a"));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].result, ADResult::Success);
    EXPECT_FALSE(deliveries[0].hasParam);
    EXPECT_TRUE(phoneCalls().empty());
    EXPECT_FALSE(AudioListener::paused());

    // Without a callback readiness is asked (yes, not of the phone side) and the advert opens.
    EXPECT_TRUE(ad().IsAdReady("level_win"));
    ad().OpenAd("level_win");
    // The list covers the whole test so far, so neither the explicit IsAdReady nor the question
    // inside OpenAd reached the phone side.
    EXPECT_EQ(phoneCalls(), std::vector<std::string>{"openAd"});
    EXPECT_EQ(events.of("phone")[0]["args"], nlohmann::json::array({"level_win"}));
}

TEST_F(ServicesTest, SimulatedVideoResultsArriveOnTheGameLoopAfterTheDelay) {
    struct Case {
        Setting setting;
        ADResult result;
    };
    for (Case c : {Case{Setting::Ready, ADResult::Success}, Case{Setting::Fail, ADResult::Failed}}) {
        deliveries.clear();
        phone.setPosition("home_mfzs", c.setting);
        ad().OpenAd("home_mfzs", record("a"));
        EXPECT_TRUE(phone.videoPlaying());
        // Stops 0.1 s short of the delay, and the 0.2 s step below ends 0.1 s past it. That
        // brackets the arrival without depending on the exact frame.
        world.seconds(Zk::SimulatedPhone::kHeadlessSeconds - 0.1);
        EXPECT_TRUE(deliveries.empty());
        EXPECT_TRUE(AudioListener::paused());
        world.seconds(0.2);
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].result, c.result);
        // A failed video reports the same ecpm as a watched one, so ecpm alone doesn't tell
        // success.
        EXPECT_EQ(deliveries[0].ecpm, Zk::SimulatedPhone::kEcpm);
        EXPECT_FALSE(AudioListener::paused());
    }
    // An advert nobody waits for (also an empty function) plays no video, keeps
    // the audio and brings nothing back.
    deliveries.clear();
    ad().OpenAd("pause");
    ad().OpenAd("pause", Zk::ADCallback::Fn{});
    EXPECT_FALSE(phone.videoPlaying());
    EXPECT_FALSE(AudioListener::paused());
    EXPECT_TRUE(ad().callFunDt.empty());
    // Gives a result queued by mistake time to arrive before the check.
    world.seconds(3);
    EXPECT_TRUE(deliveries.empty());
}

namespace {
// Notes whether the result had arrived when the frame's updates ran.
class UpdateProbe : public Component {
    BRUNTHE_COMPONENT(UpdateProbe)
public:
    // Must be set before the first frame, because update() dereferences it unchecked.
    const std::vector<Delivery>* seen = nullptr;
    std::vector<size_t> atUpdate;
    void update() override { atUpdate.push_back(seen->size()); }
};
}  // namespace

TEST_F(ServicesTest, AResultPostedFromAnotherThreadRunsInTheNextFrameBeforeItsUpdates) {
    auto* probe = world.engine->createObject("Probe")->addComponent<UpdateProbe>();
    probe->seen = &deliveries;
    world.frames(1);
    ad().OpenAd("double_mfzs", record("a"));
    // The receiver is found by its object name, and ad() above has already created that object.
    std::thread phoneSide([] { EngineMessages::post("ADManager", "VideoCallBack", "double_mfzs#true#1"); });
    // Joining first means the post has surely happened, so the empty list below shows queueing and
    // not a slow thread.
    phoneSide.join();
    EXPECT_TRUE(deliveries.empty());  // queued, not run on the posting thread
    world.frames(1);
    ASSERT_EQ(deliveries.size(), 1u);
    // Had the result run after the updates, the probe would have noted 0 in this frame.
    EXPECT_EQ(probe->atUpdate.back(), 1u);
    EXPECT_EQ(EngineMessages::pending(), 0u);

    EngineMessages::post("Nobody", "VideoCallBack", "x");
    world.frames(1);
    EXPECT_TRUE(logged("has no receiver"));
}
