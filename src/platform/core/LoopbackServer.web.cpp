// The browser build's loopback servers: a page cannot listen on a port, so a
// server here is a handler the page's HTTP client (Http.web.cpp) calls in the
// request to a host routed to its port (HttpClient::routeHost). The ports are
// the page's own numbers, from 1 up: a request to 127.0.0.1 itself goes out.
#include <map>

#include "BrowserPage.h"
#include "LoopbackServer.h"

namespace brunthe {

namespace {
std::map<int, LoopbackServer::Handler*>& servers() {
    static std::map<int, LoopbackServer::Handler*> s;
    return s;
}
int nextPort = 1;
}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    (void)wake_;
    fd_ = 0;  // running
    port_ = nextPort++;
    servers()[port_] = &handler_;
}

LoopbackServer::~LoopbackServer() { servers().erase(port_); }

std::string LoopbackServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::serve() {}

void LoopbackServer::answer(int) {}

bool page::answerInPage(int port, const LoopbackRequest& request, LoopbackReply& reply) {
    auto it = servers().find(port);
    if (it == servers().end()) return false;
    reply = (*it->second)(request);
    return true;
}

}  // namespace brunthe
