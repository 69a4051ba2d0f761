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
#include "TempFolder.h"

namespace brunthe::test {

class BuildListWithout {
public:
    explicit BuildListWithout(const std::vector<std::string>& left_out) : saved_(Files::contentFolder()) {
        namespace fs = std::filesystem;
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
    }
    BuildListWithout(const BuildListWithout&) = delete;
    BuildListWithout& operator=(const BuildListWithout&) = delete;

private:
    std::string saved_;
    TempFolder dir_{"build-list-" + std::to_string(::getpid())};
};

}  // namespace brunthe::test
