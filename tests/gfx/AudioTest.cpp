/*
 * Checks playback state by the engine's clock rather than by ear: sources are started, paused,
 * muted and disabled, the test world is stepped forward, and their playing flag, time and
 * effective volume are read back. The fixture joins a headless audio system to the world's engine,
 * so stepping the world moves the sources' clocks. Two tests stand outside it: one compares clip
 * files made by the game's executable with those made here beside a dummy device, the other counts
 * vibration calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Audio.h"
#include "GfxSystem.h"
#include "TempFolder.h"
#include "TestWorld.h"
#include "Vibration.h"

namespace brunthe {
namespace {

class AudioTest : public ::testing::Test {
protected:
    AudioTest() : audio(true) {
        world.engine->addSystem(&audio);
        source = world.engine->createObject("Audio_Hit")->addComponent<AudioSource>();
    }
    // The listener's pause and volume are static state that outlives the fixture, so they go back
    // to unpaused and 1 here; otherwise a test that failed halfway could leave the next one
    // paused. The system leaves the engine before the members are destroyed.
    ~AudioTest() override {
        AudioListener::setPaused(false);
        AudioListener::setVolume(1);
        world.engine->removeSystem(&audio);
    }
    // Declared before audio, so the engine exists when the constructor adds the system and
    // outlasts it on the way down.
    test::TestWorld world;
    AudioSystem audio;  // headless: no device, same calls
    AudioSource* source = nullptr;
};

TEST_F(AudioTest, BuiltInClipsExistWithPlausibleLengths) {
    for (const char* name : {"punch", "kick", "weapon_hit", "hit", "shot", "saw", "death", "coin", "button", "win", "lose"}) {
        EXPECT_TRUE(AudioClips::has(name)) << name;
        EXPECT_GT(AudioClips::length(name), 0.02f) << name;
        EXPECT_LT(AudioClips::length(name), 2.0f) << name;
    }
    EXPECT_GT(AudioClips::length("countdown"), 3.0f);
    for (const char* name : {"music_title", "music_fight", "music_endless"}) EXPECT_GT(AudioClips::length(name), 4.0f) << name;
    EXPECT_FALSE(AudioClips::has("no such clip"));
    EXPECT_FALSE(AudioClips::has("../secret"));
}

TEST_F(AudioTest, PlayRunsForTheClipsLengthUnlessLooping) {
    AudioClips::addPcm("half", std::vector<float>(22050, 0.1f));  // 0.5 s
    source->clip = "half";
    source->play();
    EXPECT_TRUE(source->isPlaying());
    // 0.3 s lies inside the 0.5 s clip; the second step brings the total to 0.6 s, past its end,
    // so the source has stopped by itself.
    world.seconds(0.3);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3f, 0.02f);
    world.seconds(0.3);
    EXPECT_FALSE(source->isPlaying());

    source->loop = true;
    source->play();
    // Three whole rounds of 0.5 s take 1.5 s of the 1.6, which leaves the fourth round at 0.1 s.
    world.seconds(1.6);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.1f, 0.02f);
    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PauseKeepsThePlaceAndGlobalPauseStopsTheClock) {
    AudioClips::addPcm("half", std::vector<float>(22050, 0.1f));
    source->clip = "half";
    source->play();
    world.seconds(0.2);
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    // Four times the clip's length: had the clock run on during the pause, the place would be
    // lost.
    world.seconds(2);
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2f, 0.02f);

    AudioListener::setPaused(true);
    world.seconds(2);
    EXPECT_NEAR(source->time(), 0.2f, 0.02f) << "nothing runs on while the listener is paused";
    AudioListener::setPaused(false);
    world.seconds(0.2);
    EXPECT_NEAR(source->time(), 0.4f, 0.02f);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, MuteAndVolumeState) {
    source->clip = "music_endless";
    source->loop = true;
    struct Case {
        float volume;
        bool mute;
        float listener;
        float effective;
    };
    // The expected value is the volume held to 0..1 times the listener's, or 0 when muted: 0.5
    // with a listener at 0.5 gives 0.25, 2 counts as 1 and -1 as 0.
    const Case cases[] = {{1, false, 1, 1}, {0.5f, false, 1, 0.5f}, {0.5f, true, 1, 0}, {0.5f, false, 0.5f, 0.25f},
                          {2, false, 1, 1}, {-1, false, 1, 0}};
    source->play();
    for (const auto& k : cases) {
        source->volume = k.volume;
        source->mute = k.mute;
        AudioListener::setVolume(k.listener);
        world.frames(1);
        EXPECT_FLOAT_EQ(source->effectiveVolume(), k.effective);
        EXPECT_TRUE(source->isPlaying()) << "a muted source plays on silently";
    }
}

TEST_F(AudioTest, OneShotsLeaveTheMainClipAlone) {
    source->playOneShot("hit", 0.5f);
    EXPECT_EQ(source->clip, "");
    EXPECT_FALSE(source->isPlaying());
    source->clip = "no such clip";
    source->play();  // logged, not fatal
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, DisablingASourceStopsIt) {
    source->clip = "music_fight";
    // Looping rules out the clip's own end as the reason for the stop.
    source->loop = true;
    source->play();
    source->gameObject()->setActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabled) {
    GameObject* o = world.engine->createObject("admusicBG");
    // Inactive before the component is added, so clip and flags are set by the time the source is
    // first enabled; no call to play follows.
    o->setActive(false);
    auto* s = o->addComponent<AudioSource>();
    s->clip = "music_title";
    s->loop = true;
    s->playOnAwake = true;
    EXPECT_FALSE(s->isPlaying());
    o->setActive(true);
    EXPECT_TRUE(s->isPlaying());
}

// With a sound device a thread makes the game's clips ahead of need while
// the game asks for them in another order: whichever side makes a clip, it is
// the clip a run without a device makes when asked.
TEST(AudioClipsAhead, AClipMadeAheadOfNeedIsTheClipMadeWhenAsked) {
    namespace fs = std::filesystem;
    test::TempFolder asked(test::perTest("audio") + "-asked"), ahead(test::perTest("audio") + "-ahead");
    const std::string command = std::string(BRUNTHE_BINARY) + " --write-clips " + asked.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Must be set before the AudioSystem below is built, since SDL picks its driver when audio is
    // opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        AudioSystem device(false);
        if (!device.hasDevice()) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
        ASSERT_GT(AudioClips::writeAll(ahead.string()), 10);
    }
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int compared = 0;
    for (const auto& e : fs::directory_iterator(asked.path())) {
        ++compared;
        // Compared as a bool, so a mismatch prints the file's name and not its binary contents. A
        // file absent from the second folder reads as an empty string.
        EXPECT_TRUE(bytes(e.path()) == bytes(ahead / e.path().filename())) << e.path().filename();
    }
    // Keeps an empty folder from passing, as the loop would then compare nothing.
    EXPECT_GT(compared, 10);
}

TEST(VibrationTest, CountsCallsWithoutAController) {
    Vibration::resetCount();
    Vibration::vibrate();
    Vibration::vibrate();
    EXPECT_EQ(Vibration::count(), 2);
}

}  // namespace
}  // namespace brunthe
