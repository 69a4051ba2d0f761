#pragma once
// The game's client for an optional board server (server/boards/, protocol in
// README "Board server"). Every operation waits at most the client's time-out and
// returns either its value or an error kind; Unavailable (no connection, a
// time-out, a 503 or another 5xx) tells the game to use its embedded boards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brunthe {

class HttpClient;
struct HttpReply;

enum class BoardError {
    None,
    Unavailable,   // no server, time-out, 5xx: fall back to the embedded boards
    BadRequest,    // 400 / 413: the request was refused, nothing changed
    Unauthorized,  // 401: missing or wrong token
    NotFound,      // 404: unknown board or player, or no score on the board
    RateLimited,   // 429: too many writes this minute
    BadReply,      // a reply that is not what the protocol says
};

const char* boardErrorName(BoardError e);

template <class T>
struct BoardResult {
    T value{};
    BoardError error = BoardError::None;
    int status = 0;            // the HTTP status, 0 when there was no reply
    double retryAfter = 0;     // seconds, from Retry-After on 429 and 503
    std::string message;       // the server's "error" text or the client's reason

    bool ok() const { return error == BoardError::None; }
};

struct BoardPlayer {
    std::string player;  // the id others see
    std::string token;   // the secret that writes this player's scores
};

struct BoardSubmit {
    std::int64_t rank = 0;  // 1 is the top
    std::int64_t best = 0;
};

struct BoardRow {
    std::int64_t rank = 0;
    std::string player, name;
    std::int64_t score = 0;
};

struct BoardStanding {
    std::int64_t rank = 0, score = 0;
    std::vector<BoardRow> rows;  // up to K rows on each side, the player's own included
};

class BoardClient {
public:
    // baseUrl: "http://host:port" (a trailing slash is dropped).
    explicit BoardClient(std::string baseUrl, double timeoutSeconds = 3);
    ~BoardClient();

    // The address the game is set to: --boards, else the stored setting
    // BOARDS_ADDRESS; empty when boards stay embedded (also for a stored
    // address that is not one).
    static std::string configuredAddress();
    // "http://HOST[:PORT]" or "https://...": a host of letters, digits, '.', '-'
    // or a bracketed IPv6 address, an optional port, nothing after it.
    static bool validAddress(const std::string& address);

    BoardResult<BoardPlayer> registerPlayer(const std::string& name);
    BoardResult<BoardSubmit> submit(const std::string& board, const std::string& token, std::int64_t score);
    BoardResult<std::vector<BoardRow>> top(const std::string& board, int n);
    BoardResult<BoardStanding> around(const std::string& board, const std::string& player, int k);

    const std::string& baseUrl() const { return base_; }

    // How each operation reads its HTTP reply (what a fuzz target drives).
    static BoardResult<BoardPlayer> readPlayer(const HttpReply& reply);
    static BoardResult<BoardSubmit> readSubmit(const HttpReply& reply);
    static BoardResult<std::vector<BoardRow>> readTop(const HttpReply& reply);
    static BoardResult<BoardStanding> readStanding(const HttpReply& reply);

    // Limits on what a reply may be: larger or deeper replies are BadReply.
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;
    static constexpr int kMaxReplyDepth = 4;

private:
    std::string base_;
    double timeout_;
    std::unique_ptr<HttpClient> http_;
};

}  // namespace brunthe
