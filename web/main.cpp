// The browser build's main(): the game's, then the page is told the run has
// ended (main() returns long after the page started it, as the game's loop
// hands each frame back to the browser, so the runtime's own exit is not
// seen there).
#include <emscripten.h>

#include "Runner.h"

EM_JS(void, brunthe_run_ended, (int code), { if (Module.bruntheRunEnded) Module.bruntheRunEnded(code); });

int main(int argc, char** argv) {
    int code = brunthe::runMain(argc, argv);
    brunthe_run_ended(code);
    return code;
}
