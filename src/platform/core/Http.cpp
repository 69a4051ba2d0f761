/*
 * Runs one HTTP request at a time on a libcurl handle and gives back the whole reply, or status 0
 * and an error text. send() sets its options anew and blocks in curl_easy_perform, which calls
 * onHeader, onBody and onProgress to fill the reply or end the transfer. The route table and its
 * mutex are shared by every client; send() turns the table into curl's connect-to list before it
 * connects.
 */
#include "Http.h"

#include "Background.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace brunthe {

namespace {

std::mutex& routesMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::string>& routes() {
    static std::map<std::string, std::string> r;
    return r;
}

// curl_global_init has to come before the first handle; call_once makes clients constructed at the
// same moment wait until it is done.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Collect {
    HttpReply* reply;
    std::size_t limit;
};

// Checks before appending, so the body never passes the limit: with a limit of 10 and 8 bytes
// held, 2 more fit and 3 end the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<Collect*>(user);
    size_t n = size * count;
    if (c->reply->body.size() + n > c->limit) {
        c->reply->tooLarge = true;
        return 0;  // aborts the transfer
    }
    c->reply->body.append(data, n);
    return n;
}

// curl hands over one whole header line a call, the blank last one included, which addHeaderLine
// drops for want of a colon.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<HttpReply*>(user);
    size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        reply->headers.clear();  // a new reply (after 100 Continue)
        return n;
    }
    reply->addHeaderLine(line);
    return n;
}

// The process is ending: a transfer gives up at once rather than at its time-out.
int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return background::stopping() ? 1 : 0; }

}  // namespace

struct HttpClient::Impl {
    CURL* curl = nullptr;
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    globalInit();
    impl_->curl = curl_easy_init();
}

HttpClient::~HttpClient() {
    if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

HttpReply HttpClient::send(const HttpRequest& request) {
    HttpReply reply;
    CURL* c = impl_->curl;
    if (!c) {
        reply.error = "no HTTP client";
        return reply;
    }
    if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) {
        reply.error = "not an http:// or https:// address";
        return reply;
    }
    curl_easy_reset(c);  // keeps the open connection, forgets the last request's options
    Collect collect{&reply, request.maxReplyBytes};
    // At least 1 ms, because 0 would switch curl's total time-out off: 2.5 s gives 2500, 0.0002 s
    // gives 1.
    long ms = static_cast<long>(std::max(1.0, request.timeoutSeconds * 1000));
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ms);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &collect);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    // curl leaves the progress callback uncalled by default, and onProgress could then not end a
    // transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    // A length announced over the limit fails early; onBody counts the bytes of replies that
    // announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes));
    if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
        // curl keeps only this pointer, so the body must stay unchanged until the transfer ends;
        // the explicit size lets it contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    struct curl_slist* connectTo = nullptr;
    {
        std::lock_guard<std::mutex> lock(routesMutex());
        // A route from "a:80" to "b:8080" becomes "a:80:b:8080". curl copies the text, so the lock
        // can go before the transfer starts.
        for (auto& [from, to] : routes()) connectTo = curl_slist_append(connectTo, (from + ":" + to).c_str());
    }
    if (connectTo) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connectTo);
    struct curl_slist* headers = nullptr;
    // No "Expect: 100-continue" round trip before a body.
    headers = curl_slist_append(headers, "Expect:");
    for (auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        if (line.find_first_of("\r\n") != std::string::npos) continue;  // no header injection
        headers = curl_slist_append(headers, line.c_str());
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);
    curl_slist_free_all(connectTo);
    // Only a failed transfer lands here; a 404 is a normal reply with its status. What arrived of
    // the body is dropped.
    if (rc != CURLE_OK) {
        reply.status = 0;
        reply.body.clear();
        reply.error = reply.tooLarge ? "reply larger than " + std::to_string(request.maxReplyBytes) + " bytes"
                                     : curl_easy_strerror(rc);
        if (rc == CURLE_FILESIZE_EXCEEDED) reply.tooLarge = true;
        return reply;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    return reply;
}

// A change counts for requests that read the table afterwards; a transfer under way keeps the list
// it was started with.
void HttpClient::routeHost(const std::string& hostPort, const std::string& target) {
    std::lock_guard<std::mutex> lock(routesMutex());
    if (target.empty())
        routes().erase(hostPort);
    else
        routes()[hostPort] = target;
}

}  // namespace brunthe
