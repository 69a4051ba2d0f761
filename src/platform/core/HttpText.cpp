// The parts of the HTTP client that are text alone, the same in every build.
#include <cctype>

#include "Http.h"

namespace brunthe {

// The lookup is exact, so a name with capitals finds nothing. A missing header and one with an
// empty value look the same.
std::string HttpReply::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

// Splits at the first colon, so a value may contain more of them. A repeated name replaces the
// earlier value.
bool HttpReply::addHeaderLine(const std::string& line) {
    auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || headers.size() >= 64) return false;
    std::string name = line.substr(0, colon);
    // tolower is undefined for negative values, hence the unsigned char.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string value = line.substr(colon + 1);
    auto first = value.find_first_not_of(" \t\r\n");
    auto last = value.find_last_not_of(" \t\r\n");
    headers[name] = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    return true;
}

// Splits at line feeds alone; addHeaderLine trims the carriage return left at a line's end.
void HttpReply::addHeaderLines(const std::string& lines) {
    std::size_t at = 0;
    while (at < lines.size()) {
        std::size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        addHeaderLine(lines.substr(at, end - at));
        at = end + 1;
    }
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9".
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
