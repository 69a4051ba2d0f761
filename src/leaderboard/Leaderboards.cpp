/*
 * Everything that waits on the board service runs as a frame sequence: it starts a request, yields
 * with NextFrame until the Pending result is ready, then takes it, so a slow server never stalls a
 * frame. LeaderboardGG and LeaderboardController each probe, authenticate and report once from
 * start, and again when their buttons ask. BoardScreen fetches one page per column from the same
 * service, hands the pages to the columns and remembers the service version it drew. A later
 * version change makes it load again.
 */
#include "Leaderboards.h"

#include "Engine.h"
#include "Events.h"
#include "GPGSIds.h"
#include "Http.h"
#include "Log.h"
#include "Records.h"
#include "Registry.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(LeaderboardGG);
BRUNTHE_REGISTER_COMPONENT(LeaderboardController);
BRUNTHE_REGISTER_COMPONENT(BoardColumn);
BRUNTHE_REGISTER_COMPONENT(BoardScreen);
BRUNTHE_REGISTER_RECORD(LeaderboardController, Records::NotInSummary) {
    field("LEADERBOARD_STARS", LeaderboardController::LEADERBOARD_STARS);
    field("LEADERBOARD_HS", LeaderboardController::LEADERBOARD_HS);
}
BRUNTHE_UI_ACTION(LeaderboardGG, OnShowLeaderBoard);
BRUNTHE_UI_ACTION(LeaderboardGG, LogIn);
BRUNTHE_UI_ACTION(LeaderboardController, showLeaderBoardsUI);
BRUNTHE_UI_ACTION(BoardScreen, close);

namespace {

// One probe of the service: true when it needs no network or answered 2xx in time.
// A probe of the board service: with no address to ask it is done and
// connected at once (the device's boards need no network).
class Probe {
public:
    // The request is captured by value because the lambda can still be running when this
    // constructor's locals are gone.
    explicit Probe(float timeout) {
        std::string address = Social::boards().probeAddress();
        if (address.empty()) {
            done_ = ok_ = true;
            return;
        }
        HttpRequest r;
        r.url = BoardProbe::probeUrl(address);
        r.timeoutSeconds = timeout;
        // Only the status is read from the reply, so the body may stay small: 16 * 1024 = 16384
        // bytes.
        r.maxReplyBytes = 16 * 1024;
        reply_ = Pending<HttpReply>([r] { return HttpClient().send(r); });
    }
    bool done() {
        // done_ latches, so the reply is taken once and later calls just repeat the answer.
        if (!done_ && reply_.ready()) {
            HttpReply r = reply_.take();
            // Accepts 200 to 299: a 204 counts as connected, a 304 or 404 does not.
            ok_ = r.status >= 200 && r.status < 300;
            done_ = true;
        }
        return done_;
    }
    // Meaningful only after done() has returned true; until then it reads false.
    bool ok() const { return ok_; }

private:
    Pending<HttpReply> reply_;
    bool done_ = false;
    bool ok_ = false;
};

void probeEvent(const char* who, bool ok) { Events::emit("boardProbe", {{"component", who}, {"connected", ok}}); }

}  // namespace

std::string BoardProbe::probeUrl(const std::string& serviceAddress) {
    // Trailing slashes go first, so an address ending in "//" is still joined to the path with a
    // single slash. The empty check ends the loop for an address made only of slashes.
    std::string base = serviceAddress;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/v1/boards/" + GPGSIds::leaderboard_hight_star + "/top?n=1";
}

// ---- LeaderboardGG

void LeaderboardGG::fields(FieldVisitor& f) { f("probeTimeout", probeTimeout); }

void LeaderboardGG::start() { startSequence(checkInternetConnection()); }

// One frame first: the scene's other managers (the star total among them) have started.
Seq LeaderboardGG::checkInternetConnection() {
    co_await NextFrame{};
    Probe p(probeTimeout);
    while (!p.done()) co_await NextFrame{};
    const bool ok = p.ok();
    probeEvent("LeaderboardGG", ok);
    // LogIn starts a sequence of its own, so this one ends without waiting for the sign-in.
    if (ok) LogIn();
}

// Also bound as a button action, which signs in without probing first.
void LeaderboardGG::LogIn() {
    Log::info("Log in LBBBBBBBBBBBBB");
    startSequence(logInSeq());
}

