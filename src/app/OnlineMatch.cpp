/*
 * Steps a two-player fight in lockstep over a network room. A session comes from connectAndWait(),
 * which signs in, opens the room and polls until play starts, or from adopt(), which takes one
 * already playing. From then on the loop wraps a frame between beforeFrame(), which sends this
 * side's stick and answers Go, Hold or Over, and afterFrame(), which hashes the world at intervals
 * so that the session can compare the two games. Both end in finish() once the session has ended.
 * The setup functions carry the seed, scene, frame time and stored keys from creator to joiner,
 * since the fight must start from equal values on both sides.
 */
#include "OnlineMatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "AutoPlay.h"
#include "BadLogic.h"
#include "Engine.h"
#include "Events.h"
#include "Files.h"
#include "GUIManager.h"
#include "GfxSystem.h"
#include "GUIScreenSpace.h"
#include "HealthScript.h"
#include "Input.h"
#include "Log.h"
#include "OnlineBoards.h"
#include "Physics.h"
#include "PlayerMovement.h"
#include "PlayerNumberTwoMovement.h"
#include "SceneNames.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Texts.h"
#include "Time.h"
#include "Version.h"

namespace brunthe {

namespace {

// A frame held this long with the other player in the room ends the match.
constexpr double kSilentPeerSeconds = 30;

// Running hash that xors a byte in and then multiplies, so the order of the calls counts as much
// as the values. Two sides agree only if they feed the same things in the same order.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the bit pattern and not the number, so the smallest rounding difference shows; 0.0
    // and -0.0 also hash differently.
    void f(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        bytes(&u, 4);
    }
    void i(std::int64_t v) { bytes(&v, 8); }
};

std::string httpAddressOf(const std::string& ws) {
    // ws://HOST:PORT -> http://HOST:PORT
    std::string rest = ws.substr(5);
    // With no slash this is npos, and the substr below then takes the whole rest.
    std::size_t slash = rest.find('/');
    return "http://" + rest.substr(0, slash);
}

}  // namespace

OnlineMatch::OnlineMatch(Config config) : config_(std::move(config)) {
    GUIManager::onlineMatch = true;
    // Frames in one simulated second: a dt of 1/60 gives 60. The lower bound of 1 matters for long
    // frames, where rounding could give 0 and afterFrame() would divide by it.
    checksumEvery_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(1.0 / config_.dt)));
}

// The checksum interval and the session both depend on dt, so they change together here. Before a
// session exists just the config and the interval are set; adopt() passes the time on later.
void OnlineMatch::setFrameTime(double dt) {
    config_.dt = dt;
    checksumEvery_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(1.0 / dt)));
    if (session_) session_->setFrameTime(dt);
}

// Both switches are static and outlive this object, so they are turned off here or a later local
// match would still run as an online one.
OnlineMatch::~OnlineMatch() {
    Input::setLockstepSticks(false);
    GUIManager::onlineMatch = false;
}

std::string OnlineMatch::buildName() { return std::string("native-") + gameVersion(); }

const std::vector<std::string>& OnlineMatch::fightKeys() {
    // Read by the fight: the steering step (GAMESPEED), whether the tutorial
    // opens, the boosters a match may use.
    static const std::vector<std::string> keys = {keys::GAMESPEED, keys::NEVERSHOWAGAIN, keys::BOOSTER_HEALTH,
                                                  keys::BOOSTER_STRENGH, keys::BOOSTER_KILL};
    return keys;
}

// Runs on the creator. The seed travels as decimal text, which keeps all 64 bits whatever number
// type a JSON reader uses, and readSetup() insists on text.
nlohmann::json OnlineMatch::makeSetup(unsigned long long seed, const std::string& scene, double dt) {
    nlohmann::json store = nlohmann::json::object();
    for (const std::string& k : fightKeys()) {
        auto it = Store::all().find(k);
        Store::Value value;
        if (it != Store::all().end()) {
            value = it->second;
        } else {
            // A first run's boot has not written it yet: it will be its first-run value.
            const StoredKey* key = findStoredKey(k);
            // A key left out here is deleted on the joiner by applyStoredKeys(), so it is absent
            // on both sides.
            if (!key || key->firstRun == FirstRun::NotWritten) continue;
            value = firstRunValue(*key, false, LocalDate::today());
        }
        // The type goes along with the value, so the joiner stores an int as an int and a float as
        // a float.
        if (auto* i = std::get_if<int>(&value)) store[k] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&value)) store[k] = {{"float", static_cast<double>(*f)}};
        else store[k] = {{"text", std::get<std::string>(value)}};
    }
    return {{"seed", std::to_string(seed)}, {"scene", scene}, {"dt", dt}, {"store", store}};
}

