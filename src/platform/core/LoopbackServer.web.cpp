// The browser build serves nothing: a page cannot listen on a port. The server
// never runs (running() is false), which its users already handle as a
// server that could not start.
#include "LoopbackServer.h"

namespace brunthe {

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) { (void)wake_; }

LoopbackServer::~LoopbackServer() = default;

std::string LoopbackServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::serve() {}

void LoopbackServer::answer(int) {}

}  // namespace brunthe
