#pragma once
// What a bench run starts from, as the headless runner starts
// `--autoplay --data-dir NEW`: clocks, input and chance reset to a seed, the
// records at their defaults, a fresh data folder with its store open.
// The store closes and the folder goes when the run does.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Files.h"
#include "Input.h"
#include "Records.h"
#include "RunConfig.h"
#include "Store.h"
#include "Time.h"

namespace brunthe::bench {

class FreshRun {
public:
    FreshRun(const char* bench, unsigned seed) {
        Time::reset();
        Input::reset();
        Random::seed(seed);
        Records::resetAll();
        RunConfig::set("autoplay");
        RunConfig::headless = true;
        folder_ = std::string("/tmp/") + bench + "_XXXXXX";
        if (!mkdtemp(folder_.data())) {
            std::fprintf(stderr, "%s: no temporary folder\n", bench);
            std::exit(1);
        }
        Files::setDataFolder(folder_);
        Store::open(folder_);
    }
    ~FreshRun() {
        Store::close();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    FreshRun(const FreshRun&) = delete;
    FreshRun& operator=(const FreshRun&) = delete;

private:
    std::string folder_;
};

}  // namespace brunthe::bench
