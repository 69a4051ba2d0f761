// The rewarded-video offers against the simulated phone side answering ready,
// not ready and failed: what each grants, what it refuses, and the limits.
#include "OfferWorld.h"

#include "BadLogic.h"
#include "BoosterManager.h"
#include "CoinManager.h"
#include "EndScreens.h"
#include "Missions.h"
#include "Sta.h"

namespace brunthe::test {

namespace {

// One row of the table: how the phone side answers, then the result string, the videos left and
// the stored coins expected afterwards. Each row starts from one video left and 100 coins.
struct CoinCase {
    Setting setting;
    const char* result;
    int left, coins;
};

}  // namespace

class CoinVideo : public OfferWorld, public ::testing::WithParamInterface<CoinCase> {};

// Plays one press from start to end. The store is filled before the component is added, so the
// offer wakes with its last video of the day still to use.
TEST_P(CoinVideo, TheLastVideoOfTheDayPaysOnlyOnSuccess) {
    const CoinCase c = GetParam();
    phone.setAll(c.setting);
    // With one video left a success brings the count to 0, the only value at which the cover must
    // show; a failed or missing video has to leave the 1 untouched.
    Store::setInt(keys::WATCHADNUM, 1);
    Store::setInt(keys::COIN, 100);
    Store::save();
    GameObject* btn = make("CoinVideo");
    btn->addComponent<Button>();
    GameObject* cover = make("Cover", btn);
    cover->setActive(false);
    auto* offer = btn->addComponent<ADGetCoin>();
    offer->panel = cover;
    world.frames(5);
    EXPECT_FALSE(cover->activeSelf());

    offer->OnWatchAD();
    // The sound must be off as soon as the press returns, before any result has come. With no
    // video ready the row makes no claim about the volume at this point.
    if (c.setting != Setting::NotReady) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(volume(i), 0.0f) << OfferAudio::kNames[i];
    }
    untilResult();
    auto ev = events.of("offer");
    // Every answer reports exactly one event, a video that was not ready included.
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0]["result"], c.result);
    EXPECT_EQ(Store::getInt(keys::WATCHADNUM), c.left);
    EXPECT_EQ(Store::getInt(keys::COIN), c.coins);
    // The running total is compared only where a payment was made, because the test sets only the
    // stored coins beforehand: 100 + 500 = 600.
    if (c.left == 0) {
        EXPECT_EQ(CoinManager::coin, 600);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(volume(i), 0.5f) << "each source gets its own volume back";
    world.frames(4);  // the cover check waits 0.05 s
    EXPECT_EQ(cover->activeSelf(), c.left == 0);
    // Cover and button go opposite ways: at 0 left the cover shows and the button is dead, at 1
    // left the reverse.
    EXPECT_EQ(btn->getComponent<Button>()->interactable, c.left > 0);
    // Kept at once: a new store sees what this one wrote.
    store.reopen();
    EXPECT_EQ(Store::getInt(keys::COIN), c.coins);
}

// Only Ready changes the numbers: 1 - 1 = 0 videos left and 100 + 500 = 600 coins. The other two
// rows keep 1 and 100 and differ in the result string alone.
INSTANTIATE_TEST_SUITE_P(Phone, CoinVideo,
                         ::testing::Values(CoinCase{Setting::Ready, "Success", 0, 600},
                                           CoinCase{Setting::Fail, "Failed", 1, 100},
                                           CoinCase{Setting::NotReady, "NotReady", 1, 100}));