Seq LeaderboardGG::logInSeq() {
    Pending<bool> in = Social::boards().authenticate();
    while (!in.ready()) co_await NextFrame{};
    // Scores go out only after a successful sign-in, because OnAddStar and OnAdd_Kller drop theirs
    // when the user is not authenticated.
    if (in.take()) {
        Log::info("Login Sucess");
        OnAddStar(Store::getInt(keys::TOTALSTAR));
        OnAdd_Kller(Store::getInt(keys::BESTKILL));
    } else {
        Log::info("Login failed");
    }
}

// Opens no board: it sends both stored values again.
void LeaderboardGG::OnShowLeaderBoard() {
    OnAddStar(Store::getInt(keys::TOTALSTAR));
    OnAdd_Kller(Store::getInt(keys::BESTKILL));
}

void LeaderboardGG::OnAddStar(int star) {
    // Without a sign-in the score is dropped here, with no log line and no later retry; the stored
    // value remains the source for the next report.
    if (!Social::boards().authenticated()) return;
    startSequence(reportSeq(GPGSIds::leaderboard_hight_star, star, true));
}

void LeaderboardGG::OnAdd_Kller(int kill) {
    if (!Social::boards().authenticated()) return;
    startSequence(reportSeq(GPGSIds::leaderboard_best_kiler, kill, true));
}

// The board id is taken by value because the sequence outlives the call that started it; a
// reference could dangle after the first co_await.
Seq LeaderboardGG::reportSeq(std::string board, int score, bool logResult) {
    Pending<bool> done = Social::boards().reportScore(score, board);
    while (!done.ready()) co_await NextFrame{};
    bool ok = done.take();
    if (logResult) Log::info(ok ? "Update Score Success" : "Update Score Fail");
}

// ---- LeaderboardController

void LeaderboardController::fields(FieldVisitor& f) { f("probeTimeout", probeTimeout); }

void LeaderboardController::awake() {
    instance = this;
    // Only empty ids are filled, so a value set earlier stays. This happens in awake because the
    // reports begun from start read both ids.
    if (LEADERBOARD_STARS.empty()) LEADERBOARD_STARS = GPGSIds::leaderboard_hight_star;
    if (LEADERBOARD_HS.empty()) LEADERBOARD_HS = GPGSIds::leaderboard_best_kiler;
}

void LeaderboardController::start() { startSequence(checkInternetConnection()); }

Seq LeaderboardController::checkInternetConnection() {
    co_await NextFrame{};
    Probe p(probeTimeout);
    while (!p.done()) co_await NextFrame{};
    const bool ok = p.ok();
    probeEvent("LeaderboardController", ok);
    if (!ok) co_return;
    // Unlike LeaderboardGG, both scores are submitted whether or not the sign-in succeeded.
    Pending<bool> in = Social::boards().authenticate();
    while (!in.ready()) co_await NextFrame{};
    in.take();  // whatever the sign-in gave
    submitBomberStar(Store::getInt(keys::TOTALSTAR));
    submitBomberHighScore(Store::getInt(keys::BESTKILL));
}

void LeaderboardController::showLeaderBoardsUI() {
    // The screen opens before the scores are submitted, so the player sees the panel at once;
    // BoardScreen::update picks up the new scores afterwards. Without a screen the reports still
    // go out.
    if (BoardScreen* s = BoardScreen::Instance.get()) s->open();
    submitBomberStar(Store::getInt(keys::TOTALSTAR));
    submitBomberHighScore(Store::getInt(keys::BESTKILL));
}

void LeaderboardController::submitBomberStar(int star) { startSequence(reportSeq(LEADERBOARD_STARS, star)); }

void LeaderboardController::submitBomberHighScore(int score) { startSequence(reportSeq(LEADERBOARD_HS, score)); }

Seq LeaderboardController::reportSeq(std::string board, int score) {
    Pending<bool> done = Social::boards().reportScore(score, board);
    while (!done.ready()) co_await NextFrame{};
    done.take();  // the result is not used
}

// ---- BoardColumn

void BoardColumn::fields(FieldVisitor& f) {
    f("board", board);
    f("rowTemplate", rowTemplate);
    f("emptyText", emptyText);
    f("rowHeight", rowHeight);
    f("maxRows", maxRows);
    f("ownColor", ownColor);
    f("ownMark", ownMark);
}

