/*
 * Keeps the count of work in flight and the serial numbers that Pending gives its results. begin()
 * comes before spawn() and end() after the work, so waitIdle() cannot see zero while a started job
 * is still pending. The count is guarded by idleMutex, and the serials belong to the game loop
 * alone.
 */
#include "Background.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "InputTape.h"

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
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    idleCv.notify_all();
}

bool waitIdle(double seconds) {
    std::unique_lock<std::mutex> lock(idleMutex);
    return idleCv.wait_for(lock, std::chrono::duration<double>(seconds), [] { return inFlight == 0; });
}

void spawn(std::function<void()> body) { std::thread(std::move(body)).detach(); }

namespace {
std::uint64_t nextSerial = 0;  // the game loop's only
}  // namespace

std::uint64_t serial() { return nextSerial; }
void setSerial(std::uint64_t next) { nextSerial = next; }
std::uint64_t takeSerial() { return nextSerial++; }

int playedReady(std::uint64_t serial) {
    if (!InputTape::playing()) return -1;
    // The serial doubles as the code of the Ready entry on the tape.
    return InputTape::active()->has(TapeInput::Kind::Ready, static_cast<int>(serial)) ? 1 : 0;
}

void seenReady(std::uint64_t serial) {
    if (InputTape::recording())
        InputTape::active()->note(TapeInput::of(TapeInput::Kind::Ready, false, static_cast<int>(serial)));
}

}  // namespace brunthe::background
