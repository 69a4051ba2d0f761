// What the game reads from a board server and from its account file, as any
// bytes. The first byte picks the reader: 0 a registration, 1 a submit, 2 a
// top list, 3 a standing (the second byte is the HTTP status, 0 none, 1 200,
// else itself), 4 the account file, 5 an address. Nothing may crash, and no
// result may carry a value it calls an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BoardClient.h"
#include "Http.h"
#include "OnlineBoards.h"

using namespace brunthe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int kind = data[0] % 6;
    std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    HttpReply reply;
    reply.status = data[1] == 1 ? 200 : data[1];
    reply.body = rest;
    if (data[1] & 0x80) reply.headers["retry-after"] = rest.substr(0, 12);
    switch (kind) {
        case 0: {
            auto r = BoardClient::readPlayer(reply);
            if (r.ok() && (r.status != 200 || r.value.player.empty() || r.value.token.empty())) std::abort();
            break;
        }
        case 1: {
            auto r = BoardClient::readSubmit(reply);
            if (r.ok() != (r.error == BoardError::None) || (r.ok() && r.status != 200)) std::abort();
            break;
        }
        case 2: {
            auto r = BoardClient::readTop(reply);
            if (!r.ok() && !r.value.empty()) std::abort();
            if (r.retryAfter < 0) std::abort();
            break;
        }
        case 3: {
            auto r = BoardClient::readStanding(reply);
            if (!r.ok() && !r.value.rows.empty()) std::abort();
            break;
        }
        case 4: {
            BoardAccount a;
            if (OnlineBoards::readAccount(rest, "http://127.0.0.1:8000", a) &&
                (a.player.empty() || a.token.empty() || a.name.empty() ||
                 a.token.find_first_of(" \r\n") != std::string::npos))
                std::abort();
            break;
        }
        default:
            if (BoardClient::validAddress(rest) && rest.rfind("http", 0) != 0) std::abort();
            break;
    }
    return 0;
}
