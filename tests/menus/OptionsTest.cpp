// The options screen: toggles, the joystick side, the game-speed slider, the
// feedback button by channel; the colour-safe palette and reduced flashing in
// the menus and in a match.
#include <gtest/gtest.h>

#include "AccessOptions.h"
#include "Audio.h"
#include "BadLogic.h"
#include "HealthScript.h"
#include "MenuWorld.h"
#include "Options.h"
#include "Sprites.h"
#include "SwapColorOnHit.h"
#include "Time.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Works the options screen through its controls and checks that the widgets, the Store and the
// running game agree. Keys are written before the scene loads, because the screen and the match
// take their starting state from the Store. Tests that load a scene first set FirstTimePlayGame to
// 1, which marks the first run as done, so its set-up does not write defaults over the keys under
// test. Palette and flash choices go through AccessOptions, which serves both the menus and the
// fight.
class Options : public MenuWorld {
protected:
    // Loads the title anew on each call, so pointers taken from an earlier screen must be fetched
    // again.
    void openOptions() {
        loadTitleSettled();
        title().click_Options();
        world.frames(1);
    }
    OptionChil* toggle(const std::string& row) {
        return at("Canvas/GUIOptions/Card/Toggles/" + row)->getComponent<OptionChil>();
    }
    OptionManager* manager() { return at("Canvas/GUIOptions/Card")->getComponent<OptionManager>(); }
    AudioSource* music() { return at("Audio/MusicBg")->getComponent<AudioSource>(); }
};

TEST_F(Options, TogglesShowTheirStateStoreItAndApplyAtOnce) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    Store::setInt(keys::MUSIC, 2);  // anything but 1 is off
    Store::setInt(keys::SOUND, 1);
    openOptions();
    OptionChil* m = toggle("Music");
    EXPECT_FALSE(m->_status);
    EXPECT_FALSE(m->go_On->activeSelf());
    EXPECT_TRUE(m->go_Off->activeSelf());
    // The stored choice has reached the music itself and not just the switch on the screen.
    EXPECT_TRUE(music()->mute);

    EXPECT_TRUE(click("Canvas/GUIOptions/Card/Toggles/Music/Switch"));
    EXPECT_TRUE(m->_status);
    EXPECT_TRUE(m->go_On->activeSelf());
    EXPECT_FALSE(m->go_Off->activeSelf());
    // The off value 2 has become 1: the press writes the value for the new state.
    EXPECT_EQ(Store::getInt(keys::MUSIC), 1);
    EXPECT_FALSE(music()->mute);

    // Vibration has no stored value here and counts as off, so the first press turns it on.
    OptionChil* v = toggle("Vibration");
    v->OnClickButton();
    EXPECT_EQ(Store::getInt(keys::VIBRATION), 1);
    // This flag follows the press at once, with no frame run and no scene loaded.
    EXPECT_TRUE(BadLogic::isVibration);
    store.reopen();  // each choice is saved at once
    EXPECT_EQ(Store::getInt(keys::MUSIC), 1);
    EXPECT_EQ(Store::getInt(keys::VIBRATION), 1);
}

// The key holds the reverse of the switch: absent or 0 means the camera shakes, 1 means it does
// not. The default therefore works without a stored value.
TEST_F(Options, TheShakeToggleIsOnUntilSwitchedOffAndStoresTheOpposite) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    openOptions();
    OptionChil* shake = toggle("Shake");
    EXPECT_TRUE(shake->_status) << "on while its key is absent";
    EXPECT_TRUE(shake->go_On->activeSelf());
    EXPECT_TRUE(AccessOptions::cameraShake());
    // Made after the screen is open, so the count of one below belongs to the press alone.
    EventRecorder rec;
    EXPECT_TRUE(click("Canvas/GUIOptions/Card/Toggles/Shake/Switch"));
    EXPECT_FALSE(shake->_status);
    EXPECT_TRUE(shake->go_Off->activeSelf());
    EXPECT_EQ(Store::getInt(keys::OPT_NOSHAKE), 1);
    ASSERT_EQ(rec.of("option").size(), 1u);
    // The event carries the stored value, so switching the shake off reports 1.
    EXPECT_EQ(rec.of("option")[0]["value"], 1);
    EXPECT_FALSE(AccessOptions::cameraShake());
    store.reopen();
    EXPECT_EQ(Store::getInt(keys::OPT_NOSHAKE), 1);
    shake->OnClickButton();
    EXPECT_EQ(Store::getInt(keys::OPT_NOSHAKE), 0);
    EXPECT_TRUE(AccessOptions::cameraShake());
}

