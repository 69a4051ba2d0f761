#pragma once
// The game's side of a board server: the player's registration on it, kept in
// the data folder (one player per data folder, one registration per server
// address), and the writes and reads the leaderboard components and the board
// screen make through BoardClient.
//
// Every call waits at most the client's time-out, so the game makes them away
// from the frame. When a call answers Unavailable the board screen shows the
// embedded boards and says so with offlineNotice().
#include <cstdint>
#include <string>
#include <vector>

#include "BoardClient.h"

namespace brunthe {

struct BoardAccount {
    std::string player;  // the id the server gave
    std::string token;   // the secret that writes this player's scores; never logged
    std::string name;    // the name the others see
};

struct BoardView {
    bool online = false;   // false: show the embedded boards with offlineNotice(); error says why
    std::vector<BoardRow> top;
    bool ranked = false;   // the player has a score on this board
    BoardStanding own;     // when ranked: the player's rank and the rows around it
    BoardError error = BoardError::None;
    std::string message;
};

class OnlineBoards {
public:
    // accountFile: where registrations are kept; the data folder's by default.
    explicit OnlineBoards(std::string address, std::string accountFile = defaultAccountFile(),
                          double timeoutSeconds = 3);

    static std::string defaultAccountFile();  // <data folder>/boards-account.json
    static const char* offlineNotice();

    // Registers on the first call for this address and keeps the account;
    // later calls (and later runs) use the kept one.
    BoardResult<BoardAccount> signIn();
    bool signedIn() const { return !account_.token.empty(); }
    const BoardAccount& account() const { return account_; }

    // Signs in when needed. A server that no longer knows the token (its store
    // was replaced) gets a new registration and the score once more.
    BoardResult<BoardSubmit> report(const std::string& board, std::int64_t score);

    // The board's top n and, once signed in, the k rows on each side of the player.
    BoardView view(const std::string& board, int n = 10, int k = 2);

    const std::string& address() const { return address_; }

    // The name a first registration takes when the account file has none yet
    // (the device's own boards' name, so both show the player alike).
    void setDeviceName(std::string name) { deviceName_ = std::move(name); }

    // Limits on the account file: larger, deeper or malformed files are set aside.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr int kMaxFileDepth = 4;
    static constexpr std::size_t kMaxAccounts = 16;

    // The account for address in the file's text; false when it has none or the
    // text is not an account file (what the fuzz target drives).
    static bool readAccount(const std::string& text, const std::string& address, BoardAccount& out);

private:
    bool load();
    bool keep();
    std::string playerName() const;

    std::string address_, file_, deviceName_;
    BoardClient client_;
    BoardAccount account_;
};

}  // namespace brunthe
