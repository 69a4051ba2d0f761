#pragma once
// Where Redis is and how the board server proves itself to it, read from the
// command line, a secret file or the environment. Pure functions on texts, so
// a fuzz target can drive them.
//
// An address is "HOST:PORT", "redis://HOST:PORT" or "rediss://HOST:PORT" (TLS,
// checked against the system's certificates); an IPv6 host is written [::1].
// It never carries a password: the password comes from a file
// (--redis-password-file) or the environment (BRUNTHE_REDIS_PASSWORD), so it is
// never in the process list.
#include <string>
#include <string_view>
#include <vector>

namespace boards {

struct RedisNode {
    std::string host;
    int port = 0;
    bool tls = false;
    std::string name() const { return host + ":" + std::to_string(port); }
};

struct RedisAuth {
    std::string user;      // "" for Redis's default user
    std::string password;  // "" for none
};

// One address -> node; false with the reason.
bool readRedisAddress(std::string_view text, RedisNode& node, std::string& why);
// "A,B,C" -> nodes (1 to 64 of them, all TLS or none); false with the reason.
bool readRedisAddresses(std::string_view text, std::vector<RedisNode>& nodes, std::string& why);
// A secret file's text -> the secret: its first line, without the line end;
// 1 to 512 bytes, no control characters, nothing after the first line.
bool readSecret(std::string_view text, std::string& secret, std::string& why);
// The same from a file (at most 4 KB read).
bool loadSecret(const std::string& path, std::string& secret, std::string& why);

}  // namespace boards
