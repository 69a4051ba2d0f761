#pragma once
// The title's online rooms: the ONLINE entry of the two-player menu, the room
// menu (make a room or join one), the code entry with its letter pad, and the
// room's screen, which follows the lobby (OnlineLobby::Instance) until the
// versus scene loads. Without a lobby the entry is drawn disabled with why.
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "OnlineLobby.h"
#include "Ref.h"

namespace brunthe {

class Button;
class Text;

class OnlineMenu : public Component {
    BRUNTHE_COMPONENT(OnlineMenu)
public:
    static constexpr std::size_t kCodeLength = 6;

    Ref<Button> btnOnline;       // in the two-player menu
    Ref<Text> txtOnlineNote;     // why it is disabled
    Ref<GameObject> GUIMultiplayer;
    Ref<GameObject> GUIOnline;   // make or join
    Ref<GameObject> GUIJoin;     // the code entry
    Ref<GameObject> GUIRoom;     // the room's status
    std::vector<Ref<Text>> entrySlots;  // the code typed so far, a letter each
    Ref<Button> btnSubmit;
    Ref<Text> roomTitle, roomStatus;
    Ref<GameObject> roomCode;     // the row of the code's letters
    std::vector<Ref<Text>> roomCodeSlots;
    Ref<Button> btnLeave;  // cancel or leave a room that is on its way
    Ref<Button> btnBack;   // back from a failed or ended one

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;
    void update() override;

    void clickOnline();
    void back_online();
    void click_create();
    void click_join();
    void back_join();
    void typeLetter(const std::string& letter);
    void deleteLetter();
    void submitCode();
    void leaveRoom();

    const std::string& entry() const { return entry_; }
    // The lobby when one lives (none: online play is not in this run).
    static OnlineLobby* lobby();
    // The text key that says a phase's status line (errors: the lobby's own key
    // when the tables know it).
    static std::string statusKey(const RoomStatus& s, bool joining);

private:
    void showEntrance();
    void showEntry();
    void showRoom();
    void placeStatus(bool underCode);
    std::string entry_;
    std::vector<Color> slotColors_;  // the entry slots' own colours
    // The status line's place under the code, and over the code's room when no code shows.
    bool statusPlaced_ = false;
    Vec2 statusPosition_, statusSize_;
    std::string joinedCode_;  // the code asked for, while joining
    bool joining_ = false;
    bool starting_ = false;
};

}  // namespace brunthe
