// The browser build's background work: the page has one thread, so the work
// runs at once, inside the call that starts it, and its result is ready at the
// first poll (as settled mode gives on the desktop). The results' numbering is
// BackgroundSerial.cpp, as on the desktop.
#include <atomic>

#include "Background.h"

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

}  // namespace brunthe::background
