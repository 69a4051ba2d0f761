// The audio players follow the stored options; the sound-effect player is one
// per run and outlives scene loads.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "AudioPlayers.h"
#include "FeltWorld.h"
#include "GameClips.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

TEST(SoundPlayer, OnePerRunAndItOutlivesSceneLoads) {
    FeltWorld world;
    SoundManager* first = world.soundPlayer();
    // A Ref reads false once its object is gone, so the later checks need not touch a raw pointer
    // that may dangle.
    Ref<SoundManager> keep(first);
    world.frames(1);
    SoundManager* second = world.soundPlayer();
    Ref<SoundManager> newcomer(second);
    // The newcomer already counts as a duplicate before any frame has run; its removal shows only
    // after the next frame.
    EXPECT_TRUE(second->duplicate());
    world.frames(1);
    EXPECT_FALSE(newcomer) << "the second player removes itself";
    ASSERT_TRUE(keep);
    // The port still leads to the first player, so the second did not take it over on its way out.
    EXPECT_EQ(port<SoundEffectsPort>(), first);
    ASSERT_TRUE(world.engine().loadSceneNow("Gallery"));
    world.frames(1);
    EXPECT_TRUE(keep) << "kept across the scene load";
    EXPECT_EQ(port<SoundEffectsPort>(), first);
}

TEST(SoundPlayer, HitSoundsDoNotOverlapAndSoundOffSilencesEveryClip) {
    FeltWorld world;
    EventRecorder rec;
    SoundManager* s = world.soundPlayer();
    s->playClipHit();
    s->playClipHit();  // the first still plays
    EXPECT_EQ(rec.of("sound").size(), 1u);
    // Long enough for the hit clip to end, so the hit below counts again: 1 + dame + dead + hit =
    // 4.
    world.seconds(0.3);
    port<FightSoundsPort>()->playClipDame();
    port<FightSoundsPort>()->playClipDead();
    s->playClipHit();
    EXPECT_EQ(rec.of("sound").size(), 4u);
    Store::setInt(keys::SOUND, 2);  // anything but 1 is off
    // The last hit is over by now, so its silence below comes from the option and not from the
    // overlap rule.
    world.seconds(1);
    s->playClipHit();
    s->playClipDame();
    s->playClip_Dead();
    EXPECT_EQ(rec.of("sound").size(), 4u);
}

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        // Built with plain new and adopted last, so the engine gets the tree with admusicBG
        // already set.
        GameObject* o = new GameObject("Audio");
        auto* bgObj = new GameObject("Music");
        // The tag decides which option mutes a source: this one follows MUSIC, while the untagged
        // Effect source follows SOUND.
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
    FeltWorld world;
    AudioSource* bg = nullptr;
    AudioSource* fx = nullptr;
    MusicManager* music = nullptr;
    MusicAndSoundMan* switcher = nullptr;
};

TEST_F(Music, TheLastClipOfTheListIsNeverChosen) {
    music->clipsBG = {"music_fight", "music_calm", "music_title"};
    std::set<std::string> chosen;
    // Enough draws for both eligible clips to turn up; the set comparison fails if one is missing
    // or the last one appears.
    for (int i = 0; i < 200; ++i) {
        port<MusicPort>()->playClipBG();
        chosen.insert(bg->clip);
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"music_fight", "music_calm"}));
    EXPECT_TRUE(bg->loop);
    EXPECT_TRUE(bg->isPlaying());
    // A list of one is the exception: its only clip is also its last, and it is still played.
    music->clipsBG = {"music_calm"};
    port<MusicPort>()->playClipBG();
    EXPECT_EQ(bg->clip, "music_calm");
    port<MusicPort>()->stopMusic();
    EXPECT_FALSE(bg->isPlaying());
    // Music was stopped just above, so this shows that playing is refused when off, not that
    // running music is cut.
    Store::setInt(keys::MUSIC, 2);  // off
    port<MusicPort>()->playClipBG();
    EXPECT_FALSE(bg->isPlaying());
}

TEST_F(Music, TheSwitcherMutesByTagFromTheStoredOptions) {
    struct Case {
        int music, sound;
        bool bgMuted, fxMuted;
    };
    // Both 2 and 0 stand for off, and each row with an option off leaves the other on, so a mix-up
    // of the two sources would show.
    for (Case c : {Case{1, 1, false, false}, Case{2, 1, true, false}, Case{1, 0, false, true}}) {
        Store::setInt(keys::MUSIC, c.music);
        Store::setInt(keys::SOUND, c.sound);
        // Vibration borrows the music value, so it is expected on for 1 and off for 2.
        Store::setInt(keys::VIBRATION, c.music);
        port<AudioSwitchPort>()->changeInfo();
        EXPECT_EQ(bg->mute, c.bgMuted) << c.music << c.sound;
        EXPECT_EQ(fx->mute, c.fxMuted) << c.music << c.sound;
        EXPECT_EQ(BadLogic::isVibration, c.music == 1);
    }
}

TEST(GameClipsTest, TheFightsOwnClipsExist) {
    // Must come first, as the lengths below are looked up by clip name and no FeltWorld is built
    // here.
    GameClips::make();
    EXPECT_GT(AudioClips::length("weapon_hit"), 0.1f);
    EXPECT_GT(AudioClips::length("countdown"), 3.0f);
}

}  // namespace
