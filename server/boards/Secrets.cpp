/*
 * Turns configuration text into Redis node addresses and a secret, refusing malformed input with a
 * reason. The list reader cuts the text at commas and passes each part to the single-address
 * reader, and the file loader passes a file's content to the secret reader. Each writes its result
 * only after the last check, so a failed call leaves the caller's value as it was.
 */
#include "Secrets.h"

#include <fstream>

namespace boards {

namespace {

// Colons are let through for IPv6 hosts taken from brackets; the caller has already refused them
// in a host without brackets.
bool validHost(std::string_view h) {
    if (h.empty() || h.size() > 253) return false;
    for (char ch : h)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
              ch == '-' || ch == '_' || ch == ':'))
            return false;
    return true;
}

}  // namespace

bool readRedisAddress(std::string_view text, RedisNode& node, std::string& why) {
    RedisNode n;
    std::string_view t = text;
    if (t.substr(0, 8) == "redis://") {
        t.remove_prefix(8);
    } else if (t.substr(0, 9) == "rediss://") {
        t.remove_prefix(9);
        n.tls = true;
    }
    if (!t.empty() && t.back() == '/') t.remove_suffix(1);
    // This reason does not quote the text, unlike the ones below, because the part before the @
    // may hold a password.
    if (t.find('@') != std::string_view::npos)
        return why = "an address carries no password (use --redis-password-file or BRUNTHE_REDIS_PASSWORD)", false;
    std::string_view host, port;
    if (!t.empty() && t[0] == '[') {
        auto close = t.find(']');
        if (close == std::string_view::npos || close + 1 >= t.size() || t[close + 1] != ':')
            return why = "'" + std::string(text) + "' is not [HOST]:PORT", false;
        host = t.substr(1, close - 1);
        port = t.substr(close + 2);
    } else {
        auto colon = t.rfind(':');
        if (colon == std::string_view::npos) return why = "'" + std::string(text) + "' is not HOST:PORT", false;
        host = t.substr(0, colon);
        port = t.substr(colon + 1);
        if (host.find(':') != std::string_view::npos)
            return why = "'" + std::string(text) + "': an IPv6 host is written [HOST]", false;
    }
    if (!validHost(host)) return why = "'" + std::string(text) + "': bad host", false;
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
        return why = "'" + std::string(text) + "': bad port", false;
    // At most five digits get here, so p stays at or below 99999 and cannot overflow.
    int p = 0;
    for (char ch : port) p = p * 10 + (ch - '0');
    if (p < 1 || p > 65535) return why = "'" + std::string(text) + "': port is 1..65535", false;
    n.host = std::string(host);
    n.port = p;
    node = n;
    return true;
}

bool readRedisAddresses(std::string_view text, std::vector<RedisNode>& nodes, std::string& why) {
    std::vector<RedisNode> out;
    while (true) {
        // Without a comma substr takes all that is left. An empty part, as after a trailing comma,
        // is refused as an address, so a successful list is never empty.
        auto comma = text.find(',');
        RedisNode n;
        if (!readRedisAddress(text.substr(0, comma), n, why)) return false;
        if (!out.empty() && out.front().tls != n.tls) return why = "all nodes use TLS or none does", false;
        out.push_back(n);
        if (out.size() > 64) return why = "at most 64 nodes", false;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    nodes = out;
    return true;
}

bool readSecret(std::string_view text, std::string& secret, std::string& why) {
    // Blank space after the first line break is ignored, and a carriage return before it is
    // dropped: "abc\r\n" gives abc.
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && text.find_first_not_of("\r\n \t", end) != std::string_view::npos)
        return why = "the secret file holds more than one line", false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return why = "the secret is empty", false;
    if (line.size() > 512) return why = "the secret is longer than 512 bytes", false;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    for (char ch : line)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return why = "the secret holds a control character", false;
    secret = std::string(line);
    return true;
}

bool loadSecret(const std::string& path, std::string& secret, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return why = "cannot read " + path, false;
    // One byte more than the limit, so a file of exactly 4096 can be told from a larger one; a
    // shorter file ends the read early and gcount() gives its real size.
    std::string text(4097, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > 4096) return why = path + ": larger than 4 KB", false;
    if (!readSecret(text, secret, why)) return why = path + ": " + why, false;
    return true;
}

}  // namespace boards
