// The game's leaderboard components on a board server (a private Redis and
// brunthe-boards): the probe finds it, the reports reach it and the device's
// boards, the screen shows its rows, and falls back to the device's boards
// with the notice once it is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "BoardService.h"
#include "BoardStack.h"
#include "GPGSIds.h"
#include "Leaderboards.h"
#include "OnlineBoards.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TestWorld.h"

namespace brunthe::test {

TEST(GameBoards, TheComponentsReportToAConfiguredServerAndTheScreenFallsBackWhenItIsGone) {
    auto stack = std::make_unique<boardstack::BoardStack>();
    ASSERT_TRUE(stack->ready()) << "redis-server or brunthe-boards did not start";
    std::string dir = (std::filesystem::path(BRUNTHE_TEST_TMP) / ("game-boards-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    Store::open(dir);
    Store::setString(keys::BOARDS_ADDRESS, stack->url());
    Store::setInt(keys::TOTALSTAR, 5);
    Store::setInt(keys::BESTKILL, 9);
    Social::reset();
    {
        TestWorld world;
        EventRecorder events;
        BoardService& service = Social::boards();
        ASSERT_STREQ(service.kind(), "online");
        world.engine->createObject("Managers")->addComponent<LeaderboardGG>();
        for (int i = 0; i < 300 && events.of("boardReport").size() < 2; ++i) {
            world.frames(1);
            usleep(10000);
        }
        EXPECT_EQ(events.of("boardProbe").at(0)["connected"], true);
        ASSERT_EQ(events.of("boardReport").size(), 2u) << "the device's boards take the reports too";
        for (int i = 0; i < 100 && background::running() > 0; ++i) usleep(20000);
        EXPECT_TRUE(service.authenticated());

        Pending<BoardPage> p = service.page(GPGSIds::leaderboard_best_kiler, 5);
        while (!p.ready()) usleep(5000);
        BoardPage online = p.take();
        EXPECT_TRUE(online.online);
        ASSERT_EQ(online.rows.size(), 1u);
        EXPECT_EQ(online.rows[0].score, 9);
        EXPECT_TRUE(online.rows[0].own);

        stack.reset();  // the server goes away
        Pending<BoardPage> q = service.page(GPGSIds::leaderboard_hight_star, 5);
        while (!q.ready()) usleep(5000);
        BoardPage offline = q.take();
        EXPECT_FALSE(offline.online);
        EXPECT_EQ(offline.notice, OnlineBoards::offlineNotice());
        ASSERT_EQ(offline.rows.size(), 1u);
        EXPECT_EQ(offline.rows[0].score, 5);
    }
    background::waitIdle(10);
    Social::reset();
    Store::close();
}

}  // namespace brunthe::test
