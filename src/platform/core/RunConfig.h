#pragma once
// The command line of the running process, readable by any system (the runner's
// flags: --headless, --screenshots DIR, --every SEC, --autoplay, ...).
#include <map>
#include <string>

namespace brunthe {

class RunConfig {
public:
    static bool headless;
    static bool has(const std::string& flag);  // flag without the leading dashes
    static std::string get(const std::string& flag, const std::string& fallback = "");
    static double getNumber(const std::string& flag, double fallback);
    static void set(const std::string& flag, const std::string& value = "1");
    static void clear();

private:
    static std::map<std::string, std::string> values_;
};

}  // namespace brunthe
