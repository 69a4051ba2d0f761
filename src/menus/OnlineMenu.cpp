/*
 * Runs the title's online rooms as a chain of panels: a click hides one panel, shows the next and,
 * where a room is wanted, passes the request to the lobby. While the room panel is up, update
 * polls the lobby's status each frame and redraws title, status line, code and buttons from it.
 * The lobby is looked up again in each handler because it can go away between frames. The typed
 * code grows in entry_ and is copied to joinedCode_ on submit; joining_ and joinedCode_ then tell
 * showRoom which request it is showing.
 */
#include "OnlineMenu.h"

#include "AudioPlayers.h"
#include "Input.h"
#include "Registry.h"
#include "RunConfig.h"
#include "SimulatedLobby.h"
#include "Texts.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(OnlineMenu);

BRUNTHE_UI_ACTION(OnlineMenu, clickOnline);
BRUNTHE_UI_ACTION(OnlineMenu, back_online);
BRUNTHE_UI_ACTION(OnlineMenu, click_create);
BRUNTHE_UI_ACTION(OnlineMenu, click_join);
BRUNTHE_UI_ACTION(OnlineMenu, back_join);
BRUNTHE_UI_ACTION_STRING(OnlineMenu, typeLetter);
BRUNTHE_UI_ACTION(OnlineMenu, deleteLetter);
BRUNTHE_UI_ACTION(OnlineMenu, submitCode);
BRUNTHE_UI_ACTION(OnlineMenu, leaveRoom);

namespace {

void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

bool shown(const Ref<GameObject>& o) {
    GameObject* g = o.get();
    return g && g->activeInHierarchy();
}

// Literal text drops the label's key. showRoom relies on this: it skips the rewrite only when the
// text matches and the key is empty.
void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* x = t.get()) {
        x->key.clear();
        x->text = s;
    }
}

// Acts only when the key differs, so showRoom can call it every frame without setting the label
// again.
void setKey(const Ref<Text>& t, const std::string& key) {
    if (Text* x = t.get(); x && x->key != key) x->setKey(key);
}

// The code's letters, one to a slot; an empty slot shows a dash.
void fillSlots(const std::vector<Ref<Text>>& slots, const std::string& code) {
    for (std::size_t i = 0; i < slots.size(); ++i) setText(slots[i], i < code.size() ? std::string(1, code[i]) : "");
}

// The box a slot's letter sits in.
Image* slotImage(const Ref<Text>& letter) {
    Text* t = letter.get();
    GameObject* box = t ? t->gameObject()->parent() : nullptr;
    return box ? box->getComponent<Image>() : nullptr;
}

}  // namespace

void OnlineMenu::fields(FieldVisitor& f) {
    f("btnOnline", btnOnline);
    f("txtOnlineNote", txtOnlineNote);
    f("GUIMultiplayer", GUIMultiplayer);
    f("GUIOnline", GUIOnline);
    f("GUIJoin", GUIJoin);
    f("GUIRoom", GUIRoom);
    f("entrySlots", entrySlots);
    f("btnSubmit", btnSubmit);
    f("roomTitle", roomTitle);
    f("roomStatus", roomStatus);
    f("roomCode", roomCode);
    f("roomCodeSlots", roomCodeSlots);
    f("btnLeave", btnLeave);
    f("btnBack", btnBack);
}

OnlineLobby* OnlineMenu::lobby() { return OnlineLobby::Instance.get(); }

void OnlineMenu::awake() {
    // The runner's simulated room stands in for any other (its screenshots, the layout test).
    if (RunConfig::has("online-sim"))
        gameObject()->addComponent<SimulatedLobby>()->outcome = RunConfig::get("online-sim", "joins");
}

void OnlineMenu::start() {
    show(GUIOnline, false);
    show(GUIJoin, false);
    show(GUIRoom, false);
    showEntrance();
}

void OnlineMenu::showEntrance() {
    const bool available = lobby() != nullptr;
    if (Button* b = btnOnline.get()) {
        b->interactable = available;
        // The label fades with the button, so the entry reads as off at a glance.
        if (Text* label = b->gameObject()->getComponentInChildren<Text>()) label->color.a = available ? 1 : 0.45f;
    }
    if (Text* t = txtOnlineNote.get()) t->gameObject()->setActive(!available);
}

