#pragma once
// The browser build's link with its page. The game's loop hands the page
// back to the browser once a frame (an animation frame, or a timer when the
// page runs for a given time); the store's folder lives in the browser's
// persistent storage and is written there after every save. On the desktop
// these do nothing.
namespace brunthe {
struct LoopbackRequest;
struct LoopbackReply;
}  // namespace brunthe

namespace brunthe::page {

#ifdef __EMSCRIPTEN__
// Returns when the browser asks for the next frame.
void waitForNextFrame() noexcept;  // noexcept: a plain call, which the page can suspend
// The page's own servers (a page listens on no port): true, and the reply of
// the one on `port`, when there is one.
bool answerInPage(int port, const LoopbackRequest& request, LoopbackReply& reply);
// A file of the data folder was written (a registration, a cached picture):
// the folder is copied to the browser's storage soon after.
void filesWritten() noexcept;
#else
inline void waitForNextFrame() noexcept {}
inline void filesWritten() noexcept {}
#endif

}  // namespace brunthe::page
