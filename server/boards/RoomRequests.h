#pragma once
// What a client brings to a room: the path it asks for and its hello. Pure
// functions on the texts, so a fuzz target can drive them without a server.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace boards {

constexpr std::size_t kRoomCodeLetters = 6;
constexpr std::size_t kMaxBuildBytes = 64;
constexpr int kMaxHelloDepth = 8;

enum class RoomPath {
    NotRooms,  // not under /v1/rooms/
    Bad,       // under it, but neither six capital letters nor "new"
    New,       // /v1/rooms/new: open a room
    Code,      // /v1/rooms/ABCDEF
};
RoomPath readRoomPath(std::string_view path, std::string& code);
bool validRoomCode(std::string_view code);  // six of A-Z

struct Hello {
    std::string id, token;  // the player id and the whole board token
    std::string build;
    std::string setup;      // the setup as JSON text, "" when the hello has none
    std::uint64_t have = 0;
};
// {"t": "hello", "token": TOKEN, "build": BUILD, "setup": {...}, "have": N}
// within maxBytes: "setup" is optional (an object when given), "have" is
// optional (0), a build is 1..64 bytes. False with the reason otherwise.
bool readHello(std::string_view text, std::size_t maxBytes, Hello& out, std::string& why);

// Six random capital letters from the kernel's generator (evenly drawn).
// Throws std::runtime_error when the kernel gives no randomness.
std::string randomRoomCode();

}  // namespace boards
