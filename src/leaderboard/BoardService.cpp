/*
 * Chooses where leaderboard scores live: in a database on the device alone, or on a board server
 * with the device's copy behind it. Components reach the service through Social, which builds it
 * on first use and again when the store's path changes. In the online service a report is kept on
 * the device and then sent by a background job, and a page is read from the device first so that
 * the job has something to return when the server fails. Those jobs share one Remote, whose mutex
 * makes them take turns.
 */
#include "BoardService.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>

#include "BoardClient.h"
#include "Events.h"
#include "OnlineBoards.h"
#include "GPGSIds.h"
#include "LocalBoards.h"
#include "Log.h"
#include "Store.h"

namespace brunthe {

namespace {

struct Current {
    std::unique_ptr<BoardService> service;
    std::string storePath;  // the store the embedded boards sit beside
    bool chosen = false;    // set by setBoards: kept whatever the store
};

Current& current() {
    static Current c;
    return c;
}

}  // namespace

// ---- EmbeddedBoards

EmbeddedBoards::EmbeddedBoards(const std::string& file) : file_(std::make_unique<LocalBoards>(file)) {
    name_ = file_->meta("playerName");
    if (name_.empty()) {
        // Made once per device and kept by the boards; not from the game's
        // random stream, which a seeded run replays.
        std::random_device rd;
        // The remainder runs from 0 to 8999, so the number has four digits: 0 gives "Player 1000"
        // and 8999 gives "Player 9999".
        name_ = "Player " + std::to_string(1000 + rd() % 9000);
        file_->setMeta("playerName", name_);
    }
}

EmbeddedBoards::~EmbeddedBoards() = default;

bool EmbeddedBoards::knownBoard(const std::string& board) {
    return board == GPGSIds::leaderboard_hight_star || board == GPGSIds::leaderboard_best_kiler;
}

Pending<bool> EmbeddedBoards::authenticate() {
    signedIn_ = file_->isOpen();
    return Pending<bool>::now(signedIn_);
}

Pending<bool> EmbeddedBoards::reportScore(std::int64_t score, const std::string& board) {
    if (!knownBoard(board) || score < 0) {
        Log::warning("boards: no board '" + board + "' here, or a score below 0; nothing kept");
        return Pending<bool>::now(false);
    }
    auto row = file_->submit(board, kPlayer, name_, score);
    if (!row) return Pending<bool>::now(false);
    ++version_;
    Events::emit("boardReport", {{"board", board}, {"score", score}, {"best", row->score}, {"rank", row->rank}});
    return Pending<bool>::now(true);
}

Pending<BoardPage> EmbeddedBoards::page(const std::string& board, int rows) {
    BoardPage p;
    p.board = board;
    p.notice = "本机排行榜  Boards on this device";
    // Tells whether the player's row is among the top ones; if not, it is added at the end. With 8
    // top rows and the player at rank 30, the page has nine lines.
    bool ownShown = false;
    for (auto& r : file_->top(board, rows)) {
        bool own = r.player == kPlayer;
        ownShown = ownShown || own;
        p.rows.push_back({r.rank, r.player, r.name, r.score, own});
    }
    if (!ownShown)
        if (auto r = file_->row(board, kPlayer)) p.rows.push_back({r->rank, r->player, r->name, r->score, true});
    return Pending<BoardPage>::now(std::move(p));
}

nlohmann::json EmbeddedBoards::summary() {
    nlohmann::json out = nlohmann::json::object();
    for (const char* board : {GPGSIds::leaderboard_hight_star, GPGSIds::leaderboard_best_kiler}) {
        nlohmann::json rows = nlohmann::json::array();
        for (auto& r : file_->top(board, 100)) rows.push_back({{"player", r.name}, {"score", r.score}, {"rank", r.rank}});
        out[board] = rows;
    }
    return out;
}

// ---- OnlineBoardService

struct OnlineBoardService::Remote {
    std::mutex m;  // OnlineBoards and its client are used by one call at a time
    OnlineBoards boards;
    // Atomic because authenticated() reads it without taking m, which a job may hold for as long
    // as a server call lasts.
    std::atomic<bool> signedIn{false};
    Remote(const std::string& address, const std::string& file, double timeout) : boards(address, file, timeout) {}
};

OnlineBoardService::OnlineBoardService(const std::string& address, const std::string& embeddedFile,
                                       const std::string& accountFile, double timeoutSeconds)
    : address_(address), embedded_(embeddedFile),
      remote_(std::make_shared<Remote>(address, accountFile, timeoutSeconds)) {
    // Handed over before any sign-in, so that a first registration can use the device's name. The
    // flag below starts from the stored account, so a device that registered earlier counts as
    // signed in before authenticate() runs.
    remote_->boards.setDeviceName(embedded_.playerName());
    remote_->signedIn = remote_->boards.signedIn();
}

OnlineBoardService::~OnlineBoardService() = default;

bool OnlineBoardService::authenticated() const { return remote_->signedIn; }

Pending<bool> OnlineBoardService::authenticate() {
    embedded_.authenticate().take();
    // The job holds its own share of Remote and not this service, so it can finish after the
    // service is destroyed or replaced.
    return Pending<bool>([r = remote_] {
        std::lock_guard<std::mutex> lock(r->m);
        bool ok = r->boards.signIn().ok();
        r->signedIn = ok;
        return ok;
    });
}

Pending<bool> OnlineBoardService::reportScore(std::int64_t score, const std::string& board) {
    // The device keeps every score too: the screen's fallback.
    if (embedded_.reportScore(score, board).take()) ++version_;
    return Pending<bool>([r = remote_, board, score] {
        std::lock_guard<std::mutex> lock(r->m);
        bool ok = r->boards.report(board, score).ok();
        // report may have registered the player or dropped a refused token, so the flag is read
        // again.
        r->signedIn = r->boards.signedIn();
        return ok;
    });
}

namespace {

BoardPage pageOf(const BoardView& v, const std::string& board, const std::string& me, int rows) {
    BoardPage p;
    p.board = board;
    p.notice = "在线排行榜  Online boards";
    bool ownShown = false;
    for (const BoardRow& r : v.top) {
        if (static_cast<int>(p.rows.size()) >= rows) break;
        bool own = !me.empty() && r.player == me;
        ownShown = ownShown || own;
        p.rows.push_back({r.rank, r.player, r.name, r.score, own});
    }
    // The view's own rows can hold other players too, so just the line with this player's id is
    // taken.
    if (!ownShown && v.ranked)
        for (const BoardRow& r : v.own.rows)
            if (r.player == me) p.rows.push_back({r.rank, r.player, r.name, r.score, true});
    return p;
}

}  // namespace

Pending<BoardPage> OnlineBoardService::page(const std::string& board, int rows) {
    // Read here, before the job starts, so the job works on its own copy and does not touch
    // embedded_.
    BoardPage fallback = embedded_.page(board, rows).take();
    fallback.online = false;
    fallback.notice = OnlineBoards::offlineNotice();
    return Pending<BoardPage>([r = remote_, board, rows, fallback] {
        std::lock_guard<std::mutex> lock(r->m);
        BoardView v = r->boards.view(board, rows, 0);
        if (!v.online) return fallback;
        return pageOf(v, board, r->boards.account().player, rows);
    });
}

nlohmann::json OnlineBoardService::summary() {
    nlohmann::json out = embedded_.summary();
    // Unlike page, this returns its rows directly, so the caller waits for a running job and then
    // for the server calls. Boards are settled one by one: the result can mix server rows with
    // device rows.
    std::lock_guard<std::mutex> lock(remote_->m);
    for (const char* board : {GPGSIds::leaderboard_hight_star, GPGSIds::leaderboard_best_kiler}) {
        BoardView v = remote_->boards.view(board, 100, 0);
        if (!v.online) continue;  // the device's rows stand
        nlohmann::json rows = nlohmann::json::array();
        for (auto& r : v.top) rows.push_back({{"player", r.name}, {"score", r.score}, {"rank", r.rank}});
        out[board] = rows;
    }
    return out;
}

// ---- Social

BoardService& Social::boards() {
    Current& c = current();
    std::string storePath = Store::isOpen() ? Store::path() : std::string();
    // A service built before the store opened has an empty path and keeps its boards in memory;
    // once a path appears, one on disk replaces it. A reference returned earlier is valid only
    // until such a replacement.
    if (!c.service || (!c.chosen && storePath != c.storePath)) {
        std::string file, account;
        if (!storePath.empty()) {
            auto folder = std::filesystem::path(storePath).parent_path();
            file = (folder / "boards.db").string();
            account = (folder / "boards-account.json").string();
        }
        std::string address = BoardClient::configuredAddress();
        if (!address.empty() && !account.empty())
            c.service = std::make_unique<OnlineBoardService>(address, file, account);
        else
            c.service = std::make_unique<EmbeddedBoards>(file);
        c.storePath = storePath;
        c.chosen = false;
    }
    return *c.service;
}

void Social::setBoards(std::unique_ptr<BoardService> service) {
    Current& c = current();
    c.service = std::move(service);
    // With a null service, chosen is false and the next boards() call builds a default one.
    c.chosen = c.service != nullptr;
}

void Social::reset() { current() = Current{}; }

void registerBoardsSummary() {
    // Social::boards() is asked at summary time, so the rows come from the service in use then,
    // not at registration.
    Events::addSummary("boards", [] { return Social::boards().summary(); });
}

}  // namespace brunthe