// Rebuilds the column from nothing: the clones of the last fill are destroyed before new ones are
// made, so repeated fills do not pile up rows.
void BoardColumn::fill(const BoardPage& page) {
    Engine& e = Engine::current();
    for (auto& r : rows_)
        if (GameObject* o = r.get()) e.destroy(o);
    rows_.clear();
    GameObject* tpl = rowTemplate.get();
    // Set before the template check, so the empty text is right even in a column without a
    // template.
    if (emptyText) emptyText->gameObject()->setActive(page.rows.empty());
    if (!tpl) return;
    int i = 0;
    for (const BoardLine& line : page.rows) {
        // With maxRows 8 the loop stops at i = 9, after nine rows.
        if (i >= maxRows + 1) break;  // the top rows and the local user's own
        GameObject* row = e.clone(tpl, tpl->parent());
        row->name = "Row" + std::to_string(i + 1);
        if (auto* rt = row->getComponent<RectTransform>()) {
            auto* base = tpl->getComponent<RectTransform>();
            // Rows stack downwards: with a base y of -20 and rowHeight 56, the third row (i = 2)
            // lands at -20 - 112 = -132. base needs no check, since the row is a clone of the
            // template and has the component only if the template does.
            rt->anchoredPosition = {base->anchoredPosition.x, base->anchoredPosition.y - rowHeight * i};
        }
        // A template lacking one of the children, or its Text, just leaves that value out. The
        // rank comes from the line, not from i, so the player's own row may read "#57" right under
        // the eighth.
        auto set = [&](const char* child, const std::string& text) {
            if (GameObject* c = row->find(child))
                if (auto* t = c->getComponent<Text>()) t->text = text;
        };
        set("Rank", "#" + std::to_string(line.rank));
        set("Name", line.own ? line.name + ownMark : line.name);
        set("Score", std::to_string(line.score));
        if (line.own)
            if (auto* img = row->getComponent<Image>()) img->color = ownColor;
        // Activated last, so a clone of a hidden template appears with its texts and position
        // already set.
        row->setActive(true);
        rows_.emplace_back(row);
        ++i;
    }
}

// ---- BoardScreen

void BoardScreen::fields(FieldVisitor& f) {
    f("panel", panel);
    f("columns", columns);
    f("notice", notice);
}

void BoardScreen::awake() { Instance = this; }

bool BoardScreen::isOpen() const { return panel && panel->activeSelf(); }

void BoardScreen::open() {
    if (panel) panel->setActive(true);
    refresh();
}

void BoardScreen::close() {
    if (panel) panel->setActive(false);
}

void BoardScreen::refresh() {
    if (loading_) return;
    // Raised before the sequence starts and lowered at the end of load(), so two loads never fill
    // the columns at the same time.
    loading_ = true;
    startSequence(load());
}

// Reports made while the screen shows (its own button reports after opening) show at once.
void BoardScreen::update() {
    if (isOpen() && !loading_ && Social::boards().version() != shownVersion_) refresh();
}

Seq BoardScreen::load() {
    BoardService& service = Social::boards();
    // Read before the first request: if a report changes the version while pages are loading,
    // shownVersion_ ends up behind and update() loads again.
    int version = service.version();
    std::vector<BoardPage> pages;
    for (auto& c : columns) {
        if (!c) continue;
        Pending<BoardPage> p = service.page(c->board, c->maxRows);
        while (!p.ready()) co_await NextFrame{};
        pages.push_back(p.take());
    }
    std::string why;
    size_t i = 0;
    nlohmann::json shown = nlohmann::json::object();
    for (auto& c : columns) {
        // Null columns were given no page above and are skipped here too, so i keeps each page
        // with its column.
        if (!c || i >= pages.size()) continue;
        c->fill(pages[i]);
        if (!pages[i].online && why.empty()) why = pages[i].notice;
        nlohmann::json rows = nlohmann::json::array();
        for (auto& l : pages[i].rows) rows.push_back({{"rank", l.rank}, {"name", l.name}, {"score", l.score}, {"own", l.own}});
        shown[c->board] = rows;
        ++i;
    }
    // The first offline page that has a notice decides the text; otherwise the first page's notice
    // is used, and with no pages the text is empty.
    std::string said = why.empty() && !pages.empty() ? pages.front().notice : why;
    if (notice) notice->text = said;
    shownVersion_ = version;
    loading_ = false;
    Events::emit("boardScreen", {{"boards", shown}, {"fallback", !why.empty()}, {"notice", said}});
}

}  // namespace brunthe
