#pragma once
// The two leaderboard components and the board screen. Both components probe
// the configured board service, sign in and report the stored total of stars
// ("TOTALSTAR") and best endless kills ("BESTKILL"); every outcome is only
// logged. LeaderboardController's button also opens the board screen.
#include <string>
#include <vector>

#include "BoardService.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class Text;
class Image;

// The connectivity probe: the board service's own address when it has one
// (GET with a time-out), at once when it needs no network. Nothing else is asked.
class BoardProbe {
public:
    static constexpr float kTimeoutSeconds = 5;
    // The address asked for a service address (its top row of the stars board).
    static std::string probeUrl(const std::string& serviceAddress);
};

class LeaderboardGG : public Component {
    BRUNTHE_COMPONENT(LeaderboardGG)
public:
    float probeTimeout = BoardProbe::kTimeoutSeconds;
    void fields(FieldVisitor& f) override;
    void start() override;
    void LogIn();
    void OnShowLeaderBoard();
    void OnAddStar(int star);
    void OnAdd_Kller(int kill);
    void OnLogOut() {}

private:
    Seq checkInternetConnection();
    Seq logInSeq();
    Seq reportSeq(std::string board, int score, bool logResult);
};

class LeaderboardController : public Component {
    BRUNTHE_COMPONENT(LeaderboardController)
public:
    static inline Ref<LeaderboardController> instance;
    // The boards this controller reports to: the identifiers of the table.
    static inline std::string LEADERBOARD_STARS;
    static inline std::string LEADERBOARD_HS;
    float probeTimeout = BoardProbe::kTimeoutSeconds;

    static LeaderboardController* Instance() { return instance.get(); }

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;
    void showLeaderBoardsUI();
    void submitBomberStar(int star);
    void submitBomberHighScore(int score);

private:
    Seq checkInternetConnection();
    Seq reportSeq(std::string board, int score);
};

// One board of the board screen: its rows made from `rowTemplate` (children
// "Rank", "Name", "Score"; an Image on the row takes `ownColor` on the local
// user's row, whose name gets `ownMark`).
class BoardColumn : public Component {
    BRUNTHE_COMPONENT(BoardColumn)
public:
    std::string board;
    Ref<GameObject> rowTemplate;
    Ref<Text> emptyText;
    float rowHeight = 56;
    int maxRows = 8;
    Color ownColor{0.96f, 0.77f, 0.26f, 0.35f};
    std::string ownMark = "  ◀ 你 YOU";

    void fields(FieldVisitor& f) override;
    void fill(const BoardPage& page);
    int shownRows() const { return static_cast<int>(rows_.size()); }

private:
    std::vector<Ref<GameObject>> rows_;
};

class BoardScreen : public Component {
    BRUNTHE_COMPONENT(BoardScreen)
public:
    static inline Ref<BoardScreen> Instance;
    Ref<GameObject> panel;
    std::vector<Ref<BoardColumn>> columns;
    Ref<Text> notice;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void update() override;
    void open();
    void close();
    void refresh();
    bool isOpen() const;

private:
    Seq load();
    int shownVersion_ = -1;
    bool loading_ = false;
};

}  // namespace brunthe
