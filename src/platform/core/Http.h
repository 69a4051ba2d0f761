#pragma once
// Plain HTTP requests on libcurl, for the optional online services (a board
// server). Only http:// and https:// are spoken, redirects are not followed,
// proxies from the environment are not used, every request has a total
// time-out and a reply body larger than its limit is cut off and refused.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brunthe {

struct HttpRequest {
    std::string method = "GET";  // GET, POST, PUT, DELETE
    std::string url;
    std::string body;            // sent as is when not empty
    std::vector<std::pair<std::string, std::string>> headers;
    double timeoutSeconds = 5;   // the whole exchange, connecting included
    std::size_t maxReplyBytes = 64 * 1024;
};

struct HttpReply {
    int status = 0;        // 0: no reply (no connection, time-out, refused address, reply too large)
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string error;     // why status is 0
    bool tooLarge = false;

    std::string header(const std::string& lowerName) const;
    // One line of the reply's head, "Name: value": kept with the name in lower
    // case and the value without its surrounding blanks. A line without a
    // name, or past the 64th name, is dropped (false).
    bool addHeaderLine(const std::string& line);
    // A whole head as a browser gives it, one "Name: value" line after another.
    void addHeaderLines(const std::string& lines);
};

// One client keeps its connection open between requests to the same server.
// Not shared between threads.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpReply send(const HttpRequest& request);

    // "a b/c" -> "a%20b%2Fc": a text made safe as one path segment or query value.
    static std::string escape(const std::string& text);

    // Every later request to host:port (any client, any thread) connects to
    // target ("127.0.0.1:PORT") instead, the address and its Host header kept:
    // how a simulated service answers on loopback under a stable address. An
    // empty target removes the route.
    static void routeHost(const std::string& hostPort, const std::string& target);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brunthe
