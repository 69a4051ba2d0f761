// A reply's head as the HTTP clients read it (libcurl's lines one at a time,
// a browser's all at once): names in lower case, values trimmed, nonsense
// lines dropped, at most 64 names.
#include <gtest/gtest.h>

#include "Http.h"

namespace brunthe {
namespace {

TEST(HttpHead, LinesAreReadAsNameAndValueAndTheRestIsDropped) {
    struct Case {
        const char* head;
        std::map<std::string, std::string> headers;
    };
    const Case cases[] = {
        {"Content-Type: application/json\r\nRetry-After: 7\r\n",
         {{"content-type", "application/json"}, {"retry-after", "7"}}},
        {"retry-after:\t 12 \t\r\n", {{"retry-after", "12"}}},          // blanks around the value
        {"X-Empty:\r\nX-Blank:   \r\n", {{"x-empty", ""}, {"x-blank", ""}}},
        {"no colon here\r\n: no name\r\n\r\n\n", {}},                   // dropped
        {"Location: http://a:1/b?c=d:e\n", {{"location", "http://a:1/b?c=d:e"}}},  // the first colon splits
        {"A: 1\r\na: 2\r\n", {{"a", "2"}}},                             // the last of a name stands
        {"A: 1", {{"a", "1"}}},                                         // no line end at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        HttpReply r;
        r.addHeaderLines(c.head);
        EXPECT_EQ(r.headers, c.headers);
    }
}

TEST(HttpHead, NoMoreThan64Names) {
    std::string head;
    for (int i = 0; i < 100; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
    HttpReply r;
    r.addHeaderLines(head);
    EXPECT_EQ(r.headers.size(), 64u);
    EXPECT_EQ(r.header("x-63"), "v");
    EXPECT_EQ(r.header("x-64"), "");
    EXPECT_FALSE(r.addHeaderLine("X-0: replaced"));
    EXPECT_EQ(r.header("x-0"), "v");
}

}  // namespace
}  // namespace brunthe
