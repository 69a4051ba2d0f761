// Promotion tiles: handing entries out, the downloads (fresh, cached, late,
// redirected, too large, no picture) and where they may write, showing and
// hiding, and the phone side's list ready, failed and never there.
#include "PromoWorld.h"

#include "CacheFolder.h"
#include "SimulatedPhone.h"
#include "Sprites.h"

namespace brunthe::test {

namespace {
bool loaded(PushItem* p) { return p->isLoaded; }
}  // namespace

TEST_F(PromoWorld, TilesOfOneListShowDifferentEntriesInListOrderThenAtRandom) {
    phone.list = list({{"icon", url("/icons/hop_block.png"), "a"},
                       {"icon", url("/icons/sky_koi.png"), "b"},
                       {"icon", url("/icons/tiny_tanks.png"), "c"}});
    PushItem* one = tile("One");
    PushItem* two = tile("Two");
    // Entries are handed out within one frame, well before the pictures are there.
    world.frames(1);
    EXPECT_EQ(one->dataIndex, 0);
    EXPECT_EQ(two->dataIndex, 1);
    until([&] { return loaded(one) && loaded(two); });
    one->OnClick();  // a tap: reported, entry 0 given back, the first free entry taken
    EXPECT_EQ(one->dataIndex, 2);
    ASSERT_FALSE(phone.exposures.empty());
    bool tapped = false;
    // The phone records showings and taps in one list, so the tap on "a" is searched for instead
    // of being expected at a fixed place.
    for (auto& [tap, id] : phone.exposures) tapped = tapped || (tap && id == "a");
    EXPECT_TRUE(tapped);
    // This local hides the fixture's mutex, which is also called m.
    XyxManager* m = XyxManager::Instance();
    const PushDistribute& d = m->pushDistributeDt.at("adlist");
    EXPECT_EQ(d.enablePushList, std::vector<int>{0});
    // After the first round a tap picks among the free entries, never the one just given back.
    for (int i = 0; i < 20; ++i) {
        // One entry is free at each tap, so the tile must swap with it: holding 1 while 0 is free,
        // it takes 0 and leaves 1 free.
        int before = two->dataIndex;
        two->OnClick();
        EXPECT_NE(two->dataIndex, before);
        EXPECT_NE(two->dataIndex, one->dataIndex) << "an entry shown by a tile is not handed to another";
    }
    // Handing in an entry that is already free must leave the list at one element, or two tiles
    // could later be given the same entry.
    int idle = m->pushDistributeDt.at("adlist").enablePushList.at(0);
    m->PushToEnablePushData(idle, "adlist");  // an entry no tile holds is not free twice
    EXPECT_EQ(m->pushDistributeDt.at("adlist").enablePushList.size(), 1u);
}

TEST_F(PromoWorld, WithOnlyVideoEntriesAnIconTileHidesItsRoot) {
    phone.list = list({{"video", url("/video/1.mp4"), "v", url("/posters/rope_racer.png")}});
    // This tile uses the "adlist" key and the next one "videolist". The single video entry must
    // reach the second and leave the first with index -1.
    PushItem* icon = tile("Icon");
    PushItem* video = tile("Video", "videolist");
    world.frames(1);
    EXPECT_EQ(icon->dataIndex, -1);
    EXPECT_FALSE(icon->bindObj->activeSelf());
    EXPECT_EQ(video->dataIndex, 0);
    EXPECT_EQ(video->fileType, XYXFileType::Video);
    // Being loaded and being shown are waited for separately, since the checks below need the root
    // scaled up as well.
    until([&] { return loaded(video) && video->bindObj->localScale().x > 0; });
    // Clip and poster go to separate cache folders, each under a name made from its own address.
    EXPECT_TRUE(CacheFolder(PushItem::kVideoCache).has(PushItem::videoFileName(url("/video/1.mp4"))));
    EXPECT_TRUE(CacheFolder(PushItem::kImageCache).has(PushItem::imageFileName(url("/posters/rope_racer.png"))));
    EXPECT_EQ(video->mediaPlayer->poster->sprite, "promo/" + promoHashName(url("/posters/rope_racer.png")));
    EXPECT_TRUE(video->mediaPlayer->isPlaying);
    EXPECT_EQ(phone.shown("v"), 1);
}

TEST_F(PromoWorld, AnIconFetchedOnceComesFromTheCacheOnTheNextRunAndIsStillReported) {
    std::string address = url("/icons/orbit_dash.png");
    phone.list = list({{"icon", address, "o"}});
    PushItem* t = tile("Tile");
    // until() gives up silently after about 5 s, so the flag is asserted again before anything
    // builds on it.
    until([&] { return loaded(t); });
    ASSERT_TRUE(loaded(t));
    // The scale that tile() gave the frame, which has to come back once the icon is loaded.
    EXPECT_EQ(t->bindObj->localScale().x, 1.5f);
    EXPECT_EQ(requestsFor("/icons/orbit_dash.png"), 1);
    EXPECT_EQ(phone.shown("o"), 1);
    ASSERT_EQ(promo("show").size(), 1u);
    EXPECT_EQ(promo("show")[0]["cached"], false);

    // Starts a new run on the same data folder. The sprites are cleared so that the picture has to
    // come from the cached file, and the records so that the second run is counted from zero.
    fresh();
    Sprites::clear();
    phone.exposures.clear();
    events.events.clear();
    PushItem* again = tile("Tile");
    // One frame and no until(): a cached icon must not need any waiting.
    world.frames(1);
    EXPECT_TRUE(loaded(again)) << "from the cache, at once";
    // The server's record is not cleared by fresh(), so this counts both runs together.
    EXPECT_EQ(requestsFor("/icons/orbit_dash.png"), 1) << "no web request";
    EXPECT_EQ(phone.shown("o"), 1);
    EXPECT_EQ(promo("show")[0]["cached"], true);
    EXPECT_TRUE(Sprites::has("promo/" + promoHashName(address)));
}

// Whatever goes wrong with a download, the tile stays hidden and nothing is written.
TEST_F(PromoWorld, ALateRedirectedOversizedOrBrokenReplyIsRefusedAndWritesNothing) {
    // `error` is a fragment to find in the reported text; "imeout" leaves out the first letter so
    // that either case matches. The tile's own limits from tile() cause two of the refusals: 200
    // KB against 64 KB for /big.png, and an answer after 2 s against a time-out of 0.5 s for
    // /slow.png.
    struct Case {
        const char* path;
        const char* error;
    } cases[] = {{"/redirect.png", "HTTP 302 (redirects are not followed)"},
                 {"/big.png", "larger than"},
                 {"/text.png", "not a picture"},
                 {"/bomb.png", "60000x60000, beyond 4096x4096"},
                 {"/missing.png", "HTTP 404"},
                 {"/slow.png", "imeout"}};  // last: the server answers one request at a time
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fresh();
        events.events.clear();
        phone.list = list({{"icon", url(c.path), "x"}});
        PushItem* t = tile("Tile");
        until([&] { return !promo("error").empty(); });
        ASSERT_EQ(promo("error").size(), 1u);
        EXPECT_NE(promo("error")[0]["error"].get<std::string>().find(c.error), std::string::npos)
            << promo("error")[0]["error"];
        EXPECT_FALSE(t->isLoaded);
        // A tile whose download failed is hidden by a scale of 0, not by switching its root off.
        EXPECT_EQ(t->bindObj->localScale().x, 0.0f);
        EXPECT_FALSE(CacheFolder(PushItem::kImageCache).has(PushItem::imageFileName(url(c.path))));
    }
    // That icon is where the redirect points. The server notes every request, so a count of zero
    // shows that nobody went there.
    EXPECT_EQ(requestsFor("/icons/hop_block.png"), 0) << "the redirect was not followed";
    // Beside the store's own prefs.db files, the data folder must hold nothing after all six
    // cases.
    for (auto& f : filesUnderData()) EXPECT_EQ(f.rfind("prefs.db", 0), 0u) << f;
}

