// The browser build's HTTP client. The page has no libcurl and a request
// cannot block the page's only thread, so every request answers at once with
// no reply (status 0, "no network"): the online services then behave as on a
// phone without a connection (the device's own boards, no promotion
// downloads). The address helpers are the desktop build's.
#include <cctype>
#include <map>
#include <mutex>

#include "Http.h"

namespace brunthe {

std::string HttpReply::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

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

std::string HttpClient::escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

}  // namespace brunthe
