// The audio players follow the stored options; the sound-effect player is one
// per run and outlives scene loads.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "AudioPlayers.h"
#include "AudioWorld.h"
#include "CoinManager.h"
#include "Ui.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Drives the sound-effect player and the music components in an AudioWorld and checks them in two
// ways: effects by the "sound" events an EventRecorder collects, music by the state of its
// AudioSource. The options are written to the Store in mid-test, so a player must follow the value
// stored at the time. Effects are asked for directly, through FightSoundsPort or by signals, and
// all of them end at the same SoundManager.
TEST(SoundPlayer, OnePerRunAndItOutlivesSceneLoads) {
    AudioWorld world;
    SoundManager* first = world.soundPlayer();
    // A Ref tests false once its object is gone, so the checks after a frame need not touch a raw
    // pointer that may dangle.
    Ref<SoundManager> keep(first);
    world.frames(1);
    SoundManager* second = world.soundPlayer();
    Ref<SoundManager> newcomer(second);
    // Asked before the next frame, because the second player is gone after it.
    EXPECT_TRUE(second->duplicate());
    world.frames(1);
    EXPECT_FALSE(newcomer) << "the second player removes itself";
    ASSERT_TRUE(keep);
    EXPECT_EQ(SoundManager::Instance.get(), first);
    ASSERT_TRUE(world.engine().loadSceneNow("Gallery"));
    world.frames(1);
    EXPECT_TRUE(keep) << "kept across the scene load";
    EXPECT_EQ(SoundManager::Instance.get(), first);
}

TEST(SoundPlayer, HitSoundsDoNotOverlapAndSoundOffSilencesEveryClip) {
    AudioWorld world;
    EventRecorder rec;
    SoundManager* s = world.soundPlayer();
    s->playClipHit();
    s->playClipHit();  // the first still plays
    EXPECT_EQ(rec.of("sound").size(), 1u);
    world.seconds(0.3);
    port<FightSoundsPort>()->playClipDame(BlowSound::Leg);
    port<FightSoundsPort>()->playClipDead();
    s->playClipHit();
    // One hit from the first pair, then the leg blow, the death and a new hit: 1 + 3 = 4.
    EXPECT_EQ(rec.of("sound").size(), 4u);
    Store::setInt(keys::SOUND, 2);  // anything but 1 is off
    // Waiting out the earlier clips first means the silence below comes from the option, not from
    // the rule against overlapping hits.
    world.seconds(1);
    s->playClipHit();
    s->playClipDame();
    s->playClip_Dead();
    EXPECT_EQ(rec.of("sound").size(), 4u);
}

// A blow sounds by what dealt it; coins and buttons have their own clips,
// heard on the hit source (a blow stops the other), all silent with the sound off.
TEST(SoundPlayer, BlowsCoinsAndButtonsPlayTheirOwnClips) {
    AudioWorld world;
    SoundManager* s = world.soundPlayer();
    world.frames(1);
    struct Case {
        std::function<void()> play;
        const char* clip;
        const char* source;
    };
    const Case cases[] = {
        {[] { port<FightSoundsPort>()->playClipDame(blowSoundOf("PUNCH")); }, "punch", "SoundManager/Dame"},
        {[] { port<FightSoundsPort>()->playClipDame(blowSoundOf("KICK")); }, "kick", "SoundManager/Dame"},
        {[] { port<FightSoundsPort>()->playClipDame(blowSoundOf("AXE")); }, "weapon_hit", "SoundManager/Dame"},
        {[] { port<FightSoundsPort>()->playClipDame(blowSoundOf("BULLET")); }, "weapon_hit", "SoundManager/Dame"},
        {[] { port<FightSoundsPort>()->playClipDame(blowSoundOf("BOUNCE")); }, "punch", "SoundManager/Dame"},
        {[] { signal(CoinsGained{10}); }, "coin", "SoundManager/Hit"},
        {[] { signal(ButtonClicked{}); }, "button", "SoundManager/Hit"},
    };
    // Off is 0 here and 2 in the test above; both must silence the player.
    for (int sound : {1, 0}) {
        Store::setInt(keys::SOUND, sound);
        for (const Case& c : cases) {
            // A new recorder for each case, so the count of 1 covers this case's sound alone.
            EventRecorder rec;
            c.play();
            auto played = rec.of("sound");
            if (sound == 0) {
                EXPECT_TRUE(played.empty()) << c.clip << " with the sound off";
                continue;
            }
            ASSERT_EQ(played.size(), 1u) << c.clip;
            EXPECT_EQ(played[0]["clip"], c.clip);
            EXPECT_EQ(played[0]["source"], c.source) << c.clip;
            EXPECT_GT(played[0]["volume"].get<float>(), 0.0f) << c.clip;
        }
    }
    (void)s;
}

