/*
 * Talks JSON over HTTP to a board server and turns each reply into a value or an error kind. An
 * operation builds its URL on the base address, sends it, and hands the reply to its static
 * reader. The reader lets interpret sort out transport, status and parse errors, then checks the
 * fields it needs before it reports success. Readers keep no state, so a reply can be judged
 * without a connection.
 */
#include "BoardClient.h"

#include <cstdlib>

#include "Http.h"
#include "JsonLimits.h"
#include "RunConfig.h"
#include "Log.h"
#include "Store.h"
#include "StoredKeys.h"

namespace brunthe {

namespace {

using nlohmann::json;

// What a reply comes to before its fields are looked at. body is filled only when error is None;
// otherwise it stays null and message says why.
struct Exchange {
    BoardError error = BoardError::None;
    int status = 0;
    double retryAfter = 0;
    std::string message;
    json body;
};

// 503 gives Unavailable, while 302, 403 and even 201 fall to BadReply, since interpret takes 200
// alone as success.
BoardError errorFor(int status) {
    if (status == 0 || status >= 500) return BoardError::Unavailable;
    switch (status) {
        case 400:
        case 413:
            return BoardError::BadRequest;
        case 401:
            return BoardError::Unauthorized;
        case 404:
            return BoardError::NotFound;
        case 429:
            return BoardError::RateLimited;
        default:
            return BoardError::BadReply;
    }
}

double retryAfterOf(const HttpReply& r) {
    std::string v = r.header("retry-after");
    // Only a plain count of seconds is taken: "120" gives 120, while an HTTP date, a sign or a
    // fraction gives 0, the same as no header.
    if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atof(v.c_str());
}

// An empty body or token means none, and its header is left out; registration and the reads
// therefore go out without Authorization.
HttpReply send(HttpClient& http, const std::string& method, const std::string& url, const std::string& body,
               const std::string& token, double timeout) {
    HttpRequest req;
    req.method = method;
    req.url = url;
    req.body = body;
    req.timeoutSeconds = timeout;
    req.maxReplyBytes = BoardClient::kMaxReplyBytes;
    req.headers.push_back({"Accept", "application/json"});
    if (!body.empty()) req.headers.push_back({"Content-Type", "application/json"});
    if (!token.empty()) req.headers.push_back({"Authorization", "Bearer " + token});
    return http.send(req);
}

Exchange interpret(const HttpReply& reply) {
    Exchange ex;
    ex.status = reply.status;
    // Tested before the status, so an oversized reply is BadReply whatever status came with it,
    // and does not count as an absent server.
    if (reply.tooLarge) {
        ex.error = BoardError::BadReply;
        ex.message = reply.error;
        return ex;
    }
    if (reply.status == 0) {
        ex.error = BoardError::Unavailable;
        ex.message = reply.error;
        return ex;
    }
    // Parsed before the status is judged, because an error reply may carry its reason as JSON. A
    // failed parse matters only for a 200: a 502 with an HTML page still becomes Unavailable, with
    // the message "HTTP 502".
    json parsed = parseJsonWithin(reply.body, BoardClient::kMaxReplyBytes, BoardClient::kMaxReplyDepth);
    if (reply.status != 200) {
        ex.error = errorFor(reply.status);
        ex.retryAfter = retryAfterOf(reply);
        if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_string())
            ex.message = parsed["error"].get<std::string>().substr(0, 200);
        else
            ex.message = "HTTP " + std::to_string(reply.status);
        return ex;
    }
    if (parsed.is_discarded()) {
        ex.error = BoardError::BadReply;
        ex.message = "reply is not JSON within the limits";
        return ex;
    }
    ex.body = std::move(parsed);
    return ex;
}

// Carries over everything but the body, so a reader can return at once on an error and otherwise
// fill in value.
template <class T>
BoardResult<T> resultOf(const Exchange& ex) {
    BoardResult<T> r;
    r.error = ex.error;
    r.status = ex.status;
    r.retryAfter = ex.retryAfter;
    r.message = ex.message;
    return r;
}

// Keeps the status already set, so a reply with wrong fields shows as BadReply beside status 200.
template <class T>
BoardResult<T> badReply(BoardResult<T> r, const char* what) {
    r.error = BoardError::BadReply;
    r.message = what;
    return r;
}

// A number written with a fraction, such as 3.0, is refused, and so is a number inside a string;
// out is then left alone.
bool getInt(const json& o, const char* key, std::int64_t& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
}

// maxLength counts bytes. An overlong text has already been written to out when false comes back,
// so test the result before using out.
bool getText(const json& o, const char* key, std::string& out, std::size_t maxLength = 256) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return out.size() <= maxLength;
}

// Stops at the first bad row but leaves the earlier ones in rows, which is why the callers wipe
// their value on failure. An empty array is a valid list.
bool readRows(const json& a, std::vector<BoardRow>& rows) {
    if (!a.is_array()) return false;
    for (auto& e : a) {
        BoardRow row;
        if (!e.is_object() || !getInt(e, "rank", row.rank) || !getText(e, "player", row.player) ||
            !getText(e, "name", row.name) || !getInt(e, "score", row.score))
            return false;
        rows.push_back(std::move(row));
    }
    return true;
}

}  // namespace

const char* boardErrorName(BoardError e) {
    switch (e) {
        case BoardError::None: return "none";
        case BoardError::Unavailable: return "unavailable";
        case BoardError::BadRequest: return "bad request";
        case BoardError::Unauthorized: return "unauthorized";
        case BoardError::NotFound: return "not found";
        case BoardError::RateLimited: return "rate limited";
        case BoardError::BadReply: return "bad reply";
    }
    return "?";
}

