#include "BoardService.h"

#include <filesystem>
#include <random>

#include "Events.h"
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

// ---- Social

BoardService& Social::boards() {
    Current& c = current();
    std::string storePath = Store::isOpen() ? Store::path() : std::string();
    if (!c.service || (!c.chosen && storePath != c.storePath)) {
        std::string file;
        if (!storePath.empty()) file = (std::filesystem::path(storePath).parent_path() / "boards.db").string();
        c.service = std::make_unique<EmbeddedBoards>(file);
        c.storePath = storePath;
        c.chosen = false;
    }
    return *c.service;
}

void Social::setBoards(std::unique_ptr<BoardService> service) {
    Current& c = current();
    c.service = std::move(service);
    c.chosen = c.service != nullptr;
}

void Social::reset() { current() = Current{}; }

void registerBoardsSummary() {
    Events::addSummary("boards", [] { return Social::boards().summary(); });
}

}  // namespace brunthe
