// The browser build's HTTP client. The page has no libcurl and a request
// cannot block the page's only thread, so every request answers at once with
// no reply (status 0, "no network"): the online services then behave as on a
// phone without a connection (the device's own boards, no promotion
// downloads). The reply's header and escape() are in HttpText.cpp, as on the desktop.
#include <map>
#include <mutex>

#include "Http.h"

namespace brunthe {

struct HttpClient::Impl {};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() = default;

HttpReply HttpClient::send(const HttpRequest& request) {
    HttpReply reply;
    if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0)
        reply.error = "not an http:// or https:// address";
    else
        reply.error = "no network in the browser build";
    return reply;
}

void HttpClient::routeHost(const std::string&, const std::string&) {}

}  // namespace brunthe