// With the trailing slashes gone, adding "/v1/..." gives a single slash at the join.
BoardClient::BoardClient(std::string baseUrl, double timeoutSeconds)
    : base_(std::move(baseUrl)), timeout_(timeoutSeconds), http_(std::make_unique<HttpClient>()) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

// Defined here, where HttpClient is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
BoardClient::~BoardClient() = default;

std::string BoardClient::configuredAddress() {
    std::string flag = RunConfig::get("boards");
    if (!flag.empty()) return flag;  // the runner has checked it
    // A store that is not open reads as no setting, so the result is empty and no warning is
    // logged.
    std::string stored = Store::isOpen() ? Store::getString(keys::BOARDS_ADDRESS) : std::string();
    if (!stored.empty() && !validAddress(stored)) {
        Log::warning("boards: the stored address is not an http:// address; the boards stay on this device");
        return {};
    }
    return stored;
}

bool BoardClient::validAddress(const std::string& address) {
    std::string rest;
    if (address.rfind("http://", 0) == 0)
        rest = address.substr(7);
    else if (address.rfind("https://", 0) == 0)
        rest = address.substr(8);
    else
        return false;
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // The 6 leaves room for a colon and five port digits after the longest host name.
    if (rest.empty() || rest.size() > 253 + 6) return false;
    std::string host = rest, port;
    if (rest.front() == '[') {
        auto close = rest.find(']');
        // The bracket must enclose at least two characters: "[::]" closes at index 3 and passes
        // this test.
        if (close == std::string::npos || close < 3) return false;
        host = rest.substr(1, close - 1);
        if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        port = rest.empty() ? "" : rest.substr(1);
        if (!rest.empty() && port.empty()) return false;
    } else {
        // Without a colon, substr takes the whole rest as host. An IPv6 address without brackets,
        // such as "::1", splits at its first colon and fails on the empty host.
        auto colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            port = rest.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                                std::string::npos)
            return false;
    }
    if (!port.empty()) {
        // Five digits at most keep atoi within int; 99999 gets past this line and fails the range
        // test below.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
        int p = std::atoi(port.c_str());
        if (p < 1 || p > 65535) return false;
    }
    return true;
}

BoardResult<BoardPlayer> BoardClient::readPlayer(const HttpReply& reply) {
    Exchange ex = interpret(reply);
    auto r = resultOf<BoardPlayer>(ex);
    if (!r.ok()) return r;
    if (!ex.body.is_object() || !getText(ex.body, "player", r.value.player) ||
        !getText(ex.body, "token", r.value.token) || r.value.player.empty() || r.value.token.empty())
        return badReply(r, "reply has no player and token");
    return r;
}

BoardResult<BoardSubmit> BoardClient::readSubmit(const HttpReply& reply) {
    Exchange ex = interpret(reply);
    auto r = resultOf<BoardSubmit>(ex);
    if (!r.ok()) return r;
    if (!ex.body.is_object() || !getInt(ex.body, "rank", r.value.rank) || !getInt(ex.body, "best", r.value.best))
        return badReply(r, "reply has no rank and best");
    return r;
}

BoardResult<std::vector<BoardRow>> BoardClient::readTop(const HttpReply& reply) {
    Exchange ex = interpret(reply);
    auto r = resultOf<std::vector<BoardRow>>(ex);
    if (!r.ok()) return r;
    // Clearing drops the rows read before the bad one, so a failed result never holds part of a
    // list.
    if (!readRows(ex.body, r.value)) {
        r.value.clear();
        return badReply(r, "reply is not a list of rows");
    }
    return r;
}

BoardResult<BoardStanding> BoardClient::readStanding(const HttpReply& reply) {
    Exchange ex = interpret(reply);
    auto r = resultOf<BoardStanding>(ex);
    if (!r.ok()) return r;
    // The conditions below run left to right, so rows is dereferenced only once the body is known
    // to be an object that has that key.
    auto rows = ex.body.is_object() ? ex.body.find("rows") : ex.body.end();
    if (!ex.body.is_object() || !getInt(ex.body, "rank", r.value.rank) || !getInt(ex.body, "score", r.value.score) ||
        rows == ex.body.end() || !readRows(*rows, r.value.rows)) {
        r.value = {};
        return badReply(r, "reply has no rank, score and rows");
    }
    return r;
}

BoardResult<BoardPlayer> BoardClient::registerPlayer(const std::string& name) {
    // A name that is not UTF-8 goes out with replacement characters and the server refuses it.
    std::string body = json{{"name", name}}.dump(-1, ' ', false, json::error_handler_t::replace);
    return readPlayer(send(*http_, "POST", base_ + "/v1/players", body, "", timeout_));
}

// The token alone tells the server whose score this is; no player id is sent.
BoardResult<BoardSubmit> BoardClient::submit(const std::string& board, const std::string& token,
                                             std::int64_t score) {
    return readSubmit(send(*http_, "POST", base_ + "/v1/boards/" + HttpClient::escape(board) + "/scores",
                           json{{"score", score}}.dump(), token, timeout_));
}

// n is sent as given, and the rows come back in the reply's order, neither sorted nor cut to n
// here.
BoardResult<std::vector<BoardRow>> BoardClient::top(const std::string& board, int n) {
    return readTop(send(*http_, "GET", base_ + "/v1/boards/" + HttpClient::escape(board) + "/top?n=" +
                                           std::to_string(n),
                        "", "", timeout_));
}

BoardResult<BoardStanding> BoardClient::around(const std::string& board, const std::string& player, int k) {
    return readStanding(send(*http_, "GET", base_ + "/v1/boards/" + HttpClient::escape(board) + "/players/" +
                                                HttpClient::escape(player) + "?around=" + std::to_string(k),
                             "", "", timeout_));
}

}  // namespace brunthe