TEST_F(OfferWorld, TheShopsKillAllVideoTakesTheRowsPlaceWhileAVideoIsReady) {
    for (Setting s : {Setting::NotReady, Setting::Ready}) {
        phone.setAll(s);
        // Set again on each pass, so the video's grant is always counted from 1.
        Store::setInt(keys::BOOSTER_KILL, 1);
        GameObject* row = make("Kill");
        auto* item = row->addComponent<Item_Booster>();
        item->key_Booster = keys::BOOSTER_KILL;
        item->price = 500;
        GameObject* buy = make("btnBuy", row);
        buy->addComponent<Button>();
        GameObject* p = make("p", buy);
        GameObject* p2 = make("p2", buy);
        auto* ad = buy->addComponent<BoosterAD>();
        ad->p = p;
        ad->p2 = p2;
        ad->b = item;
        world.frames(5);
        bool ready = s == Setting::Ready;
        // With a video ready, p replaces p2, and the row's own Button and Item_Booster are
        // switched off together; without one the row keeps selling for coins.
        EXPECT_EQ(p->activeSelf(), ready);
        EXPECT_EQ(p2->activeSelf(), !ready);
        EXPECT_EQ(buy->getComponent<Button>()->interactable, !ready);
        EXPECT_EQ(item->enabled(), !ready);
        if (ready) {
            ad->OnClickAD();
            untilResult();
            EXPECT_EQ(Store::getInt(keys::BOOSTER_KILL), 2);
            // A coin purchase afterwards counts from the new stock.
            CoinManager::coin = 1000;
            // Called on the component itself, since the button was found not interactable above.
            // Going on from the 1 the row started with would write 2 here instead of 3.
            item->OnClickBuy();
            EXPECT_EQ(Store::getInt(keys::BOOSTER_KILL), 3);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(volume(i), 0.5f);
        }
        // The row goes before the next pass builds another of the same name; the frame after it
        // lets the destruction happen.
        world.engine->destroy(row);
        world.frames(1);
    }
}

TEST_F(OfferWorld, AFailedShopVideoGivesNothingAndBringsTheSoundBack) {
    phone.setAll(Setting::Fail);
    Store::setInt(keys::BOOSTER_KILL, 0);
    GameObject* buy = make("btnBuy");
    // p, p2 and b stay unset, so BoosterAD has to get through its checks and the press without
    // them.
    auto* ad = buy->addComponent<BoosterAD>();
    world.frames(5);
    ad->OnClickAD();
    EXPECT_EQ(volume(3), 0.0f);
    untilResult();
    EXPECT_EQ(Store::getInt(keys::BOOSTER_KILL), 0);
    EXPECT_EQ(volume(3), 0.5f);
}

