#include "BrowserPage.h"

#include <emscripten.h>
#include <stdlib.h>
#include <sqlite3.h>

#include "RunConfig.h"
#include "Store.h"

namespace brunthe::page {

namespace {

// The page (web/pre.js) paces the frames: requestAnimationFrame, or a timer of
// Module.frameMs when a run length is given. The time between a return and
// the next call is the frame's work, which the page keeps for its figures.
EM_JS(void, brunthe_wait_frame, (), {
    Asyncify.handleSleep(function(wakeUp) { Module.bruntheWaitFrame(wakeUp); });
});

// Every save is followed by a copy of the data folder into the browser's
// storage (coalesced by the page: one copy at a time, one more queued).
EM_JS(void, brunthe_store_saved, (), { if (Module.bruntheStoreSaved) Module.bruntheStoreSaved(); });

struct SyncAfterSave {
    SyncAfterSave() {
        Store::setSaveHook([](Store::SaveStage stage) {
            if (stage == Store::SaveStage::Committed) brunthe_store_saved();
        });
    }
} syncAfterSave;

}  // namespace

void waitForNextFrame() noexcept { brunthe_wait_frame(); }

void filesWritten() noexcept { brunthe_store_saved(); }

}  // namespace brunthe::page

// Called by the page once the runtime is up, before main().
extern "C" EMSCRIPTEN_KEEPALIVE void brunthe_page_start() {
    // A hidden tab gets no frames, which pauses the game: the desktop's wait
    // for the window to come back (a loop of its own) must not run in a page.
    brunthe::RunConfig::set("background", "1");
    // SDL would hand the page back on its own at each present: only the
    // game's loop does (SDL_HINT_EMSCRIPTEN_ASYNCIFY).
    setenv("SDL_EMSCRIPTEN_ASYNCIFY", "0", 1);
    // The page's files belong to this tab alone, and its file system's locks
    // answer "busy": the store's database takes no file locks.
    if (sqlite3_vfs* none = sqlite3_vfs_find("unix-none")) sqlite3_vfs_register(none, 1);
}

namespace brunthe::page {

}  // namespace brunthe::page
