#pragma once
// JSON from outside (a server's reply, a client's request) parsed within limits:
// a text longer than maxBytes or nested deeper than maxDepth is refused before
// the parser sees it, and a malformed one gives a discarded value, never a throw.
// Header only, so a tool beside the game (the board server) can use it too.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brunthe {

// The deepest nesting of arrays and objects in text (strings skipped), or -1
// when brackets do not balance.
inline int jsonDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char ch : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > deepest) deepest = depth;
        } else if (ch == ']' || ch == '}') {
            if (--depth < 0) return -1;
        }
    }
    return depth == 0 && !inString ? deepest : -1;
}

// A discarded value (is_discarded()) when the text is too long, too deep or not JSON.
inline nlohmann::json parseJsonWithin(std::string_view text, std::size_t maxBytes, int maxDepth) {
    if (text.size() > maxBytes) return nlohmann::json(nlohmann::json::value_t::discarded);
    int depth = jsonDepth(text);
    if (depth < 0 || depth > maxDepth) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace brunthe