// Makes the joiner's fight keys equal to the creator's. A key that is absent or malformed in the
// setup is deleted and not left alone, since the joiner's own value would otherwise steer its
// fight differently.
void OnlineMatch::applyStoredKeys(const nlohmann::json& setup) {
    // The joiner's own settings stay on its disk: the match's are in memory only.
    Store::holdSaves(true);
    const nlohmann::json* store = setup.contains("store") && setup["store"].is_object() ? &setup["store"] : nullptr;
    for (const std::string& k : fightKeys()) {
        const nlohmann::json* v = store && store->contains(k) ? &(*store)[k] : nullptr;
        if (!v || !v->is_object()) {
            Store::deleteKey(k);
            continue;
        }
        if (v->contains("int") && (*v)["int"].is_number_integer()) Store::setInt(k, (*v)["int"].get<int>());
        else if (v->contains("float") && (*v)["float"].is_number()) Store::setFloat(k, (*v)["float"].get<float>());
        else if (v->contains("text") && (*v)["text"].is_string()) Store::setString(k, (*v)["text"].get<std::string>());
        else Store::deleteKey(k);
    }
}

// The three outputs are written only after every check has passed, so a refused setup leaves the
// caller's values untouched.
bool OnlineMatch::readSetup(const nlohmann::json& s, unsigned long long& seed, std::string& scene, double& dt) {
    if (!s.is_object() || !s.contains("seed") || !s["seed"].is_string() || !s.contains("scene") ||
        !s["scene"].is_string() || !s.contains("dt") || !s["dt"].is_number())
        return false;
    const std::string& text = s["seed"].get_ref<const std::string&>();
    // Twenty digits is the length of the largest 64-bit number, 18446744073709551615. Signs and
    // blanks, which strtoull would accept, are refused here.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoull sets errno on overflow but does not clear it on success. The check is needed
    // despite the length limit: 99999999999999999999 has 20 digits and still does not fit.
    errno = 0;
    unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    double step = s["dt"].get<double>();
    std::string name = s["scene"].get<std::string>();
    // Written as a negated range so that a NaN step, for which both comparisons are false, is
    // refused as well.
    if (errno == ERANGE || !(step >= 1e-4 && step <= 1) || !scenes::isTwoPlayer(name)) return false;
    seed = n;
    scene = name;
    dt = step;
    return true;
}

// Does nothing when either fighter is missing from the scene or this side's fighter already has
// the driver, so a repeated call adds no second one.
void OnlineMatch::addAutoPlay(Engine& engine, int side) {
    PlayerDriver* one = engine.findObjectOfType<PlayerMovement>();
    PlayerDriver* two = engine.findObjectOfType<PlayerNumberTwoMovement>();
    PlayerDriver* mine = side == 1 ? one : two;
    PlayerDriver* other = side == 1 ? two : one;
    if (!mine || !other || mine->gameObject()->getComponent<AutoPlay>()) return;
    AutoPlay* a = mine->gameObject()->addComponent<AutoPlay>();
    a->enemyTag = other->gameObject()->tag;
}

std::string OnlineMatch::signIn(const std::string& server, std::string& error) {
    OnlineBoards boards(httpAddressOf(server));
    BoardResult<BoardAccount> r = boards.signIn();
    if (!r.ok()) {
        error = std::string("cannot register on the board server: ") + boardErrorName(r.error) + " " + r.message;
        return "";
    }
    return r.value.token;
}

