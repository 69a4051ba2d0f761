// Test entry: logs are quiet unless BRUNTHE_TEST_LOG is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Files.h"
#include "Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("BRUNTHE_TEST_LOG")) brunthe::Log::setSink({});
    if (!std::getenv("BRUNTHE_CONTENT")) brunthe::Files::setContentFolder(BRUNTHE_SOURCE_CONTENT);
    return RUN_ALL_TESTS();
}
