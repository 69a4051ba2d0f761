// What the board server is told of Redis, as any bytes: a secret file's text
// (first byte even) or a list of addresses (odd). Nothing may crash; a secret
// read is one line of 1 to 512 bytes without control characters, and an
// address read has a host and a port 1..65535.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Secrets.h"

using namespace boards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string why;
    if (data[0] % 2 == 0) {
        std::string secret;
        if (readSecret(rest, secret, why)) {
            if (secret.empty() || secret.size() > 512) std::abort();
            for (char ch : secret)
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) std::abort();
        } else if (why.empty()) {
            std::abort();
        }
    } else {
        std::vector<RedisNode> nodes;
        if (readRedisAddresses(rest, nodes, why)) {
            if (nodes.empty() || nodes.size() > 64) std::abort();
            for (auto& n : nodes)
                if (n.host.empty() || n.port < 1 || n.port > 65535 || n.tls != nodes.front().tls) std::abort();
        } else if (why.empty()) {
            std::abort();
        }
    }
    return 0;
}
