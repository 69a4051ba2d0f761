/*
 * Carries an online room from a menu's request to the end of its match. open() starts a sign-in,
 * update() polls for the token, then creates or joins the room and mirrors the session's phase
 * into the status a screen can read. Once both players are in, startMatchIfDue() puts the game's
 * global state to an agreed start, hands the session to an OnlineMatch and loads the scene.
 * frameDone() then follows the match and leaves the room when another scene is showing. leave()
 * undoes what a room has set and is also the first step of opening one.
 */
#include "OnlineRoom.h"

#include <cctype>
#include <random>

#include "BadLogic.h"
#include "BoardClient.h"
#include "Engine.h"
#include "Events.h"
#include "Input.h"
#include "Recording.h"
#include "Records.h"
#include "Registry.h"
#include "RunConfig.h"
#include "SceneNames.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(OnlineRoom);

namespace {
constexpr double kFrame = 1.0 / 60;
using Phase = LockstepSession::Phase;
}  // namespace

std::string OnlineRoom::configuredServer() {
    std::string online = RunConfig::get("online");
    if (!online.empty()) return online;
    std::string boards = BoardClient::configuredAddress();
    if (boards.rfind("http://", 0) == 0) return "ws://" + boards.substr(7);
    return "";  // https:// boards have no ws:// room here
}

void OnlineRoom::provide(Engine& engine, Recording& record) {
    GameObject* holder = engine.createObject("OnlineRoom");
    OnlineRoom* room = holder->addComponent<OnlineRoom>();
    // Holds the run's record by reference, so the record must outlive this room. It is copied when
    // saving, which leaves the run's own scene, seed and store as they were.
    room->saveRecording = [&record](const std::string& path, const std::string& name, unsigned long long seed,
                                    const std::map<std::string, Store::Value>& store) {
        Recording match = record;
        match.scene = name;
        match.seed = seed;
        match.dt = 1.0 / 60;
        match.store = store;
        return match.save(path);
    };
    // The match loads its scene while the room is in use, and the holder has to survive that load.
    engine.dontDestroyOnLoad(holder);
}

void OnlineRoom::awake() {
    Instance = Ref<OnlineRoom>(this);
    OnlineLobby::Instance = Ref<OnlineLobby>(this);
}

void OnlineRoom::onDestroy() {
    match_.reset();
    session_.reset();
}

void OnlineRoom::failWith(const std::string& key) {
    status_.phase = RoomPhase::Failed;
    // Copied before the session goes, since update() passes the key straight from session_.
    status_.errorKey = key;
    session_.reset();
    match_.reset();
    Input::setLockstepSticks(false);
}

void OnlineRoom::create() { open("new"); }

// Keeps the letters and drops the rest, so "abc-def" becomes "ABCDEF". Six letters are required,
// which also keeps a typed "new" from creating a room.
void OnlineRoom::join(const std::string& code) {
    std::string upper;
    for (char c : code)
        if (std::isalpha(static_cast<unsigned char>(c))) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.size() != 6) return failWith("online.error.no_room");
    open(upper);
}

void OnlineRoom::open(const std::string& code) {
    leave();
    if (server.empty()) server = configuredServer();
    if (server.empty()) return failWith("online.error.network");
    status_ = RoomStatus{};
    status_.phase = RoomPhase::Connecting;
    joinCode_ = code;
    signingIn_ = true;
    // The task gets its own copy of the address and nothing of this object, so leave() may replace
    // the token while it is under way.
    const std::string address = server;
    token_ = Pending<std::string>([address] {
        std::string error;
        return OnlineMatch::signIn(address, error);
    });
}

// Can be called with no room open, as open() does. Only a joiner whose match has started has a
// store to put back.
void OnlineRoom::leave() {
    if (ownStore_) {
        // The memory is restored before saves are allowed again, so the creator's settings cannot
        // reach the joiner's disk.
        Store::restoreMemory(*ownStore_);
        Store::holdSaves(false);
        ownStore_.reset();
    }
    match_.reset();
    session_.reset();
    signingIn_ = false;
    token_ = Pending<std::string>();
    started_ = false;
    status_ = RoomStatus{};
    Input::setLockstepSticks(false);
}