// The health slot of the pause panel: out of stock with a video ready it offers
// the video booster; in stock it keeps its own look; one video booster a match.
TEST_F(OfferWorld, AnEmptySlotOffersItsBoosterOnceAMatchWhileAVideoIsReady) {
    // The video is offered only when three things hold: stock 0, a video ready and none taken yet
    // this match. Each of the last three rows breaks exactly one of them.
    struct Case {
        int stock;
        Setting setting;
        bool playedAlready;
        bool offered;
    } cases[] = {{0, Setting::Ready, false, true},
                 {1, Setting::Ready, false, false},
                 {0, Setting::NotReady, false, false},
                 {0, Setting::Ready, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        phone.setAll(c.setting);
        Store::setInt(keys::BOOSTER_HEALTH, c.stock);
        // A static that outlives the slot, so every row writes it instead of inheriting the value
        // of the row before.
        Sta::isPlayAD = c.playedAlready;
        Time::setTimeScale(0);  // the pause panel shows with the match frozen
        GameObject* slot = make("bg1");
        GameObject* watch = make("Watch", slot);
        watch->setActive(false);
        GameObject* use = make("Use", slot);
        GameObject* count = make("Count", slot);
        auto* s = slot->addComponent<IsShowAD>();
        s->isWatch = watch;
        s->g1 = use;
        s->g2 = count;
        // Time scale is 0 here, so the slot has to reach its decision without match time passing.
        world.frames(10);
        EXPECT_EQ(watch->activeSelf(), c.offered);
        EXPECT_EQ(use->activeSelf(), !c.offered);
        EXPECT_EQ(count->activeSelf(), !c.offered);
        world.engine->destroy(slot);
        world.frames(1);
    }
}

TEST_F(OfferWorld, ABoosterTakenThroughAVideoIsGrantedAtOnceAndLeavesItsVideoToTheEndScreen) {
    Store::setInt(keys::BOOSTER_STRENGH, 0);
    GameObject* slot = make("bg2");
    auto* s = slot->addComponent<IsShowAD>();
    world.frames(1);
    // No result is waited for: the flags below must be set when the call returns. Sta::isPlayAD is
    // the same flag that keeps a slot from offering a second video in the match.
    s->OnClickWatch_Strength();
    EXPECT_TRUE(BadLogic::boosterStengh);
    EXPECT_TRUE(BoosterManager::UsedSkill);
    EXPECT_TRUE(Sta::isPlayAD);
    for (auto& e : events.of("phone")) EXPECT_NE(e["method"], "openAd") << "no video is opened by the slot";
}

TEST_F(OfferWorld, DoubleCoinsPaysTheMissionCoinsAgainOnlyOnSuccessAndOnlyOnce) {
    for (Setting s : {Setting::Ready, Setting::Fail}) {
        phone.setAll(s);
        // The first pass pays, so both the running total and the stored coins go back to 0 before
        // the next.
        CoinManager::coin = 0;
        Store::setInt(keys::COIN, 0);
        GameObject* host = make("Missions");
        auto* m = host->addComponent<MissionManager>();
        world.frames(1);
        // Set after a frame has run, so the manager has already started. The payment is 50 for
        // each of these: 3 * 50 = 150.
        m->num = 3;
        GameObject* btn = make("doubleC");
        btn->addComponent<Button>();
        auto* open = btn->addComponent<OpenAD>();
        world.frames(1);
        open->OnOpenAD();
        // The button is dead from the press on, not from the result, so a second tap during the
        // video cannot ask for a second payment.
        EXPECT_FALSE(btn->getComponent<Button>()->interactable);
        untilResult();
        EXPECT_EQ(CoinManager::coin, s == Setting::Ready ? 150 : 0);
        EXPECT_FALSE(btn->getComponent<Button>()->interactable) << "disabled after a failure too";
        world.engine->destroy(host);
        world.engine->destroy(btn);
        world.frames(1);
    }
}

TEST_F(OfferWorld, TheEndScreensReadinessSetsTheDoubleAndReviveFlags) {
    // Only the double position is made not ready. The revive flag coming out true below shows that
    // each flag follows its own position.
    phone.setPosition("double_mfzs", Setting::NotReady);
    GameObject* end = make("panelEndgame");
    // Inactive while the component is added, so it wakes at setActive(true). The flags are checked
    // with no frame in between and must be set by the waking itself.
    end->setActive(false);
    end->addComponent<IsReadyDouble>();
    end->setActive(true);
    EXPECT_FALSE(Sta::isReadyDouble);
    EXPECT_TRUE(Sta::isResur);
}

// The random coins offer: 21 draw steps, one payment; the third payment of an
// opening closes the offer, and its cover opens nothing more that day.
TEST_F(OfferWorld, TheDrawPaysOnceAfterTwentyOneStepsAndTheThirdPaymentSpendsTheDay) {
    // The date is fixed because the offer's limit depends on the day; moving it on by one below is
    // what opens the offer again.
    LocalDate::setOverride({2025, 3, 14});
    Store::setInt(keys::WATCHVIDEO, 1);
    GameObject* host = make("Lucky");
    host->setActive(false);  // the fields are set before it wakes, as content sets them
    GameObject* block = make("Block", host);
    auto* cover = make("Text", block)->addComponent<Text>();
    auto* w = host->addComponent<WatchVideoGetCoin>();
    w->blockClick = block;
    w->coverText = cover;
    w->videoTime = 3;
    host->setActive(true);
    GameObject* panel = make("Panel");
    auto* draw = panel->addComponent<PanelWatchVideo>();
    draw->wvds = w;
    world.frames(2);
    EXPECT_FALSE(block->activeSelf());
    CoinManager::coin = 0;
    Store::setInt(keys::COIN, 0);
    for (int pay = 1; pay <= 3; ++pay) {
        draw->StartAnim();
        // Twenty steps must leave the event count at pay - 1; only the twenty-first adds the
        // payment.
        for (int i = 0; i < 20; ++i) draw->drawStep();
        EXPECT_EQ(events.of("offer").size(), static_cast<size_t>(pay - 1));
        draw->drawStep();
        ASSERT_EQ(events.of("offer").size(), static_cast<size_t>(pay));
        int coins = events.of("offer").back()["coins"].get<int>();
        // The amount is drawn at random, so the test can hold it only to its two bands; anything
        // from 300 to 610 would be wrong.
        EXPECT_TRUE((coins >= 11 && coins <= 299) || (coins >= 611 && coins <= 999)) << coins;
        EXPECT_EQ(Store::getInt(keys::COUNTVIDEO), pay);
    }
    // The third payment closes the offer but leaves COUNTVIDEO at 3. Later taps that day are still
    // refused, with a SpentToday event.
    EXPECT_EQ(Store::getInt(keys::WATCHVIDEO), 0);
    EXPECT_FALSE(w->watchVideo);
    EXPECT_TRUE(block->activeSelf());
    w->OnFinishVideo();  // a press through the closed offer draws nothing
    EXPECT_FALSE(draw->play);
    EXPECT_EQ(cover->key, "ui.tomorrow");
    w->choxemvideo();  // a tap on the cover the same day
    EXPECT_EQ(Store::getInt(keys::WATCHVIDEO), 0);
    EXPECT_FALSE(w->watchVideo);
    EXPECT_TRUE(block->activeSelf());
    EXPECT_EQ(events.of("offer").back()["result"], "SpentToday");

    LocalDate::setOverride({2025, 3, 15});
    Ref<GameObject> next = make("Lucky");  // the title of the next day
    next->setActive(false);
    GameObject* nextBlock = make("Block", next.get());
    auto* nextCover = make("Text", nextBlock)->addComponent<Text>();
    auto* n = next->addComponent<WatchVideoGetCoin>();
    n->blockClick = nextBlock;
    n->coverText = nextCover;
    next->setActive(true);
    EXPECT_TRUE(nextBlock->activeSelf());
    EXPECT_EQ(nextCover->key, "ui.lucky_draw_open");
    n->choxemvideo();
    EXPECT_EQ(Store::getInt(keys::WATCHVIDEO), 1);
    // The count of 3 from the day before is gone once the offer opens, so the new day has its full
    // three payments.
    EXPECT_EQ(Store::getInt(keys::COUNTVIDEO), 0);
    EXPECT_FALSE(nextBlock->activeSelf());
}

TEST_F(OfferWorld, TheEndlessReviveVideoRevivesOnSuccessOnlyAndOneRelayServesTheRun) {
    for (Setting s : {Setting::Fail, Setting::Ready}) {
        phone.setAll(s);
        GameObject* cam = make("Main Camera");
        cam->addComponent<Resur>();
        GameObject* host = make("VideoAdRelay");
        auto* relay = host->addComponent<VideoAdRelay>();
        world.frames(1);
        auto* port = brunthe::port<VideoReviveRelayPort>();
        ASSERT_EQ(port, relay);
        // Held by Ref because the object is expected to be destroyed: the Ref then tests false,
        // where a plain pointer would dangle.
        Ref<GameObject> second = make("VideoAdRelay");
        second->addComponent<VideoAdRelay>();
        world.frames(1);
        EXPECT_FALSE(second) << "a later scene's relay leaves the first in charge";
        EXPECT_EQ(brunthe::port<VideoReviveRelayPort>(), relay);
        // The lost state is what a revive has to clear, so it must still be true after the failed
        // video and false after the successful one.
        BadLogic::lose = true;
        port->setRevivePlayer();
        port->ShowAd("");
        untilResult();
        auto ev = events.of("offer");
        // Events gather over both passes, so the second pass finds the first one's event too and
        // only the last belongs to it.
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back()["offer"], "endlessRevive");
        EXPECT_EQ(ev.back()["revived"], s == Setting::Ready);
        EXPECT_EQ(BadLogic::lose, s != Setting::Ready);
        world.engine->destroy(host);
        world.engine->destroy(cam);
        world.frames(1);
        // The instance is static, so destroying the scene's objects is followed by clearing it;
        // the next pass then starts with no relay in charge and its own first one can take the
        // port.
        VideoAdRelay::instance.reset();
    }
}

}  // namespace brunthe::test