void OnlineMenu::update() {
    // A lobby may come or go while the title shows (kept across loads, or not).
    if (shown(GUIMultiplayer)) showEntrance();
    if (shown(GUIJoin)) {
        // Keyboard letters take the same path as the letter pad, so the length limit and the
        // upper-casing hold for both.
        for (char c : Input::lettersTyped()) typeLetter(std::string(1, c));
        if (Input::getKeyDown(Key::Backspace)) deleteLetter();
        if (Input::getKeyDown(Key::Return)) submitCode();
    }
    // Tested after the key handling: a submit earlier in this update has already opened the room
    // panel, and it is then drawn here in the same frame.
    if (shown(GUIRoom)) showRoom();
}

void OnlineMenu::clickOnline() {
    // The lobby can vanish between the last refresh and the click; the menu then stays open and
    // only its entry turns disabled.
    if (!lobby()) return showEntrance();
    show(GUIMultiplayer, false);
    show(GUIOnline, true);
}

void OnlineMenu::back_online() {
    show(GUIOnline, false);
    show(GUIMultiplayer, true);
}

void OnlineMenu::click_create() {
    OnlineLobby* l = lobby();
    if (!l) return back_online();
    // Cleared before showRoom runs: a joining_ left over from an earlier join would put that
    // join's code in the slots and show the joining status. Clearing starting_ lets the music be
    // stopped again for this room.
    joining_ = false;
    joinedCode_.clear();
    starting_ = false;
    l->create();
    show(GUIOnline, false);
    show(GUIRoom, true);
    showRoom();
}

void OnlineMenu::click_join() {
    // A new visit begins with an empty code, whatever back_join or an earlier submit left in
    // entry_.
    entry_.clear();
    show(GUIOnline, false);
    show(GUIJoin, true);
    showEntry();
}

void OnlineMenu::back_join() {
    show(GUIJoin, false);
    show(GUIOnline, true);
}

