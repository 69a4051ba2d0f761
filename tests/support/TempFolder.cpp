/*
 * Ties folders and the open store to object lifetimes, asking GoogleTest for the running test's
 * name and whether it failed.
 */
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "Files.h"
#include "Store.h"

namespace fs = std::filesystem;

namespace brunthe::test {

namespace {

bool testFailed() {
    const auto* unit = ::testing::UnitTest::GetInstance();
    // Outside a test, as in suite set-up, there is no test info and the suite's result decides;
    // outside both, nothing counts as failed.
    if (const auto* test = unit->current_test_info()) return test->result()->Failed();
    if (const auto* suite = unit->current_test_suite()) return suite->Failed();
    return false;
}

}  // namespace

std::string perTest(const std::string& group) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? test->name() : "none";
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's "Name/0"
    return group + "/" + name + "-" + std::to_string(::getpid());
}

// The name must be relative: joining an absolute path would drop the test folder, and clear()
// would empty that path.
TempFolder::TempFolder(const std::string& name) : path_(fs::path(BRUNTHE_TEST_TMP) / name) { clear(); }

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!testFailed()) fs::remove_all(path_, ec);
}

void TempFolder::clear() {
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempStore::TempStore(const std::string& name, bool dataFolder) : folder_(name), dataFolder_(dataFolder) {
    if (dataFolder_) {
        previousData_ = Files::dataFolder();
        Files::setDataFolder(folder_.string());
    }
    Store::open(folder_.string());
}

TempStore::~TempStore() {
    // Closed here because folder_ is destroyed after this body and may delete the files.
    Store::close();
    if (dataFolder_) Files::setDataFolder(previousData_);
}

void TempStore::reopen() {
    Store::close();
    Store::open(folder_.string());
}

}  // namespace brunthe::test
