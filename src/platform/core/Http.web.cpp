// The browser build's HTTP client: the browser's own XMLHttpRequest, waited
// for in the call (the services ask from background work, which in a page
// runs at once on its only thread, so a request cannot be left to come back
// later). The desktop's rules as far as a page controls them: only http://
// and https://, a reply larger than its limit is
// refused, and a redirect is refused (the browser follows it before the page
// sees the reply, so the refusal is of its answer). A page cannot give such a
// request a time-out: the browser's own connection time-outs hold.
//
// A host routed to one of the page's own servers (LoopbackServer.web.cpp)
// is answered by that server's handler in the call, without the network:
// how the simulated phone's promotion pictures reach the page.
#include <emscripten.h>

#include <algorithm>
#include <map>

#include "BrowserPage.h"
#include "Http.h"
#include "LoopbackServer.h"

namespace brunthe {

namespace {

std::map<std::string, std::string>& routes() {
    static std::map<std::string, std::string> r;
    return r;
}

// The request, sent and waited for; the reply is kept in the page until
// brunthe_http_take copies its parts. Returns the status (0: no reply).
EM_JS(int, brunthe_http_exchange, (const char* method, const char* url, const char* headers, const char* body,
                                   int bodyBytes, int maxBytes), {
    var address = UTF8ToString(url);
    var reply = { error: "", head: "", body: "", status: 0 };
    Module.bruntheHttpReply = reply;
    var start = performance.now();
    try {
        var xhr = new XMLHttpRequest();
        xhr.open(UTF8ToString(method), address, false);
        // The bytes as they come: one character a byte.
        xhr.overrideMimeType("text/plain; charset=x-user-defined");
        UTF8ToString(headers).split("\n").forEach(function(line) {
            var colon = line.indexOf(":");
            if (colon > 0) xhr.setRequestHeader(line.slice(0, colon), line.slice(colon + 1));
        });
        xhr.send(bodyBytes > 0 ? HEAPU8.slice(body, body + bodyBytes) : null);
        var text = xhr.responseText || "";
        if (xhr.status === 0) {
            reply.error = "no reply (no connection, or the server does not allow this page: CORS)";
        } else if (xhr.responseURL && xhr.responseURL !== new URL(address).href) {
            reply.error = "redirected (not followed)";
        } else if (text.length > maxBytes) {
            reply.error = "too large";
        } else {
            reply.status = xhr.status;
            reply.head = xhr.getAllResponseHeaders() || "";
            reply.body = text;
        }
    } catch (e) {
        reply.error = "no reply: " + (e && e.message ? e.message : String(e));
    }
    // The time each request waited, for the page's figures.
    (Module.bruntheHttpMs = Module.bruntheHttpMs || []).push(performance.now() - start);
    return reply.status;
});

// The size of a part of the kept reply (0 the error, 1 the head, 2 the body).
EM_JS(int, brunthe_http_size, (int part), {
    var r = Module.bruntheHttpReply;
    return [r.error, r.head, r.body][part].length;
});

// Copies a part of the kept reply, one byte a character; after the body the
// reply is forgotten.
EM_JS(void, brunthe_http_take, (int part, char* into), {
    var r = Module.bruntheHttpReply;
    var s = [r.error, r.head, r.body][part];
    for (var i = 0; i < s.length; i++) HEAPU8[into + i] = s.charCodeAt(i) & 255;
    if (part === 2) Module.bruntheHttpReply = null;
});

std::string part(int which) {
    std::string out(static_cast<std::size_t>(brunthe_http_size(which)), '\0');
    if (!out.empty()) brunthe_http_take(which, out.data());
    return out;
}

// "http://host:port/path?query" -> "host:port" (the scheme's port when none),
// the Host header ("host:port" as written) and the path and query.
void splitUrl(const std::string& url, std::string& hostPort, std::string& host, std::string& target) {
    const bool https = url.rfind("https://", 0) == 0;
    const std::size_t start = https ? 8 : 7;
    std::size_t end = url.find_first_of("/?#", start);
    hostPort = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    host = hostPort;
    target = end == std::string::npos ? "/" : url.substr(end);
    if (!target.empty() && target[0] != '/') target = "/" + target;
    auto hash = target.find('#');
    if (hash != std::string::npos) target.resize(hash);
    if (hostPort.find(':') == std::string::npos) hostPort += https ? ":443" : ":80";
}

// The port of the page's own server a routed host goes to, 0 when the
// request goes out (an address of its own always does).
int pagePort(const std::string& hostPort) {
    auto route = routes().find(hostPort);
    if (route == routes().end()) return 0;
    const std::string loopback = "127.0.0.1:";
    if (route->second.rfind(loopback, 0) != 0) return 0;
    try {
        return std::stoi(route->second.substr(loopback.size()));
    } catch (...) {
        return 0;
    }
}

HttpReply fromPage(const HttpRequest& request, const LoopbackReply& served) {
    HttpReply reply;
    if (served.body.size() > request.maxReplyBytes) {
        reply.tooLarge = true;
        reply.error = "reply larger than " + std::to_string(request.maxReplyBytes) + " bytes";
        return reply;
    }
    reply.status = served.status;
    reply.body = served.body;
    for (auto& [name, value] : served.headers) reply.addHeaderLine(name + ": " + value);
    return reply;
}

}  // namespace

struct HttpClient::Impl {};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() = default;

HttpReply HttpClient::send(const HttpRequest& request) {
    HttpReply reply;
    if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) {
        reply.error = "not an http:// or https:// address";
        return reply;
    }
    std::string hostPort, host, target;
    splitUrl(request.url, hostPort, host, target);
    if (int port = pagePort(hostPort)) {
        LoopbackReply served;
        LoopbackRequest in{request.method, target, host};
        if (page::answerInPage(port, in, served)) return fromPage(request, served);
    }
    std::string headers;
    for (auto& [name, value] : request.headers) {
        if ((name + value).find_first_of("\r\n") != std::string::npos) continue;  // no header injection
        headers += name + ":" + value + "\n";
    }
    const int maxBytes = static_cast<int>(std::min<std::size_t>(request.maxReplyBytes, 1 << 30));
    reply.status = brunthe_http_exchange(request.method.c_str(), request.url.c_str(), headers.c_str(),
                                         request.body.data(), static_cast<int>(request.body.size()), maxBytes);
    reply.error = part(0);
    reply.addHeaderLines(part(1));
    reply.body = part(2);
    if (reply.error == "too large") {
        reply.tooLarge = true;
        reply.error = "reply larger than " + std::to_string(request.maxReplyBytes) + " bytes";
    }
    if (reply.status == 0) reply.body.clear();
    return reply;
}

void HttpClient::routeHost(const std::string& hostPort, const std::string& target) {
    if (target.empty())
        routes().erase(hostPort);
    else
        routes()[hostPort] = target;
}

}  // namespace brunthe
