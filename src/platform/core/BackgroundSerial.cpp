// The numbering of background results and what a tape says of them: the game
// loop's own bookkeeping, the same whether the work runs on threads or at once.
#include "Background.h"
#include "InputTape.h"

namespace brunthe::background {

namespace {
std::uint64_t nextSerial = 0;  // the game loop's only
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