TEST_F(PromoWorld, ADownloadWritesOnlyItsHashedNameInsideItsCacheFolder) {
    // Three places suggest a file name of their own: the climbing path, the query, and the
    // Content-Disposition header the server adds. The server still finds its icon, as it drops the
    // query and uses the last part of the path.
    std::string address = url("/../../../tmp/x/../icons/sky_koi.png?name=../../escape.png");
    phone.list = list({{"icon", address, "k"}});
    PushItem* t = tile("Tile");
    until([&] { return loaded(t); });
    ASSERT_TRUE(loaded(t));
    for (auto& f : filesUnderData())
        EXPECT_TRUE(f.rfind("prefs.db", 0) == 0 || f == "ImageCache/" + PushItem::imageFileName(address)) << f;
    EXPECT_FALSE(CacheFolder("ImageCache").write("../escape.png", "x"));
    EXPECT_FALSE(CacheFolder("ImageCache").write(".hidden", "x"));
    // From ImageCache, "../../escape.png" would land beside the data folder, which
    // filesUnderData() does not look at, hence the separate check.
    EXPECT_FALSE(fs::exists(store.path().parent_path() / "escape.png"));
}

TEST_F(PromoWorld, DisablingShrinksAndPausesEnablingRestoresTheScaleOnlyOnceLoaded) {
    phone.list = list({{"icon", url("/slow.png"), "s"}, {"video", url("/video/2.mp4"), "v", url("/posters/moon_miner.png")}});
    PushItem* icon = tile("Icon");
    // The server holds /slow.png back for 2 s, beyond the 0.5 s that tile() allows. This tile has
    // to get its picture, so its limit is raised.
    icon->downloadTimeout = 5;
    PushItem* video = tile("Video", "videolist");
    world.frames(1);
    // Switched off and on while the download is still under way: that must neither show an empty
    // tile nor lose the download.
    icon->gameObject()->setActive(false);
    icon->gameObject()->setActive(true);
    EXPECT_EQ(icon->bindObj->localScale().x, 0.0f) << "not loaded yet";
    until([&] { return loaded(icon) && loaded(video) && video->bindObj->localScale().x > 0; });
    EXPECT_EQ(icon->bindObj->localScale().x, 1.5f);
    video->gameObject()->setActive(false);
    EXPECT_EQ(video->bindObj->localScale().x, 0.0f);
    EXPECT_FALSE(video->mediaPlayer->isPlaying);
    video->gameObject()->setActive(true);
    EXPECT_EQ(video->bindObj->localScale().x, 1.5f);
    EXPECT_TRUE(video->mediaPlayer->isPlaying);
}

