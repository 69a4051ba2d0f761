/*
 * Shows a knock-out again by playing the whole match a second time from its start. Each ordinary
 * scene load takes a snapshot of the state kept outside the scene; run() reloads that scene, has
 * sceneLoading put the snapshot back, and feeds the taped frames to the engine. Only the stretch
 * around the knock-out is shown, but the frames after it run too, so that the game ends where it
 * stood when the replay began. Fingerprints taken before and after tell whether it did.
 */
#include "KnockOutReplay.h"

#include "Texts.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "ADManager.h"
#include "Audio.h"
#include "AutoPlay.h"
#include "Background.h"
#include "Events.h"
#include "FighterPorts.h"
#include "Files.h"
#include "GfxSystem.h"
#include "Input.h"
#include "InputTape.h"
#include "Joystick.h"
#include "Log.h"
#include "Messages.h"
#include "Physics.h"
#include "Records.h"
#include "ScriptedInput.h"
#include "SimulatedPhone.h"
#include "Store.h"
#include "Time.h"
#include "Ui.h"
#include "Vibration.h"

namespace brunthe {

namespace {
// While set, a new request is dropped and knockOutReplayable() answers from the replayed match.
bool gRunning = false;
}  // namespace

// Everything outside the scene that a match reads.
struct KnockOutReplay::Snapshot {
    // take() fills these and putBack() returns them; a field added here needs a line in both, or
    // the replay starts from the live value.
    Time::State time;
    std::string random;
    std::uint64_t serial = 0;  // the next background result's number
    Input::State input;
    InputDevices::State devices;
    std::shared_ptr<const void> ui, messages;
    AudioListener::State audio;
    Store::Memory store;
    ScriptedInput::Held script;
    int videos = 0;
    int autoPlay = -1;
    std::map<std::string, Zk::ADCallback> adCallbacks;
    Records::Saved records;
};

// What a replay that went the same way as the match ends on.
struct KnockOutReplay::Fingerprint {
    // The comparison is exact, with no tolerance for the floats, so a replay that drifts even
    // slightly counts as a different game.
    Time::State time;
    std::string random;
    std::map<std::string, Store::Value> store;
    std::vector<float> bodies;
    size_t objects = 0;
    Records::Saved records;
    bool operator==(const Fingerprint&) const = default;
};

KnockOutReplay::KnockOutReplay(Setup setup) : setup_(std::move(setup)) {
    Engine& engine = *setup_.engine;
    engine.ports().provide<KnockOutReplayPort>(this, life_);
    // Each death moves the time, so the last one before the request is the one shown. Deaths in
    // the replay arrive here too.
    engine.ports().connect<FighterDied>(life_, [this](const FighterDied&) {
        knockOut_ = true;
        knockOutAt_ = Time::unscaledTime();
    });
}

KnockOutReplay::~KnockOutReplay() {
    if (setup_.engine) setup_.engine->ports().withdraw<KnockOutReplayPort>(this);
}

bool KnockOutReplay::running() { return gRunning; }

std::uint64_t KnockOutReplay::tapeFrames() const {
    // On a tape being played the position is the number of frames used so far; otherwise it is the
    // number of frames held.
    InputTape& tape = *setup_.tape;
    return tape.mode() == InputTape::Mode::Play ? tape.played() : tape.frameCount();
}

KnockOutReplay::Snapshot KnockOutReplay::take() const {
    Snapshot s;
    s.time = Time::save();
    s.random = Random::state();
    s.serial = background::serial();
    s.input = Input::save();
    s.devices = InputDevices::save();
    s.ui = Ui::saveState();
    s.messages = EngineMessages::save();
    s.audio = AudioListener::save();
    s.store = Store::memory();
    if (setup_.script) s.script = setup_.script->held();
    if (setup_.phone) s.videos = setup_.phone->videosPlayed();
    s.autoPlay = AutoPlay::toggle();
    if (auto* ad = Zk::ADManager::mInstance.get()) s.adCallbacks = ad->callFunDt;
    s.records = Records::save();
    return s;
}

void KnockOutReplay::putBack(const Snapshot& s) {
    Time::restore(s.time);
    Random::setState(s.random);
    background::setSerial(s.serial);
    Input::restore(s.input);
    InputDevices::restore(s.devices);
    Ui::restoreState(s.ui);
    EngineMessages::restore(s.messages);
    AudioListener::restore(s.audio);
    Store::restoreMemory(s.store);
    if (setup_.script) setup_.script->setHeld(s.script);
    if (setup_.phone) setup_.phone->setVideosPlayed(s.videos);
    AutoPlay::setToggle(s.autoPlay);
    if (auto* ad = Zk::ADManager::mInstance.get()) ad->callFunDt = s.adCallbacks;
    Records::restore(s.records);
}

KnockOutReplay::Fingerprint KnockOutReplay::fingerprint() const {
    Fingerprint f;
    f.time = Time::save();
    f.random = Random::state();
    f.store = Store::all();
    // Six floats per body, in the order the physics system lists them, so a changed order counts
    // as a difference too.
    if (PhysicsSystem* physics = PhysicsSystem::current())
        for (Rigidbody2D* b : physics->bodies()) {
            Vec2 p = b->position(), v = b->velocity();
            f.bodies.insert(f.bodies.end(), {p.x, p.y, b->rotation(), v.x, v.y, b->angularVelocity()});
        }
    f.objects = setup_.engine->objectCount();
    f.records = Records::save();
    return f;
}

void KnockOutReplay::sceneLoading(const std::string& name, const nlohmann::json&) {
    // The snapshot, start index and scene name stay as they are on this path, so the same match
    // can be replayed again. knockOut_ is cleared because the replayed match has to reach its own
    // knock-out.
    if (restoring_) {
        // The replay's load: the match starts again from what it started from.
        restoring_ = false;
        putBack(*start_);
        knockOut_ = false;
        return;
    }
    InputTape& tape = *setup_.tape;
    // A replay reaches back no further than this load, so older frames can go unless the whole
    // tape is wanted.
    if (tape.mode() == InputTape::Mode::Record && !setup_.keepAll) tape.dropBefore(tape.frameCount());
    scene_ = name;
    startIndex_ = tapeFrames();
    start_ = std::make_unique<Snapshot>(take());
    // A page or a video of the phone side open across the load would not be
    // there again for the replay.
    startUsable_ = !setup_.phone || setup_.phone->idle();
    knockOut_ = false;
}

bool KnockOutReplay::knockOutReplayable() const {
    // While replaying, the end screen reads what it read in the match.
    if (gRunning) return knockOut_;
    // The phone side has to be idle at both ends: startUsable_ holds the answer from the load,
    // idle() gives the one for now.
    return knockOut_ && start_ && startUsable_ && !setup_.tape->full() && (!setup_.phone || setup_.phone->idle());
}

void KnockOutReplay::replayKnockOut() {
    // Just notes the wish. run() does the work, since it reloads the scene and drives
    // engine.frame() itself.
    if (!gRunning && knockOutReplayable()) requested_ = true;
}

void KnockOutReplay::run(const std::function<bool()>& quit) {
    requested_ = false;
    // Tested again, as things may have changed since the request was noted.
    if (!knockOutReplayable()) return;
    Engine& engine = *setup_.engine;
    GfxSystem* gfx = GfxSystem::current();
    InputTape* live = InputTape::active();
    const std::uint64_t frames = tapeFrames() - startIndex_;
    InputTape match = setup_.tape->slice(startIndex_, frames);
    const double matchStart = start_->time.unscaledTime;
    // The shown stretch is clamped to the match: it starts at the load if the knock-out came
    // sooner than kLead after it, and ends no later than the present moment.
    const double from = std::max(matchStart, knockOutAt_ - kLead);
    const double to = std::min(Time::unscaledTime(), knockOutAt_ + kTail);
    const double knockOut = knockOutAt_;
    ++runs_;
    Events::emit("replay", {{"state", "start"}, {"from", from}, {"to", to}, {"knockOut", knockOut}});

    // Both must be read before the reload, which puts the store and the clock back to the match's
    // start.
    const Fingerprint before = fingerprint();
    const Store::Memory liveStore = Store::memory();
    gRunning = true;
    // The second run would otherwise repeat the match's events, sounds, vibrations and saves. The
    // start event above goes out before the mute.
    Events::setMuted(true);
    AudioListener::setSilenced(true);
    Vibration::setMuted(true);
    Store::holdSaves(true);
    InputTape::setActive(&match);
    if (gfx) gfx->setReplayView(GfxSystem::ReplayView::Hidden);

    // Tells sceneLoading that this load is the replay's, so it restores the snapshot and does not
    // take a new one.
    restoring_ = true;
    bool loaded = engine.loadSceneNow(scene_);
    restoring_ = false;
    struct Shot {
        std::string path;
        double at;
    };
    // Events are muted during the replay, so pictures are remembered here and announced
    // afterwards.
    std::vector<Shot> shots;
    // A failed load skips the loop but still passes through the clean-up below.
    bool skipped = false, aborted = !loaded;
    double nextShot = from;
    using Clock = std::chrono::steady_clock;
    auto shownSince = Clock::now();
    double shownSeconds = 0;
    double dt = 0;
    std::uint64_t played = 0;
    while (loaded && match.nextFrame(dt)) {
        // The clock this frame will read (the frame adds dt first).
        const double at = Time::unscaledTime() + dt;
        // The small margin keeps rounding from dropping a frame that falls right on either edge.
        // After a skip the remaining frames still run, hidden and without waiting.
        const bool shown = !skipped && at >= from - 1e-9 && at <= to + 1e-9;
        auto view = shown ? GfxSystem::ReplayView::Shown : GfxSystem::ReplayView::Hidden;
        if (gfx && gfx->replayView() != view) {
            gfx->setReplayView(view, tr("replay.caption"), tr("replay.skip"));
            if (shown) {
                shownSince = Clock::now();
                shownSeconds = 0;
            }
        }
        engine.frame(dt);
        ++played;
        // One picture at most per frame. With every at 0.5 and the next due at 10.5, a frame at
        // 11.2 takes one and moves the next to 11.5.
        if (shown && gfx && !setup_.window && !setup_.screenshots.empty() && at + 1e-9 >= nextShot) {
            char name[64];
            std::snprintf(name, sizeof name, "replay%d_%06llu.png", runs_, static_cast<unsigned long long>(played));
            std::string path = Files::join(setup_.screenshots, name);
            gfx->render();
            if (gfx->savePng(path)) shots.push_back({path, at});
            while (nextShot <= at + 1e-9) nextShot += setup_.every;
        }
        if (shown && setup_.window) {
            // Due times add up from the first shown frame, so time spent on rendering does not
            // pile up. With a dt of 0.02 and a kSlow of 2, the tenth frame is held until 0.4 s.
            shownSeconds += dt * kSlow;
            std::this_thread::sleep_until(shownSince + std::chrono::duration<double>(shownSeconds));
            if (gfx && gfx->skipAsked()) skipped = true;
        }
        // Leaves the match part-way; same is then false, but no error is logged.
        if (quit && quit()) {
            aborted = true;
            break;
        }
    }

    if (gfx) gfx->setReplayView(GfxSystem::ReplayView::Live);
    InputTape::setActive(live);
    Store::holdSaves(false);
    Vibration::setMuted(false);
    AudioListener::setSilenced(false);
    Events::setMuted(false);
    gRunning = false;

    // Compared before the live store is put back, because the store is part of the fingerprint and
    // must be the replay's own.
    const bool same = !aborted && played == frames && fingerprint() == before;
    if (!same && !aborted)
        Log::error("the replay of the knock-out did not come back to the same game (" + std::to_string(played) + " of " +
                   std::to_string(frames) + " frames)");
    // Progress is the match's as played, whatever the replay did.
    Store::restoreMemory(liveStore);
    for (const Shot& s : shots) Events::emit("screenshot", {{"path", s.path}, {"replay", true}, {"at", s.at}});
    Events::emit("replay", {{"state", "end"}, {"same", same}, {"frames", played}, {"shots", shots.size()}});
}

}  // namespace brunthe
