// The title's online rooms against a lobby the test drives: the ONLINE entry
// with and without a lobby, a room made and followed through its phases, a
// code entered on the letter pad and on a keyboard, failures and the way back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuWorld.h"
#include "OnlineLobby.h"
#include "OnlineMenu.h"
#include "Texts.h"

using namespace brunthe;
using namespace brunthe::test;

namespace {

// Drives the title's online panels against a lobby whose answers are set by hand, so no server
// takes part. A click reaches the menu, which calls the lobby; the fake records the call and
// resets its status, and the test then writes the phase, code or error it wants. The menu picks
// this up through status(), so a frame has to run between a change of the status and a check of
// the panel. Keyboard letters come another way: the fixture's typist hands them to Input as a
// frame begins.
class FakeLobby : public Component, public OnlineLobby {
    BRUNTHE_COMPONENT(FakeLobby)
public:
    // Written directly by the tests. create, join and leave wipe it, so phase, code and errorKey
    // must be set after the click that leads to one of them.
    RoomStatus now;
    // In order, with the code in the entry of a join, so comparing the whole list also proves that
    // nothing else was called.
    std::vector<std::string> calls;

    void awake() override { Instance = Ref<OnlineLobby>(this); }
    // Answers with the component's own token, so a Ref held as OnlineLobby and the component
    // itself go by the same life.
    const LifeToken& lifeToken() const override { return Component::lifeToken(); }
    void create() override {
        calls.push_back("create");
        // Drops the code and error of an earlier room; otherwise they could still show while the
        // new one connects.
        now = {};
        now.phase = RoomPhase::Connecting;
    }
    void join(const std::string& code) override {
        calls.push_back("join " + code);
        now = {};
        now.phase = RoomPhase::Connecting;
    }
    void leave() override {
        calls.push_back("leave");
        now = {};
    }
    RoomStatus status() const override { return now; }
};

// Letters a keyboard typed, and Backspace or Return, at the start of one frame.
struct Typist : EngineSystem {
    std::string letters;
    void beginFrame() override {
        for (char c : letters) Input::typeLetter(c);
        // Without this the same letters would be typed again on each later frame.
        letters.clear();
    }
};

// These paths end in a slash so a child's name can follow. They are plain pointers, so one side of
// a + must be made a std::string first.
const char* kCard = "Canvas/GUIMultiplayer/Card/";
const char* kJoin = "Canvas/GUIOnlineJoin/Card/";
const char* kRoom = "Canvas/GUIOnlineRoom/Card/";

class OnlineMenuFlow : public MenuWorld {
protected:
    OnlineMenuFlow() {
        Texts::setLanguage("en");
        world.engine->addSystem(&typist);
    }
    // The engine holds the address of a member of this fixture, so the typist is taken out before
    // that member is destroyed.
    ~OnlineMenuFlow() override {
        world.engine->removeSystem(&typist);
        // The language is set by a static call and not on this world, so it is put back for the
        // tests that follow.
        Texts::setLanguage("zh");
    }
    FakeLobby* addLobby() { return world.engine->createObject("Lobby")->addComponent<FakeLobby>(); }
    OnlineMenu& menu() { return *at("Managers")->getComponent<OnlineMenu>(); }
    std::string text(const std::string& path) { return at(path)->getComponent<Text>()->text; }
    // Reads the six slots, numbered from 1, as one string. An empty slot adds nothing: three
    // letters give "KQX" and an unused row gives "".
    std::string slots(const std::string& row) {
        std::string s;
        for (int i = 1; i <= 6; ++i) s += text(row + "/Slot" + std::to_string(i) + "/Letter");
        return s;
    }
    void openMultiplayer() {
        loadTitleSettled();
        Multiplayer::Instance->clickMultiplayer();
        world.frames(1);
    }
    // Only stores the letters; the frame run here makes the typist send them all, so their effect
    // can be checked on return.
    void type(const std::string& letters) {
        typist.letters = letters;
        world.frames(1);
    }
    Typist typist;
};

TEST_F(OnlineMenuFlow, WithoutALobbyOnlineIsOffAndSaysWhyUntilALobbyComes) {
    openMultiplayer();
    EXPECT_FALSE(at(std::string(kCard) + "btnOnline")->getComponent<Button>()->isInteractable());
    EXPECT_TRUE(shown(std::string(kCard) + "txtNote"));
    EXPECT_EQ(text(std::string(kCard) + "txtNote"), "Online play is not available");
    // Clicked although it is off: what counts is that neither panel changes.
    click(std::string(kCard) + "btnOnline");
    EXPECT_FALSE(shown("Canvas/GUIOnline"));
    EXPECT_TRUE(shown("Canvas/GUIMultiplayer"));

    // The lobby arrives while the panel is already open, so the menu has to notice it without
    // being opened again.
    addLobby();
    world.frames(1);
    EXPECT_TRUE(at(std::string(kCard) + "btnOnline")->getComponent<Button>()->isInteractable());
    EXPECT_FALSE(shown(std::string(kCard) + "txtNote"));
    EXPECT_TRUE(click(std::string(kCard) + "btnOnline"));
    EXPECT_TRUE(shown("Canvas/GUIOnline"));
    EXPECT_FALSE(shown("Canvas/GUIMultiplayer"));
    click("Canvas/GUIOnline/Card/btnClose");
    EXPECT_TRUE(shown("Canvas/GUIMultiplayer"));
}

TEST_F(OnlineMenuFlow, AMadeRoomShowsItsCodeLargeUntilTheOtherPlayerComes) {
    openMultiplayer();
    FakeLobby* lobby = addLobby();
    world.frames(1);
    click(std::string(kCard) + "btnOnline");
    click("Canvas/GUIOnline/Card/btnCreate");
    EXPECT_EQ(lobby->calls, std::vector<std::string>{"create"});
    ASSERT_TRUE(shown("Canvas/GUIOnlineRoom"));
    EXPECT_EQ(text(std::string(kRoom) + "Title"), "CONNECTING...");
    EXPECT_EQ(text(std::string(kRoom) + "Status"), "Opening a room on the server...");
    // create() cleared the status, so there is no code to show until the test supplies one below.
    EXPECT_EQ(slots(std::string(kRoom) + "Code"), "");
    EXPECT_TRUE(shown(std::string(kRoom) + "btnLeave"));
    EXPECT_FALSE(shown(std::string(kRoom) + "btnBack"));

    lobby->now.phase = RoomPhase::Waiting;
    lobby->now.code = "KQXWZM";
    world.frames(1);
    EXPECT_EQ(text(std::string(kRoom) + "Title"), "ROOM CODE");
    EXPECT_EQ(slots(std::string(kRoom) + "Code"), "KQXWZM");
    EXPECT_TRUE(shown(std::string(kRoom) + "btnLeave"));

    // Only the phase changes. The code stays in the status, which is why the slots still show it.
    lobby->now.phase = RoomPhase::Starting;
    world.frames(1);
    EXPECT_EQ(text(std::string(kRoom) + "Title"), "PLAYER JOINED!");
    EXPECT_EQ(slots(std::string(kRoom) + "Code"), "KQXWZM");
    EXPECT_FALSE(shown(std::string(kRoom) + "btnLeave"));  // the lobby is loading the fight

    // A cancel while waiting leaves the room and goes back to make or join.
    lobby->now.phase = RoomPhase::Waiting;
    // The button was hidden in the Starting phase, so this frame has to bring it back before the
    // click.
    world.frames(1);
    click(std::string(kRoom) + "btnLeave");
    EXPECT_EQ(lobby->calls.back(), "leave");
    EXPECT_FALSE(shown("Canvas/GUIOnlineRoom"));
    EXPECT_TRUE(shown("Canvas/GUIOnline"));
}

TEST_F(OnlineMenuFlow, ACodeFromThePadAndTheKeyboardJoinsOnceItHasSixLetters) {
    openMultiplayer();
    FakeLobby* lobby = addLobby();
    world.frames(1);
    click(std::string(kCard) + "btnOnline");
    click("Canvas/GUIOnline/Card/btnJoin");
    ASSERT_TRUE(shown("Canvas/GUIOnlineJoin"));
    Button* submit = at(std::string(kJoin) + "btnSubmit")->getComponent<Button>();

    // K, A and delete leave K; the typed q and x then make KQX. Pad and keyboard fill the same
    // entry, and it holds capitals.
    click(std::string(kJoin) + "Pad/KeyK");
    click(std::string(kJoin) + "Pad/KeyA");
    click(std::string(kJoin) + "Pad/KeyDelete");
    type("qx");  // lower case from a keyboard
    EXPECT_EQ(slots(std::string(kJoin) + "Code"), "KQX");
    EXPECT_FALSE(submit->isInteractable());
    key(Key::Return);  // too short: nothing is sent
    EXPECT_TRUE(lobby->calls.empty());

    type("WZMP");  // the seventh letter does not fit
    // KQX and WZM fill the six places. The P is dropped and does not push out the first letter.
    EXPECT_EQ(menu().entry(), "KQXWZM");
    EXPECT_TRUE(submit->isInteractable());
    key(Key::Backspace);
    EXPECT_EQ(menu().entry(), "KQXWZ");
    click(std::string(kJoin) + "Pad/KeyM");
    EXPECT_TRUE(click(std::string(kJoin) + "btnSubmit"));
    // A single entry in the list also shows that the early Return sent nothing.
    EXPECT_EQ(lobby->calls, std::vector<std::string>{"join KQXWZM"});
    ASSERT_TRUE(shown("Canvas/GUIOnlineRoom"));
    EXPECT_EQ(text(std::string(kRoom) + "Status"), "Looking for room KQXWZM...");
    // The fake's join does not put the code in its status, so these letters come from what the
    // menu kept of the entry.
    EXPECT_EQ(slots(std::string(kRoom) + "Code"), "KQXWZM");

    // Letters typed once the pad is gone go nowhere.
    type("AB");
    EXPECT_EQ(menu().entry(), "KQXWZM");

    // A join that finds no room keeps the code in sight: a typo shows.
    lobby->now.phase = RoomPhase::Failed;
    lobby->now.errorKey = "online.error.no_room";
    world.frames(1);
    EXPECT_EQ(text(std::string(kRoom) + "Status"), "No room has that code");
    EXPECT_EQ(slots(std::string(kRoom) + "Code"), "KQXWZM");

    // Entering the pad again starts from an empty code.
    click(std::string(kRoom) + "btnBack");
    click("Canvas/GUIOnline/Card/btnJoin");
    EXPECT_EQ(slots(std::string(kJoin) + "Code"), "");
}

TEST_F(OnlineMenuFlow, AFailureSaysWhyByItsKeyAndBackLeavesTheRoom) {
    // The title follows the phase and the status text follows the key: three Failed cases share
    // one title but differ in their text.
    struct Case {
        RoomPhase phase;
        const char* errorKey;
        const char* title;
        const char* status;
    };
    // Two rows cover the fallbacks: a key without a text of its own gives a general sentence, and
    // an Ended room with an empty key just says that the match has ended.
    const Case cases[] = {
        {RoomPhase::Failed, "online.error.no_room", "COULD NOT PLAY ONLINE", "No room has that code"},
        {RoomPhase::Failed, "online.error.network", "COULD NOT PLAY ONLINE",
         "The board server cannot be reached"},
        {RoomPhase::Failed, "online.error.not_a_key_we_know", "COULD NOT PLAY ONLINE", "Something went wrong with the room"},
        {RoomPhase::Ended, "online.error.peer_gone", "MATCH OVER", "The other player did not come back"},
        {RoomPhase::Ended, "", "MATCH OVER", "The match has ended"},
    };
    openMultiplayer();
    FakeLobby* lobby = addLobby();
    world.frames(1);
    // Each pass starts and ends on the two-player menu, so the next one can begin with btnOnline
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorKey);
        click(std::string(kCard) + "btnOnline");
        click("Canvas/GUIOnline/Card/btnCreate");
        // Set after btnCreate, because create() resets the status and would wipe a phase written
        // earlier.
        lobby->now.phase = c.phase;
        lobby->now.errorKey = c.errorKey;
        world.frames(1);
        EXPECT_EQ(text(std::string(kRoom) + "Title"), c.title);
        EXPECT_EQ(text(std::string(kRoom) + "Status"), c.status);
        EXPECT_FALSE(shown(std::string(kRoom) + "Code"));
        EXPECT_FALSE(shown(std::string(kRoom) + "btnLeave"));
        click(std::string(kRoom) + "btnBack");
        // Back tells the lobby to leave even when the room has already failed or ended, which also
        // clears the status for the next case.
        EXPECT_EQ(lobby->calls.back(), "leave");
        EXPECT_TRUE(shown("Canvas/GUIOnline"));
        click("Canvas/GUIOnline/Card/btnClose");
    }

    // The lobby gone under an open room: a failure, and back goes to the two-player menu.
    click(std::string(kCard) + "btnOnline");
    click("Canvas/GUIOnline/Card/btnCreate");
    // From here the lobby pointer must not be used; the checks below read only the panels.
    world.engine->destroy(lobby->gameObject());
    world.frames(2);
    EXPECT_EQ(text(std::string(kRoom) + "Title"), "COULD NOT PLAY ONLINE");
    click(std::string(kRoom) + "btnBack");
    // Back passes over the online panel, since making or joining a room needs a lobby.
    EXPECT_FALSE(shown("Canvas/GUIOnline"));
    EXPECT_TRUE(shown("Canvas/GUIMultiplayer"));
    EXPECT_FALSE(at(std::string(kCard) + "btnOnline")->getComponent<Button>()->isInteractable());
}

}  // namespace