TEST_F(Options, JoystickSideShowsTheChoiceAndStoresIt) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    // One value decides both pairs: 1 shows JoyLeft with btnRight, 0 shows JoyRight with btnLeft.
    Store::setInt(keys::JOY_LEFT, 1);
    openOptions();
    OptionManager* o = manager();
    EXPECT_FALSE(o->GUI_OPJoy->activeSelf());
    EXPECT_TRUE(o->isJoyRight);
    EXPECT_TRUE(o->JoyLeft->activeSelf());
    EXPECT_TRUE(o->btnRight->activeSelf());
    EXPECT_FALSE(o->JoyRight->activeSelf());
    EXPECT_FALSE(o->btnLeft->activeSelf());
    // The joystick panel starts closed and has to be open before a click can land on the choice
    // inside it.
    o->clickOpJoy();
    EXPECT_TRUE(click("Canvas/GUIOptions/Card/GUI_OPJoy/Card/choiceLeft"));
    EXPECT_EQ(Store::getInt(keys::JOY_LEFT), 0);
    EXPECT_FALSE(o->JoyLeft->activeSelf());
    EXPECT_TRUE(o->JoyRight->activeSelf());
    EXPECT_TRUE(o->btnLeft->activeSelf());
    EXPECT_FALSE(o->btnRight->activeSelf());
    o->clickActiveRight();
    EXPECT_EQ(Store::getInt(keys::JOY_LEFT), 1);
    o->clickBack();
    EXPECT_FALSE(o->GUI_OPJoy->activeSelf());
}

TEST_F(Options, GameSpeedSliderRoundsToOneDecimalHalvesToEven) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    Store::setFloat(keys::GAMESPEED, 0.6f);
    openOptions();
    auto* speed = at("Canvas/GUIOptions/Card/Right/Speed")->getComponent<SpeedgameScript>();
    EXPECT_FLOAT_EQ(speed->slider->value(), 0.6f);
    EXPECT_EQ(speed->txtInfo->text, "灵敏度: 0.6");
    struct Case {
        float moved;
        float stored;
        const char* label;
    };
    // 0.25 and 0.75 are exact in binary, so they are true halves: 2.5 tenths go to 2 and 7.5
    // tenths to 8. Rounding halves up would give 0.3 for the first. The label drops a zero
    // decimal, so 1.0 reads as 1.
    const Case cases[] = {{0.25f, 0.2f, "灵敏度: 0.2"}, {0.75f, 0.8f, "灵敏度: 0.8"},
                          {1.0f, 1.0f, "灵敏度: 1"},   {0.33f, 0.3f, "灵敏度: 0.3"}};
    for (const Case& c : cases) {
        // No frame runs before the checks, so the store and the label must be updated within this
        // call.
        speed->slider->setValue(c.moved);
        EXPECT_FLOAT_EQ(Store::getFloat(keys::GAMESPEED), c.stored) << c.moved;
        EXPECT_EQ(speed->txtInfo->text, c.label);
    }
}

TEST_F(Options, FeedbackButtonOnlyOnTheVivoChannel) {
    for (const char* channel : {"", "oppo", "vivo"}) {
        SCOPED_TRACE(channel);
        // Set before the title loads, so that the new screen is built for this channel.
        phone.channel = channel;
        Store::setInt(keys::FirstTimePlayGame, 1);
        openOptions();
        EXPECT_EQ(manager()->fankuiBtn->activeSelf(), std::string(channel) == "vivo");
        EXPECT_FALSE(manager()->fankuiObj->activeSelf());
    }
}

TEST_F(Options, ColourSafePaletteRepaintsTheMenusFromTheNextFrame) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    openOptions();
    Image* you = at("Canvas/GUIOptions/Card/Right/Palette/Player")->getComponent<Image>();
    // A fighter of the title scene, so the test covers sprites in the world as well as images on
    // the panel.
    SpriteRenderer* limb = at("World/FighterB/Body")->getComponent<SpriteRenderer>();
    Color before = limb->color;
    toggle("ColorSafe")->OnClickButton();
    EXPECT_EQ(Store::getInt(keys::OPT_COLORSAFE), 1);
    // The choice is stored at once, but the colours are only expected to change once a frame has
    // run.
    world.frames(1);
    EXPECT_EQ(you->color.b, AccessOptions::kPlayerSide.b);
    EXPECT_EQ(limb->color.r, AccessOptions::kEnemySide.r);
    EXPECT_EQ(limb->color.g, AccessOptions::kEnemySide.g);
    toggle("ColorSafe")->OnClickButton();
    world.frames(1);
    // Switching off must bring back the scene's own colour, so painting with the palette may not
    // lose it.
    EXPECT_EQ(limb->color.r, before.r);
    EXPECT_EQ(limb->color.g, before.g);
}