TEST_F(PromoWorld, TheSimulatedPhoneSidesListArrivesFailsToTheShippedOneOrNeverComes) {
    // Each row sets how the simulated phone behaves, how many entries must then arrive, and a part
    // of the source's name that tells the phone's list from the shipped one.
    struct Case {
        Zk::SimulatedPromo::Setting setting;
        size_t entries;  // 0: no list
        const char* source;
    } cases[] = {{Zk::SimulatedPromo::Setting::Ready, 6, "getXyxConfigString"},
                 {Zk::SimulatedPromo::Setting::Fail, 3, "test.json"},
                 {Zk::SimulatedPromo::Setting::None, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        fresh();
        events.events.clear();
        Zk::SimulatedPhone sim(false);
        sim.promo.setting = c.setting;
        Phone::setTransport(&sim);
        world.engine->addSystem(&sim);
        PushItem* t = tile("Tile");
        world.frames(1);
        EXPECT_FALSE(t->bindObj->activeSelf()) << "no list yet: the tile hides";
        // Long enough for a list to arrive or for the fall-back to replace it. With None, no list
        // event may have come by then.
        world.seconds(1.2);
        auto lists = events.of("promoList");
        if (c.entries == 0) {
            EXPECT_TRUE(lists.empty());
        } else {
            ASSERT_EQ(lists.size(), 1u);
            EXPECT_EQ(lists[0]["entries"], c.entries);
            EXPECT_NE(lists[0]["source"].get<std::string>().find(c.source), std::string::npos);
            until([&] { return loaded(t); });
            EXPECT_TRUE(t->bindObj->activeSelf()) << "the list's arrival brings the tile back";
            EXPECT_EQ(t->xyxItem.id, "sim-001");
            if (c.setting == Zk::SimulatedPromo::Setting::Ready) {  // later cases find the pictures cached
                EXPECT_GE(sim.promo.requestsServed(), 1) << "the pictures come from the phone side's own server";
            }
        }
        // The engine and the transport both point at `sim`, which ends with this pass of the loop,
        // so it is detached from both first.
        world.engine->removeSystem(&sim);
        world.engine.reset();
        Phone::setTransport(&phone);
        Zk::AndroidBridge::Release();
    }
}

namespace {
// How many background works are in flight once every update of a frame ran.
class InFlight : public Component {
    BRUNTHE_COMPONENT(InFlight)
public:
    // Keeps the highest count seen, because the number falls back to 0 once the downloads end.
    int most = 0;
    void lateUpdate() override { most = std::max(most, background::running()); }
};
}  // namespace

// A headless run waits for every download; the tiles must all have asked before
// the first wait, so a hung server costs one time-out, not one a tile.
TEST_F(PromoWorld, AHeadlessRunsTilesFetchSideBySideWithinTheSettledTimeOut) {
    background::setSettled(true);
    // The queries make three different addresses, while the server drops them and answers each one
    // as slowly.
    phone.list = list({{"icon", url("/slow.png"), "a"}, {"icon", url("/slow.png?b"), "b"}, {"icon", url("/slow.png?c"), "c"}});
    auto* counter = world.engine->createObject("Counter")->addComponent<InFlight>();
    std::vector<PushItem*> tiles;
    for (const char* name : {"A", "B", "C"}) {
        PushItem* t = tile(name);
        // Far above the server's 2 s and the roughly 5 s that until() lasts, so only the settled
        // time-out of 0.5 s can produce the expected errors.
        t->downloadTimeout = 30;
        t->settledTimeout = 0.5f;
        tiles.push_back(t);
    }
    until([&] { return promo("error").size() == 3; });
    // The setting is shared by the whole process, so it is undone before the first assertion that
    // could leave the test early.
    background::setSettled(false);
    // Tiles that waited one after another would never bring this above 1.
    EXPECT_EQ(counter->most, 3);
    ASSERT_EQ(promo("error").size(), 3u);
    for (auto& e : promo("error")) EXPECT_NE(e["error"].get<std::string>().find("imeout"), std::string::npos) << e;
    for (PushItem* t : tiles) EXPECT_FALSE(t->isLoaded);
}

}  // namespace brunthe::test
