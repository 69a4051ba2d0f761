// Test entry: logs are quiet unless BRUNTHE_TEST_LOG is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Background.h"
#include "Files.h"
#include "Log.h"

namespace {
// Downloads a test left running are stopped and joined before main returns.
class JoinWorkers : public ::testing::Environment {
public:
    void TearDown() override { brunthe::background::stopAll(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JoinWorkers);
    if (!std::getenv("BRUNTHE_TEST_LOG")) brunthe::Log::setSink({});
    if (!std::getenv("BRUNTHE_CONTENT")) brunthe::Files::setContentFolder(BRUNTHE_SOURCE_CONTENT);
    return RUN_ALL_TESTS();
}
