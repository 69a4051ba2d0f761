// A reply's head as any bytes (libcurl gives it a line at a time, a browser
// all at once): nothing may crash, no more than 64 names are kept, and every
// name kept is in lower case without a colon.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Http.h"

using namespace brunthe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string head(reinterpret_cast<const char*>(data), size);
    HttpReply whole, byLine;
    whole.addHeaderLines(head);
    std::size_t at = 0;
    while (at <= head.size()) {
        std::size_t end = head.find('\n', at);
        if (end == std::string::npos) end = head.size();
        byLine.addHeaderLine(head.substr(at, end - at));
        at = end + 1;
    }
    if (whole.headers != byLine.headers || whole.headers.size() > 64) std::abort();
    for (auto& [name, value] : whole.headers) {
        if (name.empty() || name.find(':') != std::string::npos) std::abort();
        for (unsigned char ch : name)
            if (std::tolower(ch) != ch) std::abort();
        (void)value;
    }
    return 0;
}
