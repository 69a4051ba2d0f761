#pragma once
// The board identifiers assigned by the leaderboard service (the embedded boards
// and the board server know the same two).
namespace brunthe {

struct GPGSIds {
    static constexpr const char* leaderboard_hight_star = "brunthe_totalstars";  // total stars
    static constexpr const char* leaderboard_best_kiler = "brunthe_best_kills";  // best endless kills
};

}  // namespace brunthe
