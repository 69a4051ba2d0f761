/*
 * Makes random hex strings and hashes: bytes from the kernel or from OpenSSL pass through one hex
 * writer, and a failure of either source throws.
 */
#include "Crypto.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace boards {

namespace {

// Digits are lower case, as a player id needs; byte 0xa3 gives a3, high half first.
std::string hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string digest(const EVP_MD* md, const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), out, &len, md, nullptr) != 1)
        throw std::runtime_error("digest failed");
    return hex(out, len);
}

}  // namespace

std::string randomHex(std::size_t n) {
    std::vector<unsigned char> buf(n);
    std::size_t got = 0;
    while (got < n) {
        // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from got until all n are there.
        ssize_t r = getrandom(buf.data() + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no random bytes from the kernel");
        }
        got += static_cast<std::size_t>(r);
    }
    return hex(buf.data(), n);
}

std::string sha256Hex(const std::string& text) { return digest(EVP_sha256(), text); }
std::string sha1Hex(const std::string& text) { return digest(EVP_sha1(), text); }

}  // namespace boards
