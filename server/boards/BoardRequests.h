#pragma once
// What a request to the board server carries, read and checked. Pure functions
// on the request's texts, so a fuzz target can drive them without a server.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace boards {

constexpr std::size_t kIdHex = 16;        // a player id: 64 random bits in hex
constexpr std::size_t kSecretBytes = 16;  // a token's secret: 128 random bits
constexpr int kMaxBodyDepth = 4;

// A player's name: 1 to 24 characters of valid UTF-8, none of them a control
// character or a Unicode format character (invisible ones that reorder or hide
// the text around them).
bool validName(std::string_view name);
// The name without the spaces (Unicode's too) at either end.
std::string trimName(std::string_view name);
bool validPlayerId(std::string_view id);  // kIdHex lower-case hex digits

// {"name": text} within maxBytes -> the name, trimmed; false with the reason.
bool readName(std::string_view body, std::size_t maxBytes, std::string& name, std::string& why);
// {"score": n} with n a whole number 0..max -> score; false with the reason.
bool readScore(std::string_view body, std::size_t maxBytes, std::int64_t max, std::int64_t& score, std::string& why);
// "<player id>.<secret hex>" -> the id and the whole token.
bool readToken(std::string_view text, std::string& id, std::string& token);
// "Bearer <player id>.<secret hex>" -> the id and the whole token.
bool readBearer(std::string_view authorization, std::string& id, std::string& token);
// A query value of plain digits 0..max.
bool readCount(std::string_view text, int max, int& out);

}  // namespace boards