void OnlineRoom::update() {
    if (signingIn_ && token_.ready()) {
        signingIn_ = false;
        std::string token = token_.take();
        // The task drops the error text; an empty token is the one sign of failure.
        if (token.empty()) return failWith("online.error.network");
        LockstepSession::Settings s;
        s.token = token;
        s.build = OnlineMatch::buildName();
        s.dt = kFrame;
        std::string base = server;
        session_ = std::make_unique<LockstepSession>(
            [base](const std::string& code, std::string& err) {
                return openWebSocketRoom(base + "/v1/rooms/" + code, err);
            },
            s);
        if (joinCode_ == "new") {
            std::random_device chance;
            // Two 32-bit draws make the 64-bit seed: the first fills the upper half, the second
            // the lower.
            unsigned long long seed = (static_cast<unsigned long long>(chance()) << 32) ^ chance();
            session_->create(OnlineMatch::makeSetup(seed, std::string(scenes::kTwoPlayer), kFrame));
        } else {
            session_->join(joinCode_);
        }
    }
    // Once a match exists it owns the session and polls it itself.
    if (!session_ || match_) return;
    session_->pump(OnlineMatch::now());
    status_.code = session_->side() ? session_->code() : "";
    status_.side = session_->side();
    switch (session_->phase()) {
    case Phase::Waiting: status_.phase = RoomPhase::Waiting; break;
    case Phase::Playing: status_.phase = RoomPhase::Starting; break;
    case Phase::Failed:
    case Phase::Ended: failWith(session_->errorKey()); break;
    default: break;
    }
    // failWith() above has changed the phase by now, so a failed room announces no code.
    if (status_.phase == RoomPhase::Waiting && !status_.code.empty() && !started_) {
        started_ = true;  // the code is shown once
        Events::emit("room", {{"code", status_.code}});
    }
}

bool OnlineRoom::startMatchIfDue(Engine& engine) {
    if (!session_ || match_ || status_.phase != RoomPhase::Starting) return false;
    const nlohmann::json& setup = session_->setup();
    // A setup without a usable seed gives 1 on both sides, so they still draw the same numbers.
    unsigned long long seed = 1;
    if (setup.contains("seed") && setup["seed"].is_string()) {
        const std::string& text = setup["seed"].get_ref<const std::string&>();
        if (!text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos)
            seed = std::strtoull(text.c_str(), nullptr, 10);
    }
    scene_ = setup.contains("scene") && setup["scene"].is_string() ? setup["scene"].get<std::string>() : "";
    // Checked before the store, clocks or random numbers are touched, so a refusal has nothing to
    // undo.
    if (!scenes::isTwoPlayer(scene_)) {
        failWith("online.error.build");
        return false;
    }
    // What the match reads outside its scene starts alike on both sides.
    if (session_->side() == 2) {
        // Copied before the creator's keys go in; leave() restores from it. The creator, side 1,
        // already plays with its own values.
        ownStore_ = std::make_unique<Store::Memory>(Store::memory());
        OnlineMatch::applyStoredKeys(setup);
    }
    // Has to follow the keys above, or the joiner would steer at its own game speed.
    BadLogic::speedVelocity = Store::getFloat(keys::GAMESPEED);
    Time::reset();
    Random::seed(seed);
    Input::reset();
    OnlineMatch::Config config;
    config.server = server;
    config.dt = kFrame;
    seed_ = seed;
    // Taken after the joiner's keys are applied, so a recording holds the values the match really
    // started from.
    startStore_ = Store::all();
    config.saveRecording = [this](const std::string& path) {
        return saveRecording && saveRecording(path, scene_, seed_, startStore_);
    };
    match_ = std::make_unique<OnlineMatch>(config);
    // session_ is empty from here on, which with match_ set stops update() and a second start.
    match_->adopt(std::move(session_));
    frame_ = 0;
    status_.phase = RoomPhase::Playing;
    // Comes last, so that the scene starts up with the seed, clocks and keys set above.
    engine.loadSceneNow(scene_);
    return true;
}

void OnlineRoom::frameDone() {
    if (!match_) return;
    match_->afterFrame(frame_++);
    LockstepSession& s = match_->session();
    status_.inputDelayFrames = s.delayFrames();
    status_.roundTripMs = s.roundTripMs();
    double now = OnlineMatch::now();
    status_.peerAwaySeconds = s.peerAwaySeconds(now);
    status_.peerAwayLimitSeconds = s.peerAwayLimit();
    if (match_->over()) {
        status_.phase = RoomPhase::Ended;
        status_.errorKey = s.errorKey();
    } else {
        status_.phase = s.phase() == Phase::PeerAway ? RoomPhase::PeerAway : RoomPhase::Playing;
    }
    // Back on another scene (the end panel's menu): the room is left.
    if (Engine* e = Engine::get(); e && e->sceneName() != scene_) {
        // leave() clears the status and destroys the match, so the error key is saved first and
        // neither the match nor its session is used afterwards.
        RoomStatus last = status_;
        leave();
        status_.phase = RoomPhase::Ended;
        status_.errorKey = last.errorKey;
    }
}

RoomStatus OnlineRoom::status() const { return status_; }

}  // namespace brunthe
