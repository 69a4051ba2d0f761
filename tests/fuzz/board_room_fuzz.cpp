// What a client brings to a room, as any bytes: the first byte even, a
// room's path; odd, a hello. Nothing may crash; a path read is a code of six
// capital letters or a new room, and a hello read has a valid token, a build
// of 1..64 bytes, a setup that is an object (or none) and a have within bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "BoardRequests.h"
#include "RoomRequests.h"

using namespace boards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        std::string code = "unset";
        switch (readRoomPath(rest, code)) {
            case RoomPath::Code:
                if (!validRoomCode(code) || rest != "/v1/rooms/" + code) std::abort();
                break;
            case RoomPath::New:
                if (!code.empty() || rest != "/v1/rooms/new") std::abort();
                break;
            case RoomPath::Bad:
            case RoomPath::NotRooms:
                if (code != "unset") std::abort();
                break;
        }
        return 0;
    }
    Hello h;
    std::string why;
    if (readHello(rest, 4096, h, why)) {
        std::string id, token;
        if (!readToken(h.token, id, token) || id != h.id || h.build.empty() || h.build.size() > kMaxBuildBytes ||
            h.have > (1ull << 32))
            std::abort();
        if (!h.setup.empty() && !nlohmann::json::parse(h.setup, nullptr, false).is_object()) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
