/*
 * Turns the raw texts of a request (JSON body, Authorization header, query value) into checked
 * values, or refuses them. The read functions store a result only after their checks have passed,
 * so on failure the caller's outputs, apart from the reason, keep what they held. Names are walked
 * one code point at a time by nextCodePoint, first to trim them and then to validate them, so the
 * length limit counts characters and not bytes.
 */
#include "BoardRequests.h"

#include <algorithm>

#include "JsonLimits.h"

namespace boards {

namespace {

// Upper-case digits are refused, so an id has one spelling and therefore one Redis key.
bool isHex(std::string_view s, std::size_t n) {
    if (s.size() != n) return false;
    for (char ch : s)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

}  // namespace

namespace {

// One UTF-8 sequence at name[i] -> its code point and length; false when it is
// not valid UTF-8 (truncated, overlong, a surrogate, past U+10FFFF).
bool nextCodePoint(std::string_view name, std::size_t i, std::uint32_t& cp, std::size_t& len) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
        cp = c, len = 1;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F, len = 2;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F, len = 3;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07, len = 4;
    } else {
        // A lone continuation byte (0x80..0xBF) or a byte from 0xF8 up cannot start a sequence.
        return false;
    }
    if (i + len > name.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(name[i + k]);
        if ((cc & 0xC0) != 0x80) return false;
        // Each continuation byte adds its low six bits: E2 82 AC starts as 2, becomes 0x82, then
        // 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point that needs each length, indexed by len. C0 80 decodes to 0 in two
    // bytes, below 0x80, and is refused as overlong.
    static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    return cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

bool isControl(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// Unicode's format characters (general category Cf): invisible, they change
// how the text around them shows (direction overrides, zero widths, tags).
bool isFormat(std::uint32_t cp) {
    static const std::uint32_t ranges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (auto& r : ranges)
        if (cp >= r[0] && cp <= r[1]) return true;
    return false;
}

// Tabs and newlines are absent because isControl has them: trimName leaves them in place and
// validName then refuses the name.
bool isSpace(std::uint32_t cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool validName(std::string_view name) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < name.size();) {
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (!nextCodePoint(name, i, cp, len) || isControl(cp) || isFormat(cp)) return false;
        i += len;
        if (++count > 24) return false;
    }
    return count > 0;
}

std::string trimName(std::string_view name) {
    std::size_t from = 0, to = 0;  // the first and past the last character that is not a space
    bool seen = false;
    for (std::size_t i = 0; i < name.size();) {
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (!nextCodePoint(name, i, cp, len)) return std::string(name);  // left whole for validName to refuse
        if (!isSpace(cp)) {
            if (!seen) from = i;
            seen = true;
            // Moves on at each non-space, so inner spaces stay: "  a b " gives from 2 and to 5,
            // hence "a b".
            to = i + len;
        }
        i += len;
    }
    return seen ? std::string(name.substr(from, to - from)) : std::string();
}

bool validPlayerId(std::string_view id) { return isHex(id, kIdHex); }

bool readName(std::string_view body, std::size_t maxBytes, std::string& name, std::string& why) {
    auto j = brunthe::parseJsonWithin(body, maxBytes, kMaxBodyDepth);
    auto it = j.is_object() ? j.find("name") : j.end();
    if (!j.is_object() || it == j.end() || !it->is_string()) return why = "the body must be {\"name\": text}", false;
    std::string n = trimName(it->get_ref<const std::string&>());
    if (!validName(n))
        return why = "a name is 1 to 24 characters, none of them control or format characters", false;
    name = n;
    return true;
}

bool readScore(std::string_view body, std::size_t maxBytes, std::int64_t max, std::int64_t& score, std::string& why) {
    auto j = brunthe::parseJsonWithin(body, maxBytes, kMaxBodyDepth);
    auto it = j.is_object() ? j.find("score") : j.end();
    if (!j.is_object() || it == j.end() || !it->is_number_integer())
        return why = "the body must be {\"score\": whole number}", false;
    // An unsigned value past INT64_MAX would turn negative in a plain cast, so it is clamped first
    // and then meets the range check below. A number written as 1.0 is a float to the parser and
    // was refused above.
    std::int64_t s = it->is_number_unsigned()
                         ? static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX))
                         : it->get<std::int64_t>();
    if (s < 0 || s > max) return why = "a score on this board is 0.." + std::to_string(max), false;
    score = s;
    return true;
}

bool readToken(std::string_view t, std::string& id, std::string& token) {
    // The length, 16 + 1 + 32 = 49, is tested first, which keeps the index and both substr calls
    // in range.
    if (t.size() != kIdHex + 1 + kSecretBytes * 2 || t[kIdHex] != '.' || !isHex(t.substr(0, kIdHex), kIdHex) ||
        !isHex(t.substr(kIdHex + 1), kSecretBytes * 2))
        return false;
    id = std::string(t.substr(0, kIdHex));
    token = std::string(t);
    return true;
}

bool readBearer(std::string_view authorization, std::string& id, std::string& token) {
    constexpr std::string_view bearer = "Bearer ";
    if (authorization.substr(0, bearer.size()) != bearer) return false;
    return readToken(authorization.substr(bearer.size()), id, token);
}

bool readCount(std::string_view text, int max, int& out) {
    // Four digits at most keep v within 9999, so the sum below cannot overflow. Leading zeros
    // pass: 0100 reads as 100.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    int v = 0;
    for (char ch : text) v = v * 10 + (ch - '0');
    if (v > max) return false;
    out = v;
    return true;
}

}  // namespace boards
