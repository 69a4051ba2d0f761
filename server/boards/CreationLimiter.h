#pragma once
// How many players each client address may create a minute, shared by the
// worker threads of one server. A window opens with an address's first
// creation and lasts a minute; past the limit the answer is how many seconds
// are left of it. Bounded: at most maxAddresses are remembered, the oldest
// windows dropped first when it is full.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace boards {

class CreationLimiter {
public:
    explicit CreationLimiter(int perMinute, std::size_t maxAddresses = 200000)
        : perMinute_(perMinute), maxAddresses_(maxAddresses) {}

    // 0: allowed (and counted); otherwise the seconds to wait.
    int take(const std::string& address, std::chrono::steady_clock::time_point now);

private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        int count = 0;
    };
    void prune(std::chrono::steady_clock::time_point now);
    int perMinute_;
    std::size_t maxAddresses_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
};

}  // namespace boards
