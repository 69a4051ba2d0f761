#pragma once
// The shipped content with some scenes left out of the build list, for as long
// as the object lives: a copy of the content folder whose scenes.json lacks them.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Content.h"
#include "Files.h"

namespace brunthe::test {

class BuildListWithout {
public:
    explicit BuildListWithout(const std::vector<std::string>& left_out) : saved_(Files::contentFolder()) {
        namespace fs = std::filesystem;
        dir_ = fs::path(BRUNTHE_TEST_TMP) / ("build-list-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_.parent_path());
        fs::copy(saved_, dir_, fs::copy_options::recursive);
        nlohmann::json list;
        std::ifstream(dir_ / "scenes.json") >> list;
        auto& s = list["scenes"];
        for (auto it = s.begin(); it != s.end();)
            it = std::find(left_out.begin(), left_out.end(), it->get<std::string>()) != left_out.end() ? s.erase(it)
                                                                                                         : it + 1;
        std::ofstream(dir_ / "scenes.json", std::ios::trunc) << list.dump(2);
        Files::setContentFolder(dir_.string());
        Content::clearCache();
    }
    ~BuildListWithout() {
        Files::setContentFolder(saved_);
        Content::clearCache();
        std::filesystem::remove_all(dir_);
    }
    BuildListWithout(const BuildListWithout&) = delete;
    BuildListWithout& operator=(const BuildListWithout&) = delete;

private:
    std::string saved_;
    std::filesystem::path dir_;
};

}  // namespace brunthe::test
