#include "Background.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace brunthe::background {

namespace {
std::atomic<bool> settledMode{false};
std::mutex idleMutex;
std::condition_variable idleCv;
int inFlight = 0;
}  // namespace

void setSettled(bool on) { settledMode = on; }
bool settled() { return settledMode; }

int running() {
    std::lock_guard<std::mutex> lock(idleMutex);
    return inFlight;
}

void begin() {
    std::lock_guard<std::mutex> lock(idleMutex);
    ++inFlight;
}

void end() {
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        --inFlight;
    }
    idleCv.notify_all();
}

bool waitIdle(double seconds) {
    std::unique_lock<std::mutex> lock(idleMutex);
    return idleCv.wait_for(lock, std::chrono::duration<double>(seconds), [] { return inFlight == 0; });
}

void spawn(std::function<void()> body) { std::thread(std::move(body)).detach(); }

}  // namespace brunthe::background
