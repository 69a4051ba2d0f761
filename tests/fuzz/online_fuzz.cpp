// What the room sends a lockstep session: the server's text messages and the
// other player's binary ones, split from the input at each 0xff byte (a part
// starting with 't' is text, the rest binary), after a room answer. Whatever
// arrives, the session ends up in a phase with its sticks readable.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "Lockstep.h"
#include "ScriptedLink.h"

using namespace brunthe;

using FuzzLink = brunthe::test::ScriptedLink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzLink* link = nullptr;
    LockstepSession::Settings settings;
    settings.build = "native-fuzz";
    LockstepSession session(
        [&](const std::string&, std::string&) {
            auto l = std::make_unique<FuzzLink>();
            link = l.get();
            return l;
        },
        settings);
    session.create({});
    link->queue.push_back({false, R"({"t": "room", "code": "ABCDEF", "side": 1, "build": "native-fuzz", "received": 0})"});
    std::string part;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xff) {
            bool text = !part.empty() && part[0] == 't';
            link->queue.push_back({!text, text ? part.substr(1) : part});
            part.clear();
        } else {
            part.push_back(static_cast<char>(data[i]));
        }
    }
    for (int f = 0; f < 4; ++f) {
        session.pump(f * 0.3);
        session.sendLocal(static_cast<std::uint32_t>(f), StickInput::of(0.5f, -0.5f));
        if (session.ready(static_cast<std::uint32_t>(f)))
            (void)(session.playerOne(static_cast<std::uint32_t>(f)) == session.playerTwo(static_cast<std::uint32_t>(f)));
        session.checksum(static_cast<std::uint32_t>(f), 7);
    }
    return 0;
}
