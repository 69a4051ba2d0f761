/*
 * Reads one request from pieces of input and takes query strings apart. feed pushes bytes into the
 * parser until it needs more, finishes or fails, and turns parser errors into the status to
 * answer. Once the state has left More, feed uses no further bytes, so each request needs a new
 * reader. splitTarget and queryValue work on the finished request's target.
 */
#include "HttpReader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

namespace boards {

namespace http = boost::beast::http;

RequestReader::RequestReader(const HttpLimits& limits) : limits_(limits) {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits.maxHeader));
    parser_->body_limit(limits.maxBody);
    // Eager parsing lets one put go on from the header into the body instead of stopping between
    // them.
    parser_->eager(true);
}

void RequestReader::failWith(int status, std::string why) {
    state_ = State::Failed;
    failStatus_ = status;
    failReason_ = std::move(why);
}

std::size_t RequestReader::feed(std::string_view bytes) {
    std::size_t used = 0;
    while (state_ == State::More && used < bytes.size()) {
        boost::system::error_code ec;
        std::size_t n = parser_->put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        used += n;
        if (ec == http::error::need_more) {
            // The bytes of an unfinished header may stay unused with the caller, so their number
            // is bounded here too; otherwise they could pile up without end.
            if (!parser_->is_header_done() && bytes.size() - used >= limits_.maxHeader)
                failWith(431, "request header larger than the limit");
            break;
        }
        if (ec == http::error::body_limit) return failWith(413, "body larger than the limit"), used;
        if (ec == http::error::header_limit) return failWith(431, "request header larger than the limit"), used;
        if (ec) return failWith(400, "bad request"), used;
        if (parser_->is_done()) {
            state_ = State::Done;
            break;
        }
        // No progress and no error: leave rather than loop forever on the same bytes.
        if (n == 0) break;
    }
    return used;
}

bool RequestReader::wantsContinue() const {
    if (!parser_->is_header_done() || parser_->is_done()) return false;
    auto it = parser_->get().find(http::field::expect);
    return it != parser_->get().end() && boost::beast::iequals(it->value(), "100-continue");
}

void splitTarget(std::string_view target, std::string_view& path, std::string_view& query) {
    auto q = target.find('?');
    // Without a '?' q is npos and substr takes the whole target, so "/a" and "/a?" both give path
    // "/a" and an empty query.
    path = target.substr(0, q);
    query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            // Both digits must be there: "%41" has size 3 and passes with i = 0, while "%4" has
            // size 2 and is refused.
            if (i + 2 >= in.size()) return false;
            int h = hexDigit(in[i + 1]), l = hexDigit(in[i + 2]);
            if (h < 0 || l < 0) return false;
            out += static_cast<char>(h * 16 + l);
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

}  // namespace

QueryValue queryValue(std::string_view query, std::string_view name, std::string& value) {
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        auto eq = pair.find('=');
        std::string key;
        // A name that does not decode is skipped, but a bad value under the right name is Broken.
        // The first match ends the search: "a=1&a=2" gives "1", and a bare "a" is Found with an
        // empty value.
        if (decode(pair.substr(0, eq), key) && key == name)
            return decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), value)
                       ? QueryValue::Found
                       : QueryValue::Broken;
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return QueryValue::Absent;
}

}  // namespace boards
