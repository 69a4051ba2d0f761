#pragma once
// One HTTP/1.1 request read from the bytes a client sends, in whatever pieces
// they come, within limits: a header of at most maxHeader bytes, a body of at
// most maxBody bytes whatever its framing (Content-Length or chunked: past the
// limit the reader stops at once and says 413, reading no further). Beast's
// parser does the reading; this wraps it with the server's limits and answers.
// Pure: a fuzz target drives it with any bytes.
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace boards {

struct HttpLimits {
    std::size_t maxBody = 4096;
    std::size_t maxHeader = 8192;
};

class RequestReader {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    enum class State { More, Done, Failed };

    explicit RequestReader(const HttpLimits& limits);

    // Reads from bytes; returns how many were used. Bytes not used belong to a
    // later call (a header not yet whole) or to the next request (pipelined).
    std::size_t feed(std::string_view bytes);
    State state() const { return state_; }
    // When Failed: the status to answer (400, 413 or 431) and why.
    int failStatus() const { return failStatus_; }
    const std::string& failReason() const { return failReason_; }
    // The header is in and asks for "100 Continue" before its body.
    bool wantsContinue() const;
    bool headerDone() const { return parser_->is_header_done(); }
    const Request& request() const { return parser_->get(); }
    Request& request() { return parser_->get(); }

private:
    void failWith(int status, std::string why);
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    HttpLimits limits_;
    State state_ = State::More;
    int failStatus_ = 0;
    std::string failReason_;
};

// "/a/b?x=1" -> path "/a/b", query "x=1".
void splitTarget(std::string_view target, std::string_view& path, std::string_view& query);
// The first value of name in a query, percent-decoded.
enum class QueryValue { Absent, Found, Broken };
QueryValue queryValue(std::string_view query, std::string_view name, std::string& value);

}  // namespace boards