TEST_F(Options, PaletteColoursStayApartAndFlashesSoftenWhenAsked) {
    // The pair is told apart by brightness and by blue against yellow, the axes
    // every common colour-vision deficiency keeps.
    Color p = AccessOptions::kPlayerSide, e = AccessOptions::kEnemySide;
    // The Rec. 709 weights, which add up to 1, so white gives 1 and the limit below is a quarter
    // of the full range.
    auto luma = [](Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    // The enemy side has to be the brighter one; swapping the two colours would fail this check
    // and the two after it.
    EXPECT_GT(luma(e) - luma(p), 0.25f);
    EXPECT_GT(p.b - p.r, 0.5f);
    EXPECT_GT(e.r - e.b, 0.5f);

    Color normal{0.2f, 0.3f, 0.9f, 1}, hit{1, 0, 0, 1};
    EXPECT_EQ(AccessOptions::sideColor(true, normal).r, normal.r);  // off: unchanged
    EXPECT_EQ(AccessOptions::hitColor(true, normal, hit).r, hit.r);
    Store::setInt(keys::OPT_LESSFLASH, 1);
    // Red goes from 0.2 to 1 in a full flash, so half way is 0.6. The softened red has to stay
    // below that but above 0.2: weaker, yet still visible.
    Color soft = AccessOptions::hitColor(true, normal, hit);
    EXPECT_LT(soft.r - normal.r, (hit.r - normal.r) * 0.5f);  // less than half way to the flash
    EXPECT_GT(soft.r, normal.r);
}

TEST_F(Options, InAMatchFightersAndBarsTakeTheSidePaletteAndTheWhiteBurstGoes) {
    Store::setInt(keys::FirstTimePlayGame, 1);
    Store::setInt(keys::NEVERSHOWAGAIN, 1);
    // Both options are stored before the load, so the match has to start with them.
    Store::setInt(keys::OPT_COLORSAFE, 1);
    Store::setInt(keys::OPT_LESSFLASH, 1);
    load("Classic_1");
    world.frames(1);
    SwapColorOnHit* mine = nullptr;
    int parts = 0;
    for (SwapColorOnHit* s : world.engine->findObjectsOfType<SwapColorOnHit>()) {
        for (auto& r : s->spr) {
            // Entries can be empty, and parts tagged BLOCKCOLOR are not held to the side palette.
            if (!r || r->gameObject()->tag == "BLOCKCOLOR") continue;
            Color want = s->isPlayer ? AccessOptions::kPlayerSide : AccessOptions::kEnemySide;
            EXPECT_EQ(r->color.r, want.r) << s->gameObject()->path();
            EXPECT_EQ(r->color.b, want.b) << s->gameObject()->path();
            ++parts;
        }
        // Keeps the first player component that has parts, for the hit below.
        if (s->isPlayer && !s->spr.empty() && !mine) mine = s;
    }
    // Without this the loop could find no parts and pass with nothing checked.
    EXPECT_GT(parts, 10);
    Slider* bar = at("GUIManager/Canvas/GUIPlay/TopBar/PlayerBar/Frame/PlayerBlood")->getComponent<Slider>();
    EXPECT_EQ(bar->fillColor.b, AccessOptions::kPlayerSide.b);
    Slider* foe = at("GUIManager/Canvas/GUIPlay/TopBar/EnemyBar1/Frame/EnemyBlood")->getComponent<Slider>();
    EXPECT_EQ(foe->fillColor.r, AccessOptions::kEnemySide.r);

    ASSERT_NE(mine, nullptr);
    SpriteRenderer* r = nullptr;
    for (auto& s : mine->spr)
        if (s && s->gameObject()->tag != "BLOCKCOLOR") r = s.get();
    // The loop above keeps the last part that fits; with none, the reads below would go through a
    // null pointer.
    ASSERT_NE(r, nullptr);
    mine->changeColorOnHit();
    bool burst = false;
    // Looks after every frame and remembers a match, since a burst of a single frame would be over
    // before a check at the end.
    for (int i = 0; i < 60; ++i) {
        world.frames(1);
        burst = burst || (r->color.r == mine->colorHitA.r && r->color.g == mine->colorHitA.g &&
                          r->color.b == mine->colorHitA.b);
    }
    EXPECT_FALSE(burst);
    EXPECT_EQ(r->color.b, AccessOptions::kPlayerSide.b);  // back to the side colour

    // Hurt, each side's shade darkens within its palette colour.
    for (HealthScript* h : world.engine->findObjectsOfType<HealthScript>()) {
        // Losing one point is enough to set the shade, which is checked without running a frame.
        h->changeHealth(h->health - 1);
        Color want = h->isPlayer ? AccessOptions::kPlayerSide : AccessOptions::kEnemySide;
        for (auto& o : h->SPR_S_C) {
            // Stops the test at an empty entry, because the next lines read through it.
            ASSERT_TRUE(o);
            EXPECT_GE(o->color.a, 0.75f) << h->gameObject()->path();
            // Each channel is compared with 0.45 of the side's: a channel of 0.8 should come out
            // at 0.36, give or take 0.01. One factor for all three darkens the colour but keeps
            // its hue.
            for (auto [got, side] : {std::pair{o->color.r, want.r}, {o->color.g, want.g}, {o->color.b, want.b}})
                EXPECT_NEAR(got, side * 0.45f, 0.01f) << h->gameObject()->path();
        }
    }
}

}  // namespace
