/*
 * Checks what a client sends before it gets a place in a room, and draws the codes of new rooms.
 * The path reader and the generator keep to the same code format, so a drawn code is one the path
 * accepts. The hello is parsed into a local copy and handed over only when its fields have passed,
 * so a refused one leaves the caller's untouched.
 */
#include "RoomRequests.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "BoardRequests.h"
#include "JsonLimits.h"

namespace boards {

bool validRoomCode(std::string_view code) {
    if (code.size() != kRoomCodeLetters) return false;
    for (char ch : code)
        if (ch < 'A' || ch > 'Z') return false;
    return true;
}

// code is cleared for New and set for Code; on the other results it keeps what it held. An empty
// code is what Rooms::join takes as a request for a new room.
RoomPath readRoomPath(std::string_view path, std::string& code) {
    constexpr std::string_view prefix = "/v1/rooms/";
    if (path.substr(0, prefix.size()) != prefix) return RoomPath::NotRooms;
    std::string_view rest = path.substr(prefix.size());
    if (rest == "new") return code.clear(), RoomPath::New;
    if (!validRoomCode(rest)) return RoomPath::Bad;
    code = std::string(rest);
    return RoomPath::Code;
}

bool readHello(std::string_view text, std::size_t maxBytes, Hello& out, std::string& why) {
    auto j = brunthe::parseJsonWithin(text, maxBytes, kMaxHelloDepth);
    if (!j.is_object()) return why = "the hello is not a JSON object", false;
    auto t = j.find("t");
    if (t == j.end() || !t->is_string() || t->get_ref<const std::string&>() != "hello")
        return why = "the first message must be {\"t\": \"hello\"}", false;
    Hello h;
    // RoomSession::hello compares why with exactly "token" to choose the error it sends, so this
    // text is part of the behaviour.
    auto token = j.find("token");
    if (token == j.end() || !token->is_string() ||
        !readToken(token->get_ref<const std::string&>(), h.id, h.token))
        return why = "token", false;
    auto build = j.find("build");
    if (build == j.end() || !build->is_string() || build->get_ref<const std::string&>().empty() ||
        build->get_ref<const std::string&>().size() > kMaxBuildBytes)
        return why = "build is a text of 1 to 64 bytes", false;
    h.build = build->get<std::string>();
    if (auto setup = j.find("setup"); setup != j.end() && !setup->is_null()) {
        if (!setup->is_object()) return why = "setup is an object", false;
        h.setup = setup->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    if (auto have = j.find("have"); have != j.end()) {
        if (!have->is_number_integer() || (have->is_number_integer() && !have->is_number_unsigned() &&
                                           have->get<std::int64_t>() < 0))
            return why = "have is a whole number, 0 or more", false;
        std::uint64_t n = have->is_number_unsigned() ? have->get<std::uint64_t>()
                                                     : static_cast<std::uint64_t>(have->get<std::int64_t>());
        if (n > (1ull << 32)) return why = "have is past any room's messages", false;
        h.have = n;
    }
    out = std::move(h);
    return true;
}

std::string randomRoomCode() {
    std::string code;
    unsigned char bytes[32];
    // Skipped bytes can leave a batch short, so the loop draws again until the code is full. Byte
    // 233 gives 233 % 26 = 25, a Z; 234 to 255 are skipped.
    while (code.size() < kRoomCodeLetters) {
        ssize_t n = getrandom(bytes, sizeof bytes, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no randomness from the kernel");
        }
        // 234 = 9 * 26: the bytes below it fall evenly on the letters.
        for (ssize_t i = 0; i < n && code.size() < kRoomCodeLetters; ++i)
            if (bytes[i] < 234) code += static_cast<char>('A' + bytes[i] % 26);
    }
    return code;
}

}  // namespace boards
