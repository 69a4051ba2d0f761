// The browser build's background work: the page has one thread, so the work
// runs at once, inside the call that starts it, and its result is ready at the
// first poll (as settled mode gives on the desktop). Everything else is the
// desktop build's bookkeeping.
#include <atomic>

#include "Background.h"
#include "InputTape.h"

namespace brunthe::background {

namespace {
bool settledMode = false;
int inFlight = 0;
}  // namespace

void setSettled(bool on) { settledMode = on; }
bool settled() { return settledMode; }
int running() { return inFlight; }
void begin() { ++inFlight; }
void end() { --inFlight; }
bool waitIdle(double) { return inFlight == 0; }
void spawn(std::function<void()> body) { body(); }
bool stopping() { return false; }
void stopAll() {}

namespace {
std::uint64_t nextSerial = 0;
}  // namespace

std::uint64_t serial() { return nextSerial; }
void setSerial(std::uint64_t next) { nextSerial = next; }
std::uint64_t takeSerial() { return nextSerial++; }

int playedReady(std::uint64_t serial) {
    if (!InputTape::playing()) return -1;
    return InputTape::active()->has(TapeInput::Kind::Ready, static_cast<int>(serial)) ? 1 : 0;
}

void seenReady(std::uint64_t serial) {
    if (InputTape::recording())
        InputTape::active()->note(TapeInput::of(TapeInput::Kind::Ready, false, static_cast<int>(serial)));
}

}  // namespace brunthe::background
