// A video tile plays its downloaded clip in place of the poster, looping; a
// clip that is cut short or no video leaves the poster, says so once, and the
// game runs on.
#include "PromoWorld.h"

#include <set>

#include "CacheFolder.h"
#include "Log.h"
#include "Sprites.h"
#include "Ui.h"
#include "VideoClips.h"

namespace brunthe::test {

namespace {

// The destructor puts the flag back to false even when an ASSERT leaves the test early, so later
// tests do not inherit it.
struct Settled {
    Settled() { background::setSettled(true); }
    ~Settled() { background::setSettled(false); }
};

// The log's warnings while it lives.
struct Warnings {
    Warnings() {
        // The sink captures this, so the object has to stay in place while it is installed. Lines
        // are kept here and not passed on to the previous sink, which the destructor puts back.
        previous = Log::setSink([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Warning) lines.push_back(line);
        });
    }
    ~Warnings() { Log::setSink(previous); }
    std::vector<std::string> lines;
    Log::Sink previous;
};

// Folds the pixels into one number by xor and multiply, so pictures can be compared as set
// entries. A missing sprite gives the bare starting value and would count as one more picture.
std::size_t pixelsOf(const std::string& sprite) {
    const SpriteInfo* s = Sprites::get(sprite);
    std::size_t h = 1469598103934665603ull;
    if (s)
        for (std::uint32_t p : s->pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

}  // namespace

TEST_F(PromoWorld, AVideoTilePlaysItsClipLoopingAndABrokenOneKeepsItsPoster) {
    Settled settled;  // frames as the headless runner has them: the clip's clock alone decides
    TempFolder made("promo-clips");
    struct Case {
        const char* name;
        Clip clip;
        const char* why;  // "" for a clip that plays
    } cases[] = {{"good", Clip::Good, ""}, {"cut", Clip::Cut, "not an MP4 video"}, {"text", Clip::NotVideo, "not an MP4 video"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The last check expects exactly one showing of "v", so those of the case before must not
        // be counted.
        phone.exposures.clear();
        std::string file = makeClip(made.string(), std::string(c.name) + ".mp4", c.clip);
        ASSERT_FALSE(file.empty());
        const std::string path = std::string("/clip/") + c.name + ".mp4";
        clips[path] = *Files::readText(file);
        phone.list = list({{"video", url(path), "v", url("/posters/rope_racer.png")}});
        // Listening starts before the tile is made, so a warning during loading is caught, and
        // ends with the pass, so each case counts only its own lines.
        Warnings warnings;
        PushItem* t = tile("Video", "videolist");
        PosterPlayer* player = t->mediaPlayer.get();
        GameObject* mark = world.engine->createObject("Play", player->gameObject());
        player->playMark = mark;
        const std::string poster = "promo/" + promoHashName(url("/posters/rope_racer.png"));
        until([&] { return t->isLoaded && t->bindObj->localScale().x > 0 && player->poster->sprite != ""; });
        ASSERT_TRUE(t->isLoaded);
        const std::string cached = CacheFolder(PushItem::kVideoCache).pathOf(PushItem::videoFileName(url(path)));
        EXPECT_EQ(player->url, cached) << "played from the cache";

        std::set<std::size_t> pictures;
        bool looped = false;
        // Ninety frames in 1.5 s are 60 a second, so a one-second clip runs through once and half
        // again. The set drops repeats: ten pictures held for several frames each still give ten
        // entries.
        for (int i = 0; i < 90; ++i) {  // 1.5 s
            world.frames(1);
            if (player->showingVideo()) {
                pictures.insert(pixelsOf(player->poster->sprite));
                looped = looped || player->clip()->frameTime() >= 1.0 - 1e-9;  // the second loop's first frame on
            }
        }
        EXPECT_EQ(t->bindObj->localScale().x, 1.5f) << "the tile stays up";
        if (!*c.why) {
            EXPECT_TRUE(player->showingVideo());
            EXPECT_EQ(player->poster->sprite, "promo/video/" + player->gameObject()->path());
            EXPECT_FALSE(mark->activeSelf()) << "no play mark over a playing video";
            EXPECT_EQ(pictures.size(), 10u) << "every frame of the clip shows";
            EXPECT_TRUE(looped);
            // front() is reached only when the check fails, and then the list has a line.
            EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
            // Hidden, the clip holds its frame; shown again it goes on from there.
            double at = player->clip()->clock();
            // Thirty frames are half a second, so a clock that ran on while hidden would miss the
            // 1e-9 tolerance by far.
            t->gameObject()->setActive(false);
            world.frames(30);
            t->gameObject()->setActive(true);
            EXPECT_NEAR(player->clip()->clock(), at, 1e-9);
            continue;
        }
        EXPECT_FALSE(player->showingVideo());
        EXPECT_EQ(player->clip(), nullptr) << "the decoder is gone";
        EXPECT_EQ(player->poster->sprite, poster);
        EXPECT_TRUE(mark->activeSelf());
        // ASSERT, since the lines below index the first entry.
        ASSERT_EQ(warnings.lines.size(), 1u) << "one line, however long the tile plays";
        EXPECT_NE(warnings.lines[0].find(cached), std::string::npos) << warnings.lines[0];
        EXPECT_NE(warnings.lines[0].find(c.why), std::string::npos) << warnings.lines[0];
        EXPECT_EQ(phone.shown("v"), 1) << "the showing is reported all the same";
    }
}

}  // namespace brunthe::test