// Steady clock, so a change of the system's time cannot stretch or cut a wait. The value has no
// meaning by itself; use differences.
double OnlineMatch::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Blocks the calling thread. On a timeout or a failed session session_ stays set, but playing_ is
// not.
bool OnlineMatch::connectAndWait(const nlohmann::json& setup, double seconds, std::string& error) {
    std::string token = signIn(config_.server, error);
    if (token.empty()) return false;
    LockstepSession::Settings s;
    s.token = token;
    s.build = buildName();
    s.dt = config_.dt;
    s.fixedDelay = config_.fixedDelay;
    std::string server = config_.server;
    while (!server.empty() && server.back() == '/') server.pop_back();
    // The opener holds its own copy of the address, because the session may call it after this
    // function has returned.
    session_ = std::make_unique<LockstepSession>(
        [server](const std::string& code, std::string& err) { return openWebSocketRoom(server + "/v1/rooms/" + code, err); },
        s);
    if (config_.room == "new") session_->create(setup);
    else session_->join(config_.room);
    bool codeShown = false;
    double until = now() + seconds;
    while (now() < until) {
        session_->pump(now());
        auto phase = session_->phase();
        // A side other than 0 means the server has answered, so the code can be shown. It is
        // flushed at once because someone has to pass it on while this loop still waits.
        if (!codeShown && session_->side() != 0) {
            codeShown = true;
            Events::emit("room", {{"code", session_->code()}});
            Events::flush();
            Log::info("online: room " + session_->code() + ", side " + std::to_string(session_->side()));
        }
        if (phase == LockstepSession::Phase::Failed || phase == LockstepSession::Phase::Ended) {
            error = Texts::get(session_->errorKey()) + " (" + session_->detail() + ")";
            return false;
        }
        if (phase == LockstepSession::Phase::Playing) {
            playing_ = true;
            Events::emit("online", {{"state", "playing"}, {"side", session_->side()}, {"code", session_->code()}});
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    error = "no other player came to the room in " + std::to_string(static_cast<int>(seconds)) + " s";
    return false;
}

// Takes ownership of a session that must not be null: the event below reads its side and code.
void OnlineMatch::adopt(std::unique_ptr<LockstepSession> session) {
    session_ = std::move(session);
    if (session_) session_->setFrameTime(config_.dt);
    playing_ = true;
    Events::emit("online", {{"state", "playing"}, {"side", session_->side()}, {"code", session_->code()}});
}

// Called again with the same frame number for as long as it answers Hold, so what stands before
// the ready() check runs on each retry.
OnlineMatch::Step OnlineMatch::beforeFrame(std::uint64_t frame) {
    if (over_) return Step::Over;
    LockstepSession& s = *session_;
    double t = now();
    // A negative dropAt turns this off. The time is simulated: with dropAt 2 and dt 1/60 the link
    // drops at frame 120, and dropped_ keeps it to one time.
    if (!dropped_ && config_.dropAt >= 0 && frame * config_.dt >= config_.dropAt) {
        dropped_ = true;
        Events::emit("online", {{"state", "dropped"}, {"seconds", config_.dropFor}});
        s.dropFor(config_.dropFor, t);
    }
    // The phase, delay and sticks read below are those after this poll.
    s.pump(t);
    if (s.phase() == LockstepSession::Phase::Ended || s.phase() == LockstepSession::Phase::Failed) {
        finish();
        return Step::Over;
    }
    bool away = s.phase() == LockstepSession::Phase::PeerAway;
    if (away != away_) {
        // The notice is drawn over the game, never in it: the scene is the same on both sides.
        away_ = away;
        Events::emit("online", {{"state", away ? "peerAway" : "peerBack"}});
    }
    if (GfxSystem* gfx = GfxSystem::current()) {
        std::string centre;
        if (away) {
            // Rounded up, so the count reaches 0 only when the time is used up: a limit of 30 s
            // with 12.4 s gone shows 18.
            int left = static_cast<int>(std::ceil(s.peerAwayLimit() - s.peerAwaySeconds(t)));
            centre = Texts::format("online.peer_away", {std::to_string(std::max(left, 0))});
        }
        gfx->setNotes(Texts::format("online.input_delay", {std::to_string(s.delayFrames()),
                                                            std::to_string(s.roundTripMs())}),
                      centre);
    }
    if (s.delayFrames() != shownDelay_) {
        shownDelay_ = s.delayFrames();
        Events::emit("online", {{"state", "delay"}, {"frames", shownDelay_}, {"roundTripMs", s.roundTripMs()}});
    }
    // Both players' axes are added and clamped: two sticks pushed fully the same way give 1,
    // opposite ones cancel to 0.
    const float h = std::clamp(Input::deviceAxis("Horizontal") + Input::deviceAxis("Horizontal2"), -1.0f, 1.0f);
    const float v = std::clamp(Input::deviceAxis("Vertical") + Input::deviceAxis("Vertical2"), -1.0f, 1.0f);
    s.sendLocal(static_cast<std::uint32_t>(frame), StickInput::of(h, v));
    if (!s.ready(static_cast<std::uint32_t>(frame))) {
        // Set at the first unanswered ask and kept through the retries, so the limit below
        // measures one unbroken hold.
        if (holdSince_ < 0) holdSince_ = t;
        if (s.peerHere() && s.connected() && t - holdSince_ > kSilentPeerSeconds) {
            over_ = true;
            Events::emit("online", {{"state", "failed"}, {"reason", "the other player sent nothing"}});
            Input::setLockstepSticks(false);
            return Step::Over;
        }
        return Step::Hold;
    }
    holdSince_ = -1;
    // This side's own stick is read back from the session too, not from the devices, so both games
    // step the frame with the same two values.
    StickInput one = s.playerOne(static_cast<std::uint32_t>(frame)), two = s.playerTwo(static_cast<std::uint32_t>(frame));
    Input::setLockstepSticks(true, {one.horizontal(), one.vertical()}, {two.horizontal(), two.vertical()});
    return Step::Go;
}

void OnlineMatch::afterFrame(std::uint64_t frame) {
    // With an interval of 60 the checksums fall on frames 59, 119 and so on; both sides must use
    // the same interval to hash the same frames.
    if (over_ || (frame + 1) % checksumEvery_ != 0) return;
    session_->checksum(static_cast<std::uint32_t>(frame), worldChecksum());
    // Handing in the checksum can end the session, in which case the match stops now and not at
    // the next beforeFrame().
    if (session_->phase() == LockstepSession::Phase::Ended) finish();
}

// Returns Go or Over, never Hold. The short sleep keeps the polling from taking a whole core.
OnlineMatch::Step OnlineMatch::waitForFrame(std::uint64_t frame) {
    for (;;) {
        Step step = beforeFrame(frame);
        if (step != Step::Hold) return step;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

// Runs its body once; over_ is set first, and later calls return. A forfeit goes through the
// game's normal end, while a desync or a failure shows its text and freezes the game.
void OnlineMatch::finish() {
    if (over_) return;
    over_ = true;
    if (GfxSystem* gfx = GfxSystem::current()) gfx->setNotes("", "");
    Input::setLockstepSticks(false);
    LockstepSession& s = *session_;
    GUIScreenSpace* hud = GUIScreenSpace::Instance.get();
    if (s.wonByForfeit()) {
        // The other player did not come back: this side's player wins.
        Events::emit("online", {{"state", "forfeit"}, {"winner", s.side()}});
        if (hud) hud->setTextSoloMode(std::to_string(s.side()));
        if (GUIManager* gm = GUIManager::Instance.get()) {
            if (s.side() == 1) gm->OnLose();  // the versus end names player one on this path
            else gm->OnCompleted();
        }
        return;
    }
    if (s.desyncFrame() >= 0) {
        std::string path = Files::dataFolder() + "/online-" + s.code() + "-side" + std::to_string(s.side()) + ".rec";
        // Without a writer, or when writing fails, kept is false and the event carries an empty
        // path.
        bool kept = config_.saveRecording && config_.saveRecording(path);
        Events::emit("online", {{"state", "desync"}, {"frame", s.desyncFrame()}, {"recording", kept ? path : ""}});
        Log::error("online: the two games differ after frame " + std::to_string(s.desyncFrame()) +
                   (kept ? "; this side's recording: " + path : ""));
    } else {
        Events::emit("online", {{"state", "failed"}, {"reason", s.detail()}, {"key", s.errorKey()}});
        Log::error("online: " + s.detail());
    }
    if (hud) hud->setTextOnWin_Lose(Texts::get(s.errorKey()));
    // Reached only for a desync or a failure; the forfeit branch has returned by now and leaves
    // the clock running.
    BadLogic::pause = true;
    Time::setTimeScale(0);
}

// Bodies and health scripts are hashed in the order the engine lists them, so both sides must
// create them in the same order.
std::uint64_t OnlineMatch::worldChecksum() {
    Fnv h;
    if (PhysicsSystem* physics = PhysicsSystem::current())
        for (Rigidbody2D* b : physics->bodies()) {
            Vec2 p = b->position(), v = b->velocity();
            h.f(p.x), h.f(p.y), h.f(b->rotation()), h.f(v.x), h.f(v.y), h.f(b->angularVelocity());
        }
    if (Engine* e = Engine::get())
        for (HealthScript* hs : e->findObjectsOfType<HealthScript>(true)) {
            h.i(hs->health), h.i(hs->dame), h.i(hs->deathed);
        }
    h.i(BadLogic::win), h.i(BadLogic::lose), h.i(BadLogic::pause);
    h.f(Time::timeScale);
    // Including the generator's state reveals an extra random draw on one side even before it has
    // moved anything.
    std::string chance = Random::state();
    h.bytes(chance.data(), chance.size());
    return h.h;
}

}  // namespace brunthe
