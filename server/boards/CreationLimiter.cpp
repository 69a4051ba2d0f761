/*
 * Counts creations per address in one-minute windows, all under one mutex. take decides and
 * counts; it calls prune only when a new address meets a full table.
 */
#include "CreationLimiter.h"

namespace boards {

namespace {
constexpr std::chrono::seconds kMinute(60);
}

void CreationLimiter::prune(std::chrono::steady_clock::time_point now) {
    for (auto it = windows_.begin(); it != windows_.end();)
        it = now - it->second.start >= kMinute ? windows_.erase(it) : std::next(it);
    // Still full: every window is young; forget the oldest half rather than grow.
    if (windows_.size() >= maxAddresses_) {
        auto cut = now - kMinute / 2;
        for (auto it = windows_.begin(); it != windows_.end();)
            it = it->second.start < cut ? windows_.erase(it) : std::next(it);
        // Even the younger half fills the table, so all counts are dropped to keep the bound.
        if (windows_.size() >= maxAddresses_) windows_.clear();
    }
}

int CreationLimiter::take(const std::string& address, std::chrono::steady_clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(address);
    if (it == windows_.end()) {
        if (windows_.size() >= maxAddresses_) prune(now);
        windows_[address] = {now, 1};
        return 0;
    }
    Window& w = it->second;
    if (now - w.start >= kMinute) w = {now, 0};
    if (w.count >= perMinute_) {
        // Rounded up: a window opened 59.5 s ago answers 1, not 0, which would mean allowed.
        // Refused calls are not counted.
        auto left = std::chrono::ceil<std::chrono::seconds>(kMinute - (now - w.start)).count();
        return left < 1 ? 1 : static_cast<int>(left);
    }
    ++w.count;
    return 0;
}

}  // namespace boards