// Takes exactly one ASCII letter and stores it upper-cased: 'q' becomes 'Q', while digits, longer
// strings and a seventh letter are ignored.
void OnlineMenu::typeLetter(const std::string& letter) {
    if (letter.size() != 1 || entry_.size() >= kCodeLength) return;
    char c = letter[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return;
    entry_ += c;
    showEntry();
}

void OnlineMenu::deleteLetter() {
    if (!entry_.empty()) entry_.pop_back();
    showEntry();
}

void OnlineMenu::showEntry() {
    fillSlots(entrySlots, entry_);
    // The slot the next letter goes to is lit.
    for (std::size_t i = 0; i < entrySlots.size(); ++i)
        if (Image* img = slotImage(entrySlots[i])) {
            // A slot's own colour is stored on the first pass, before anything here tints it.
            // Later passes start from that stored colour, so the highlight does not add up with
            // each key and goes away when the next slot is lit. With "AB" typed, slot 2 is lit;
            // with six slots and a full code, none is.
            if (slotColors_.size() <= i) slotColors_.resize(i + 1, img->color);
            Color c = slotColors_[i];
            if (i == entry_.size()) c = {c.r + 0.14f, c.g + 0.17f, c.b + 0.25f, c.a};
            img->color = c;
        }
    if (Button* b = btnSubmit.get()) b->interactable = entry_.size() == kCodeLength;
}

void OnlineMenu::submitCode() {
    OnlineLobby* l = lobby();
    // The length is tested again here because the Return key calls this directly, without passing
    // the button that showEntry disables.
    if (!l || entry_.size() != kCodeLength) return;
    joining_ = true;
    // A copy, because the lobby's status may carry no code while joining; showRoom then shows this
    // one in the slots and in the status line.
    joinedCode_ = entry_;
    starting_ = false;
    l->join(entry_);
    show(GUIJoin, false);
    show(GUIRoom, true);
    showRoom();
}

void OnlineMenu::leaveRoom() {
    if (OnlineLobby* l = lobby()) l->leave();
    show(GUIRoom, false);
    // lobby() is asked again after leave(). With a lobby the player returns to the make-or-join
    // menu, without one to the two-player menu, where the entry shows disabled.
    show(GUIOnline, lobby() != nullptr);
    if (!lobby()) show(GUIMultiplayer, true);
}

std::string OnlineMenu::statusKey(const RoomStatus& s, bool joining) {
    switch (s.phase) {
        case RoomPhase::Idle:
        // Idle reads as connecting: the room panel opens right after a request, when the lobby may
        // not have moved on yet.
        case RoomPhase::Connecting: return joining ? "online.status.joining" : "online.status.opening";
        case RoomPhase::Waiting: return "online.status.waiting";
        case RoomPhase::Starting:
        case RoomPhase::Playing:
        case RoomPhase::PeerAway: return "online.status.starting";
        case RoomPhase::Ended:
            // The lobby's key is used only if the text tables have it, so an unknown key falls
            // back to a general message instead of reaching the screen.
            if (!s.errorKey.empty() && Texts::has(s.errorKey)) return s.errorKey;
            return "online.status.ended";
        case RoomPhase::Failed:
            if (!s.errorKey.empty() && Texts::has(s.errorKey)) return s.errorKey;
            return "online.error.other";
    }
    return "online.error.other";
}

void OnlineMenu::showRoom() {
    OnlineLobby* l = lobby();
    RoomStatus s;
    if (l) {
        s = l->status();
    } else {
        // The lobby went away under the screen: a failure with a way back.
        s.phase = RoomPhase::Failed;
        s.errorKey = "online.error.other";
    }
    const char* title = "online.title.connecting";
    bool leaveShown = true, backShown = false;
    // The slots keep their place: empty while a room is asked for, the code
    // asked for while joining (and when that join failed: a typo shows), the
    // room's code once known.
    const std::string code = s.code.empty() && joining_ ? joinedCode_ : s.code;
    bool codeShown = true;
    switch (s.phase) {
        case RoomPhase::Idle:
        case RoomPhase::Connecting: break;
        case RoomPhase::Waiting: title = "online.title.room_code"; break;
        case RoomPhase::Starting:
        case RoomPhase::Playing:
        case RoomPhase::PeerAway:
            title = "online.title.starting";
            leaveShown = false;  // the lobby is loading the fight
            break;
        case RoomPhase::Ended:
            title = "online.title.ended";
            leaveShown = false;
            backShown = true;
            codeShown = false;
            break;
        case RoomPhase::Failed:
            title = "online.title.failed";
            leaveShown = false;
            backShown = true;
            // A failed join keeps the row because the typed code is still there; a failed create
            // without a code hides it.
            codeShown = !code.empty();
            break;
    }
    // The status is polled every frame, so starting_ makes this happen once per room; click_create
    // and submitCode reset it.
    if (s.phase == RoomPhase::Starting && !starting_) {
        starting_ = true;
        if (MusicManager* m = MusicManager::Instance.get()) m->stopMusic();
    }
    setKey(roomTitle, title);
    const std::string key = statusKey(s, joining_);
    if (roomStatus) {
        // Only the joining line takes the code as an argument. The finished text is compared
        // rather than the key, so a change in the wording or the code also gets through.
        const std::string text = key == "online.status.joining" ? Texts::format(key, {joinedCode_}) : tr(key);
        if (roomStatus->text != text || !roomStatus->key.empty()) setText(roomStatus, text);
    }
    show(roomCode, codeShown);
    fillSlots(roomCodeSlots, code);
    placeStatus(codeShown);
    if (btnLeave) btnLeave->gameObject()->setActive(leaveShown);
    if (btnBack) btnBack->gameObject()->setActive(backShown);
}

void OnlineMenu::placeStatus(bool underCode) {
    Text* t = roomStatus.get();
    RectTransform* r = t ? t->gameObject()->getComponent<RectTransform>() : nullptr;
    RectTransform* row = roomCode ? roomCode->getComponent<RectTransform>() : nullptr;
    if (!r || !row) return;
    // The designed place is read once, before the first move. Reading it again later would take
    // the shifted values as the base, and the line would climb further on every frame without a
    // code.
    if (!statusPlaced_) {
        statusPlaced_ = true;
        statusPosition_ = r->anchoredPosition;
        statusSize_ = r->sizeDelta;
    }
    // Without a code the line takes the code's room too, centred in both.
    const float gained = underCode ? 0 : row->anchoredPosition.y - statusPosition_.y;
    // With the row at y 40 and the line at y -60, gained is 100: the line moves to y 40 and grows
    // 100 taller. With a code shown gained is 0, which restores the designed place. The
    // subtraction needs both rects to share the same anchoring.
    r->anchoredPosition = {statusPosition_.x, statusPosition_.y + gained};
    r->sizeDelta = {statusSize_.x, statusSize_.y + gained};
}

}  // namespace brunthe
