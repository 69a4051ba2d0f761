// What a request brings the board server, and its settings file, as any bytes.
// The first byte picks the reader: 0 a registration body, 1 a score body, 2 an
// Authorization header, 3 a query count, 4 the settings file. Nothing may
// crash, and whatever a reader accepts must be within the server's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BoardKeys.h"
#include "BoardRequests.h"
#include "BoardSettings.h"

using namespace boards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0: {
            std::string name, why;
            if (readName(rest, 4096, name, why) && (!validName(name) || name.empty() || name.size() > 96)) std::abort();
            break;
        }
        case 1: {
            std::int64_t score = -1;
            std::string why;
            if (readScore(rest, 4096, 300, score, why) && (score < 0 || score > 300)) std::abort();
            break;
        }
        case 2: {
            std::string id, token;
            if (readBearer(rest, id, token) && (!validPlayerId(id) || token.size() != kIdHex + 1 + kSecretBytes * 2))
                std::abort();
            break;
        }
        case 3: {
            int n = -1;
            if (readCount(rest, 100, n) && (n < 0 || n > 100)) std::abort();
            break;
        }
        default: {
            BoardSettings s = BoardSettings::defaults();
            std::string error;
            if (BoardSettings::parse(rest, "settings.json", s, error)) {
                if (s.boards.empty() || s.writesPerMinute < 1 || s.retryAfterSeconds < 1) std::abort();
                for (auto& b : s.boards)
                    if (b.max < 0 || b.max > kMaxScore || b.id.empty()) std::abort();
            } else if (error.empty()) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
