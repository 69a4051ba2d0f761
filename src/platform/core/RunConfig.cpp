/*
 * Keeps the process's flags as text in one static map and parses a number only when asked for one.
 */
#include "RunConfig.h"

#include <cstdlib>

namespace brunthe {

bool RunConfig::headless = false;
std::map<std::string, std::string> RunConfig::values_;

bool RunConfig::has(const std::string& flag) { return values_.count(flag) != 0; }
std::string RunConfig::get(const std::string& flag, const std::string& fallback) {
    auto it = values_.find(flag);
    return it == values_.end() ? fallback : it->second;
}
double RunConfig::getNumber(const std::string& flag, double fallback) {
    auto it = values_.find(flag);
    if (it == values_.end()) return fallback;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    // The whole text must parse: "2.5" gives 2.5, but "2.5s" stops at the s and gives the
    // fallback.
    return (end && *end == 0) ? v : fallback;
}
void RunConfig::set(const std::string& flag, const std::string& value) { values_[flag] = value; }
void RunConfig::clear() {
    values_.clear();
    headless = false;
}

}  // namespace brunthe
