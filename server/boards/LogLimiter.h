#pragma once
// The server's complaints on stderr, at most one line a second: the first of a
// second is written at once, the rest are counted and written as one line
// ("... and N more like it") when the second is over. Shared by the threads.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace boards {

class LogLimiter {
public:
    explicit LogLimiter(std::FILE* out = stderr, std::chrono::milliseconds every = std::chrono::seconds(1))
        : out_(out), every_(every) {}
    void report(const std::string& line);
    // Writes the count of what was held back once its second is over.
    void flush();

private:
    void writeHeld(std::chrono::steady_clock::time_point now);
    std::FILE* out_;
    std::chrono::milliseconds every_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point last_{};
    long held_ = 0;
    std::string lastHeld_;
};

}  // namespace boards
