// What a client sends the board server, as any bytes: the request reader with
// the server's limits, fed in the pieces the first byte picks, then the
// target's path and query. Nothing may crash; a request read whole has a body
// within the limit, a refusal is 400, 413 or 431, and the reader never uses
// more bytes than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "HttpReader.h"

using namespace boards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    HttpLimits limits;
    limits.maxBody = 256;
    limits.maxHeader = 1024;
    RequestReader reader(limits);
    std::string pending;
    std::size_t offered = 0;
    while (reader.state() == RequestReader::State::More && offered < bytes.size()) {
        std::size_t n = std::min(piece, bytes.size() - offered);
        pending.append(bytes.substr(offered, n));
        offered += n;
        std::size_t used = reader.feed(pending);
        if (used > pending.size()) std::abort();
        pending.erase(0, used);
    }
    if (reader.state() == RequestReader::State::Done) {
        if (reader.request().body().size() > limits.maxBody) std::abort();
        auto target = reader.request().target();
        std::string_view path, query;
        splitTarget(std::string_view(target.data(), target.size()), path, query);
        std::string value;
        for (const char* name : {"n", "around", ""})
            if (queryValue(query, name, value) == QueryValue::Found && value.size() > query.size()) std::abort();
    } else if (reader.state() == RequestReader::State::Failed) {
        int s = reader.failStatus();
        if (s != 400 && s != 413 && s != 431) std::abort();
    }
    return 0;
}