// Builds an "Audio" object holding both music components, with one child source for music and one
// for effects. Only the music child carries the "MUSIC" tag, which is what the mute test relies on
// to tell the two apart. Each test gets its own fixture and world, so options stored by one do not
// reach the next.
class Music : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* o = new GameObject("Audio");
        auto* bgObj = new GameObject("Music");
        bgObj->tag = "MUSIC";
        bgObj->setParent(o);
        bg = bgObj->addComponent<AudioSource>();
        auto* fxObj = new GameObject("Effect");
        fxObj->setParent(o);
        fx = fxObj->addComponent<AudioSource>();
        music = o->addComponent<MusicManager>();
        music->admusicBG = bg;
        switcher = o->addComponent<MusicAndSoundMan>();
        world.engine().adopt(o);
    }
    AudioWorld world;
    AudioSource* bg = nullptr;
    AudioSource* fx = nullptr;
    MusicManager* music = nullptr;
    MusicAndSoundMan* switcher = nullptr;
};

TEST_F(Music, TheLastClipOfTheListIsNeverChosen) {
    music->clipsBG = {"music_fight", "music_endless", "music_title"};
    std::set<std::string> chosen;
    // Repeated because the choice is random: if both allowed clips are equally likely, 200 draws
    // all but rule out missing one, and a last clip that could be chosen would show up.
    for (int i = 0; i < 200; ++i) {
        music->playClipBG();
        chosen.insert(bg->clip);
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"music_fight", "music_endless"}));
    EXPECT_TRUE(bg->loop);
    EXPECT_TRUE(bg->isPlaying());
    // With a single entry the last clip is also the only one, and it is played.
    music->clipsBG = {"music_endless"};
    music->playClipBG();
    EXPECT_EQ(bg->clip, "music_endless");
    music->stopMusic();
    EXPECT_FALSE(bg->isPlaying());
    Store::setInt(keys::MUSIC, 2);  // off
    music->playClipBG();
    EXPECT_FALSE(bg->isPlaying());
}

// A scene's one loop or three: the fight after it draws the same random numbers.
TEST_F(Music, EveryChoiceTakesOneRandomDraw) {
    std::vector<float> next;
    for (auto list : {std::vector<std::string>{"music_endless"}, std::vector<std::string>{"music_fight", "music_endless", "music_title"}}) {
        // The same seed before each list makes the next value show how many draws the choice used.
        // If the one-clip list skipped its draw, next[0] would be the seed's first value and
        // next[1] its second.
        Random::seed(7);
        music->clipsBG = list;
        music->playClipBG();
        next.push_back(Random::value());
    }
    EXPECT_EQ(next[0], next[1]);
}

TEST_F(Music, TheSwitcherMutesByTagFromTheStoredOptions) {
    struct Case {
        int music, sound;
        bool bgMuted, fxMuted;
    };
    for (Case c : {Case{1, 1, false, false}, Case{2, 1, true, false}, Case{1, 0, false, true}}) {
        Store::setInt(keys::MUSIC, c.music);
        Store::setInt(keys::SOUND, c.sound);
        // Vibration is stored with the music value, so {2, 1} must mute the music and also turn
        // isVibration off, while {1, 0} mutes only the effects.
        Store::setInt(keys::VIBRATION, c.music);
        switcher->changeInfo();
        EXPECT_EQ(bg->mute, c.bgMuted) << c.music << c.sound;
        EXPECT_EQ(fx->mute, c.fxMuted) << c.music << c.sound;
        EXPECT_EQ(BadLogic::isVibration, c.music == 1);
    }
}

TEST(GameClipsTest, TheFightsOwnClipsExist) {
    EXPECT_GT(AudioClips::length("weapon_hit"), 0.1f);
    EXPECT_GT(AudioClips::length("countdown"), 3.0f);
}

}  // namespace
