/*
 * Writes the first line of a period at once, counts later ones under the lock, and lets report or
 * flush print the newest of them with the count when the period is over.
 */
#include "LogLimiter.h"

namespace boards {

void LogLimiter::writeHeld(std::chrono::steady_clock::time_point now) {
    if (held_ > 0) {
        std::fprintf(out_, "brunthe-boards: %s (%ld such lines held back in the last second)\n",
                     lastHeld_.c_str(), held_);
        std::fflush(out_);
        held_ = 0;
        last_ = now;
    }
}

void LogLimiter::report(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    if (now - last_ >= every_) {
        writeHeld(now);
        // If writeHeld printed, it set last_ to now, so this test fails and the new line is held
        // instead.
        if (now - last_ >= every_) {
            std::fprintf(out_, "brunthe-boards: %s\n", line.c_str());
            std::fflush(out_);
            last_ = now;
            return;
        }
    }
    ++held_;
    lastHeld_ = line;
}

void LogLimiter::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    if (held_ > 0 && now - last_ >= every_) writeHeld(now);
}

}  // namespace boards
