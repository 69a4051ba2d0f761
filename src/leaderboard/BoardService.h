#pragma once
// The leaderboard service the leaderboard components talk to: sign the local
// user in, report a score to a board, read a board for the board screen. Every
// answer is a Pending: the embedded boards answer at once, a service across the
// network later (its work runs off the game loop).
//
// Social::boards() is the service of this run: the embedded boards in
// boards.db beside the store's prefs.db (in memory when the store is).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Background.h"

namespace brunthe {

class LocalBoards;

struct BoardLine {
    std::int64_t rank = 0;
    std::string player, name;
    std::int64_t score = 0;
    bool own = false;  // the local user's row
};

struct BoardPage {
    std::string board;
    bool online = true;       // false: a service that could not be reached; `notice` says why
    std::string notice;       // what the screen says over the boards
    std::vector<BoardLine> rows;  // the top rows, and the local user's own after them when lower
};

class BoardService {
public:
    virtual ~BoardService() = default;
    virtual const char* kind() const = 0;
    // What the connectivity probe asks for before signing in; "" when the
    // service needs no network (the probe succeeds at once).
    virtual std::string probeAddress() const = 0;
    virtual Pending<bool> authenticate() = 0;
    virtual bool authenticated() const = 0;
    virtual Pending<bool> reportScore(std::int64_t score, const std::string& board) = 0;
    virtual Pending<BoardPage> page(const std::string& board, int rows) = 0;
    // Counts accepted reports: a board screen refreshes when it changes.
    virtual int version() const = 0;
    // {board: [{"player", "score", "rank"}, ...]} for the runner's summary.
    virtual nlohmann::json summary() = 0;
};

// The boards on this device.
class EmbeddedBoards : public BoardService {
public:
    static constexpr const char* kPlayer = "local";
    // "" keeps the boards in memory.
    explicit EmbeddedBoards(const std::string& file);
    ~EmbeddedBoards() override;

    const char* kind() const override { return "embedded"; }
    std::string probeAddress() const override { return {}; }
    Pending<bool> authenticate() override;
    bool authenticated() const override { return signedIn_; }
    Pending<bool> reportScore(std::int64_t score, const std::string& board) override;
    Pending<BoardPage> page(const std::string& board, int rows) override;
    int version() const override { return version_; }
    nlohmann::json summary() override;

    const std::string& playerName() const { return name_; }
    // The boards it keeps (the identifier table); a report to another is refused.
    static bool knownBoard(const std::string& board);

private:
    std::unique_ptr<LocalBoards> file_;
    std::string name_;
    bool signedIn_ = false;
    int version_ = 0;
};

// A board server (BoardClient's protocol) in front of the embedded boards:
// every report goes to both, the screen shows the server's boards and falls
// back to the device's with OnlineBoards::offlineNotice() when the server does
// not answer. The server's calls run off the game loop, one at a time.
class OnlineBoardService : public BoardService {
public:
    OnlineBoardService(const std::string& address, const std::string& embeddedFile, const std::string& accountFile,
                       double timeoutSeconds = 3);
    ~OnlineBoardService() override;

    const char* kind() const override { return "online"; }
    std::string probeAddress() const override { return address_; }
    Pending<bool> authenticate() override;
    bool authenticated() const override;
    Pending<bool> reportScore(std::int64_t score, const std::string& board) override;
    Pending<BoardPage> page(const std::string& board, int rows) override;
    int version() const override { return version_; }
    nlohmann::json summary() override;

    EmbeddedBoards& embedded() { return embedded_; }

private:
    struct Remote;
    std::string address_;
    EmbeddedBoards embedded_;
    std::shared_ptr<Remote> remote_;
    int version_ = 0;
};

class Social {
public:
    // The run's service; made on first use beside the open store: the board
    // server when one is configured (--boards, else BOARDS_ADDRESS), else the
    // embedded boards.
    static BoardService& boards();
    // Replaces it (tests, another service); none goes back to the embedded boards.
    static void setBoards(std::unique_ptr<BoardService> service);
    static void reset();
};

// The summary's "boards" section.
void registerBoardsSummary();

}  // namespace brunthe
