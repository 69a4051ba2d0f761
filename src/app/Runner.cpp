#include "Runner.h"

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ADManager.h"
#include "Audio.h"
#include "BadLogic.h"
#include "Background.h"
#include "BoardService.h"
#include "BoardClient.h"
#include "Boot.h"
#include "BrowserPage.h"
#include "ContentCheck.h"
#include "EndlessCrowd.h"
#include "Engine.h"
#include "Events.h"
#include "Files.h"
#include "GfxSystem.h"
#include "AutoPlay.h"
#include "Input.h"
#include "InputTape.h"
#include "KnockOutReplay.h"
#include "Log.h"
#include "OnlineMatch.h"
#include "OnlineRoom.h"
#include "Phone.h"
#include "Recording.h"
#include "Records.h"
#include "Samples.h"
#include "RunConfig.h"
#include "RunnerFlags.h"
#include "ScriptedInput.h"
#include "SimulatedLobby.h"
#include "SceneNames.h"
#include "SimulatedPhone.h"
#include "UiInspect.h"
#include "XyxManager.h"
#include "ZkManager.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Systems.h"
#include "Texts.h"
#include "Time.h"
#include "TitleFlow.h"
#include "Version.h"

namespace brunthe {

namespace {

constexpr int kBadArguments = 2;
constexpr int kContentError = 3;
constexpr int kOnlineEndedEarly = 4;  // no room, or the online match ended in a desync or a lost room

using runner::Flag;
using runner::flagNamed;
using runner::kMatchTapeFrames;
using runner::kMaxFrames;
using runner::Options;
using runner::parse;
using runner::usage;

std::string firstScene(Engine& engine, const Options& o) {
    if (!o.scene.empty()) return o.scene;
    auto& list = engine.buildList();
    return list.empty() ? std::string() : list.front();
}

bool writeSummary(const std::string& path, Engine& engine) {
    nlohmann::json s = Events::summary();
    s["scene"] = engine.sceneName();
    s["frame"] = Time::frameCount();
    s["realTime"] = Time::unscaledTime();
    s["gameTime"] = Time::time();
    s["timeScale"] = Store::decimal(Time::timeScale);
    nlohmann::json store = nlohmann::json::object();
    for (auto& [k, v] : Store::all()) {
        if (auto* i = std::get_if<int>(&v))
            store[k] = {{"kind", "int"}, {"value", *i}};
        else if (auto* f = std::get_if<float>(&v))
            store[k] = {{"kind", "float"}, {"value", Store::decimal(*f)}};
        else
            store[k] = {{"kind", "text"}, {"value", std::get<std::string>(v)}};
    }
    s["store"] = store;
    // A store damaged from outside may hold text that is not UTF-8.
    return Files::writeText(path, s.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

// Time-scale changes are events of their own.
class TimeScaleWatch : public EngineSystem {
public:
    void endFrame() override {
        if (Time::timeScale != last_) {
            last_ = Time::timeScale;
            Events::emit("timescale", {{"value", last_}});
        }
    }

private:
    float last_ = 1.0f;
};

std::string dateText(const LocalDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// Takes the run from a recording: the flags it kept go through the same
// checks as the command line's. False with `error` set.
bool applyRecording(const Recording& rec, Options& o, std::string& error) {
    if (rec.dt && o.dtGiven && o.dt != *rec.dt)
        return error = "recorded with --dt " + nlohmann::json(*rec.dt).dump() + "; this run's frame time is --dt " +
                       nlohmann::json(o.dt).dump() + ", which cannot replay it",
               false;
    if (!rec.dt && o.dtGiven)
        return error = "recorded in a window, each frame with its own time step; leave out --dt", false;
    if (rec.dt) o.dt = *rec.dt;
    o.scene = rec.scene;
    o.seed = rec.seed;
    for (auto& [name, value] : rec.flags) {
        const Flag* flag = flagNamed(name);
        std::string why, v = value.value_or("1");
        if (!flag || (flag->value != nullptr) != value.has_value())
            return error = "flag --" + name + (value ? " takes no value" : " needs a value"), false;
        if (!flag->read(v, o, why)) return error = "flag --" + name + " '" + v + "': " + why, false;
        RunConfig::set(name, v);
    }
    return true;
}

// Writes the recording when the run ends (and a first one with no frames when
// it starts, so the file is known to be writable and is a recording at once).
bool saveRecording(const std::string& path, Recording& rec) {
    if (rec.save(path)) return true;
    std::fprintf(stderr, "brunthe: cannot write the recording to '%s'\n", path.c_str());
    return false;
}

// The command line, and the recording a replay names: everything they name is
// checked before anything runs or is written. False when the run must not start.
bool readArguments(int argc, char** argv, Options& o, Recording& replay) {
    std::string error;
    bool showUsage = false;
    if (!parse(argc, argv, o, error, showUsage)) {
        if (showUsage && error.empty()) {
            usage(stdout);  // --help: the usage, and nothing runs
            o.helpOnly = true;
            return true;
        }
        std::fprintf(stderr, "brunthe: %s\n", error.c_str());
        if (showUsage) usage();
        return false;
    }
    if (o.replay.empty()) return true;
    bool ok = replay.load(o.replay, error);
    if (ok && !applyRecording(replay, o, error)) {
        error = o.replay + ": " + error;
        ok = false;
    }
    if (!ok) std::fprintf(stderr, "brunthe: --replay %s\n", error.c_str());
    return ok;
}

// --write-clips: the clips are written and nothing runs.
int writeClips(const Options& o) {
    int n = AudioClips::writeAll(o.writeClips);
    if (n < 0) {
        std::fprintf(stderr, "brunthe: cannot write the clips to '%s'\n", o.writeClips.c_str());
        return kBadArguments;
    }
    std::printf("%d clips written to %s\n", n, o.writeClips.c_str());
    return 0;
}

// The scripted input and the files the run writes as it goes. False when one
// cannot be read or opened.
bool openInputsAndLogs(const Options& o, const Recording& replay, ScriptedInput& script, Samples& samples) {
    std::string error;
    if (!o.input.empty() && !script.load(o.input, error)) {
        std::fprintf(stderr, "brunthe: --input %s\n", error.c_str());
        return false;
    }
    if (!o.events.empty() && !Events::open(o.events)) {
        std::fprintf(stderr, "brunthe: cannot write events to '%s'\n", o.events.c_str());
        return false;
    }
    if (!o.samples.empty() && !samples.open(o.samples)) {
        std::fprintf(stderr, "brunthe: cannot write samples to '%s'\n", o.samples.c_str());
        return false;
    }
    // A replay logs as its recorded run did.
    if (o.replay.empty() ? o.headless : !replay.window) {
        // Headless lines go to the event log; errors also reach the terminal.
        Log::setSink([](LogLevel level, const std::string& msg) {
            Events::emit("log", {{"level", Log::levelName(level)}, {"msg", msg}});
            if (level == LogLevel::Error) std::fprintf(stderr, "[error] %s\n", msg.c_str());
        });
    }
    return true;
}

// A replay plays on the recorded store, in memory, and keeps its other files
// (caches, boards) in a folder of its own unless given one: the player's data
// is never touched. False when that folder cannot be made.
bool openData(Options& o, const Recording& replay, std::string& replayFolder) {
    if (!o.replay.empty() && o.dataDir.empty()) {
        replayFolder = Files::makeTemporaryFolder("brunthe-replay-");
        if (replayFolder.empty()) {
            std::fprintf(stderr, "brunthe: --replay: no temporary folder for the replay's files\n");
            return false;
        }
        o.dataDir = replayFolder;
    }
    if (!o.dataDir.empty()) Files::setDataFolder(o.dataDir);
    if (!o.replay.empty()) Store::openInMemory(replay.store);
    else Store::open(Files::dataFolder(), firstRunKeys());
    return true;
}

// Every run keeps its inputs: the whole run for --record, else the current
// scene's, for a replay of its match.
void startRecording(const Options& o, Recording& record) {
    record.tape.setMode(InputTape::Mode::Record);
    if (o.record.empty()) record.tape.setLimit(kMatchTapeFrames);
    if (!o.replay.empty()) return;  // a replay plays the recording's tape instead
    record.version = gameVersion();
    record.seed = o.seed;
    record.dt = o.headless ? std::optional<double>(o.dt) : std::nullopt;
    record.flags = o.playFlags;
    if (!RunConfig::has("date")) record.flags.emplace_back("date", dateText(LocalDate::today()));
    record.store = Store::all();
}

// The phone side answers what the flags say.
void setUpPhone(Zk::SimulatedPhone& phone, const Options& o) {
    phone.channel = RunConfig::get("channel");
    phone.setAll(o.ads);
    phone.promo.setting = o.promo;
    for (auto& [position, s] : o.adPositions) phone.setPosition(position, s);
    Phone::setTransport(&phone);
}

// What a recording keeps of the screen it starts on; a replay takes the
// recorded screen instead. Returns the run's exit code so far.
int noteScreen(const Options& o, const Recording& replay, Recording& record, const Systems& systems,
               const std::string& scene) {
    if (o.replay.empty()) {
        record.scene = scene;
        record.window = systems.hasWindow();
        record.screenWidth = static_cast<int>(Input::screenSize().x);
        record.screenHeight = static_cast<int>(Input::screenSize().y);
        if (!o.record.empty() && !saveRecording(o.record, record)) return kBadArguments;
    } else if (auto* gfx = GfxSystem::current()) {
        gfx->applyInput(TapeInput::of(TapeInput::Kind::Screen, false, 0, static_cast<float>(replay.screenWidth),
                                      static_cast<float>(replay.screenHeight)));
    }
    return 0;
}

// Boots and loads the first scene. Returns the run's exit code so far.
int startScene(Engine& engine, const std::string& scene, const std::function<void()>& afterBoot = {}) {
    if (scene.empty()) {
        std::fprintf(stderr, "brunthe: no scene to start (content/scenes.json lists none)\n");
        return kContentError;
    }
    if (engine.buildIndexOf(scene) < 0) {
        // Only scenes of the build list: a name is never a path into content/.
        std::fprintf(stderr, "brunthe: scene '%s' is not in the build list (content/scenes.json)\n", scene.c_str());
        return kContentError;
    }
    FirstRunResult boot = bootScene(scene);
    if (afterBoot) afterBoot();
    Events::addSummary("boot", [boot] {
        // A title scene ran the set-up itself: its result is the boot's.
        const FirstRunResult& b = StartManager::setupRan ? StartManager::firstSetup : boot;
        return nlohmann::json{{"channel", b.channel}, {"titleText", b.titleText},
                              {"loadLevel", b.loadLevel}, {"firstTimePlayGame", b.firstTimePlayGame}};
    });
    if (!engine.loadSceneNow(scene)) {
        std::fprintf(stderr, "brunthe: scene '%s' could not be loaded (see the log)\n", scene.c_str());
        return kContentError;
    }
    return 0;
}

using Clock = std::chrono::steady_clock;

// The recorded frames, as fast as possible headless; in a window at the pace
// they were recorded.
void playReplay(const Options& o, Engine& engine, InputTape& tape, const Systems& systems, KnockOutReplay& replayer,
                const std::function<bool()>& quit) {
    auto began = Clock::now();
    double dt = 0, played = 0;
    while (tape.nextFrame(dt) && !systems.quitRequested()) {
        engine.frame(dt);
        if (replayer.requested()) {
            auto before = Clock::now();
            replayer.run(quit);
            began += Clock::now() - before;
        }
        played += dt;
        if (!o.headless) std::this_thread::sleep_until(began + std::chrono::duration<double>(played));
    }
}

// Headless: every frame advances by --dt.
void playHeadless(const Options& o, Engine& engine, InputTape& tape, const Systems& systems,
                  KnockOutReplay& replayer, const std::function<bool()>& quit, OnlineMatch* online) {
    // parse() bounded both counts by kMaxFrames.
    long long frames = o.frames >= 0 ? o.frames : std::llround(o.seconds / o.dt);
    // An exit chosen in the game ends the run early, as it ends the game.
    for (long long f = 0; f < frames && !systems.quitRequested(); ++f) {
        // Online, a frame runs with both players' sticks for it, waited for here.
        if (online) online->waitForFrame(static_cast<std::uint64_t>(f));
        OnlineRoom* room = OnlineRoom::Instance.get();
        if (room) room->startMatchIfDue(engine);
        if (room && room->match()) room->match()->waitForFrame(room->frame());
        tape.beginFrame(o.dt);
        engine.frame(o.dt);
        if (room) room->frameDone();
        if (online) {
            online->afterFrame(static_cast<std::uint64_t>(f));
            if (online->endedEarly()) break;
        }
        if (replayer.requested()) replayer.run(quit);
    }
}

// A window: every frame advances by the wall time since the last.
// noexcept, as runEngine: the browser build suspends the whole call chain from
// main to the frame hand-back, which it can only do through plain calls (a
// call that may throw, with something to clean up, goes through a JavaScript
// wrapper there). Nothing catches an exception out of them in any build.
void playWindow(const Options& o, Engine& engine, InputTape& tape, const Systems& systems, KnockOutReplay& replayer,
                const std::function<bool()>& quit) noexcept {
    auto last = Clock::now();
    long long frame = 0;
    double owed = 0;  // an online match's wall time not yet run as frames
    while (!systems.quitRequested()) {
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        OnlineRoom* room = OnlineRoom::Instance.get();
        if (room) room->startMatchIfDue(engine);
        if (room && room->match() && !room->match()->over()) {
            // Online, every frame is a sixtieth, run at the wall clock's pace
            // and only with both players' sticks; meanwhile the window is shown
            // and its events taken in.
            constexpr double kOnlineFrame = 1.0 / 60;
            owed = std::min(owed + dt, 4 * kOnlineFrame);
            if (owed < kOnlineFrame ||
                room->match()->beforeFrame(room->frame()) == OnlineMatch::Step::Hold) {
                if (GfxSystem* gfx = GfxSystem::current()) gfx->holdFrame();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            owed -= kOnlineFrame;
            dt = kOnlineFrame;
        }
        tape.beginFrame(dt);
        engine.frame(dt);
        if (room) room->frameDone();
        if (replayer.requested()) {
            replayer.run(quit);
            // The wall time the replay took is not the game's.
            last = Clock::now();
        }
        ++frame;
        if (o.frames >= 0 && frame >= o.frames) break;
        if (o.seconds >= 0 && Time::unscaledTime() >= o.seconds) break;
        if (!systems.hasWindow()) std::this_thread::sleep_for(std::chrono::milliseconds(16));
        page::waitForNextFrame();  // the browser build gives the page back to the browser
    }
}

// Joins or opens the room before anything runs; a joiner takes the creator's
// fight. Returns the run's exit code so far.
int openOnline(Options& o, std::unique_ptr<OnlineMatch>& online, Recording& record) {
    OnlineMatch::Config config;
    config.server = o.online;
    config.room = o.room;
    config.dt = o.dt;
    config.fixedDelay = o.inputDelay;
    config.dropAt = o.dropAt;
    config.dropFor = o.dropFor;
    config.saveRecording = [&record](const std::string& path) { return record.save(path); };
    if (o.room == "new" && o.scene.empty()) o.scene = std::string(scenes::kTwoPlayer);
    nlohmann::json setup = o.room == "new" ? OnlineMatch::makeSetup(o.seed, o.scene, o.dt) : nlohmann::json();
    online = std::make_unique<OnlineMatch>(config);
    std::string error;
    if (!online->connectAndWait(setup, 60, error)) {
        std::fprintf(stderr, "brunthe: --online: %s\n", error.c_str());
        return kOnlineEndedEarly;
    }
    if (o.room != "new") {
        if (!OnlineMatch::readSetup(online->session().setup(), o.seed, o.scene, o.dt)) {
            std::fprintf(stderr, "brunthe: --online: the room's setup is not one this game can run\n");
            return kOnlineEndedEarly;
        }
        online->setFrameTime(o.dt);
    }
    Random::seed(o.seed);
    // The autoplay driver of one side must not draw from the fight's chance.
    AutoPlay::ownChance = true;
    return 0;
}

// Prints every fault of the content, one line each; false when there is any.
bool contentIsWhole(Engine& engine) {
    std::vector<std::string> faults = checkContent(engine);
    for (auto& f : faults) std::fprintf(stderr, "brunthe: %s\n", f.c_str());
    return faults.empty();
}

// --check-content: the check, and nothing runs or is written.
int checkContentOnly() {
    Engine engine;
    Systems systems(engine, true);
    if (!contentIsWhole(engine)) return kContentError;
    std::printf("brunthe: the content is whole\n");
    return 0;
}

// The shown language: --lang, else the stored choice, else (in a window) the
// system's preferred locale; a headless run without either shows Chinese, the
// same on every machine.
void chooseLanguage(const Options& o) {
    std::string code = o.lang;
    if (code.empty()) code = Store::getString(keys::LANGUAGE);
    if (!Texts::known(code) && !o.headless) {
        code = Texts::fromLocales(GfxSystem::preferredLocales());
        if (code.empty()) code = "en";
    }
    if (!Texts::known(code)) code = "zh";
    Texts::setLanguage(code);
}

// The engine's life: its systems, the phone side, the first scene and the
// frames. Returns the run's exit code.
int runEngine(const Options& o, Recording& replay, Recording& record, ScriptedInput& script, Samples& samples,
              OnlineMatch* online) noexcept {
    InputTape& tape = o.replay.empty() ? record.tape : replay.tape;
    Engine engine;
    Systems systems(engine, o.headless);
    chooseLanguage(o);
    if (o.width > 0)
        if (GfxSystem* g = GfxSystem::current()) g->resize(o.width, o.height);  // a window keeps its own size
    // Every file before the first frame: a fault stops the run, not a scene later.
    if (!contentIsWhole(engine)) return kContentError;
    engine.addSystem(&script);
    TimeScaleWatch watch;
    engine.addSystem(&watch);
    engine.addSystem(&samples);
    // --crowd N (a recording's too): the endless match kept at N living enemies.
    std::optional<EndlessCrowd> crowd;
    if (RunConfig::has("crowd")) {
        crowd.emplace(engine, static_cast<int>(RunConfig::getNumber("crowd", 1)));
        engine.addSystem(&*crowd);
    }
    Records::addSummaries();
    registerGameSummaries();
    registerBoardsSummary();
    Social::reset();
    // Work off the game loop (downloads, board requests) is waited for at its
    // first poll, so a headless run gives the same frames on any machine.
    background::setSettled(o.headless);

    // The phone side: simulated (a replay's as in the recorded run: with pages
    // and videos drawn when it had a window).
    Zk::resetServicesForNewRun();
    XyxManager::resetForNewRun();
    Zk::SimulatedPhone phone(o.replay.empty() ? systems.hasWindow() : replay.window);
    setUpPhone(phone, o);
    engine.addSystem(&phone);

    setBootSucai(RunConfig::has("sucai"));
    std::string scene = firstScene(engine, o);
    int code = noteScreen(o, replay, record, systems, scene);
    // The match of each scene load can show its last knock-out again; the
    // tape keeps its frames (without --record only the current scene's).
    KnockOutReplay replayer({.engine = &engine,
                             .tape = &tape,
                             .script = &script,
                             .phone = &phone,
                             .keepAll = !o.record.empty(),
                             .screenshots = o.screenshots,
                             .every = RunConfig::getNumber("every", 0.5),
                             .window = systems.hasWindow()});
    engine.addSystem(&replayer);
    std::function<bool()> quit = [&systems] { return systems.quitRequested(); };
    InputTape::setActive(&tape);
    if (online && RunConfig::has("autoplay")) {
        // The autoplay driver plays this side's player, against the other one.
        int side = online->session().side();
        engine.sceneLoaded.push_back([&engine, side](const std::string&) { OnlineMatch::addAutoPlay(engine, side); });
    }
    // Online, the fight's stored keys are the creator's from here on (a first
    // run's boot writes its own first), and the steering step follows them
    // whatever the boot did.
    std::function<void()> afterBoot;
    if (online)
        afterBoot = [online] {
            if (online->session().side() == 2) OnlineMatch::applyStoredKeys(online->session().setup());
            BadLogic::speedVelocity = Store::getFloat(keys::GAMESPEED);
        };
    if (code == 0) code = startScene(engine, scene, afterBoot);
    // The title's online panel opens rooms through this (a window; headless with --online and no --room).
    if (code == 0 && o.replay.empty() && !online && (!o.headless || !o.online.empty()))
        OnlineRoom::provide(engine, record);

    if (code == 0 && !o.replay.empty()) playReplay(o, engine, tape, systems, replayer, quit);
    else if (code == 0 && o.headless) playHeadless(o, engine, tape, systems, replayer, quit, online);
    else if (code == 0) playWindow(o, engine, tape, systems, replayer, quit);

    InputTape::setActive(nullptr);
    samples.finish();
    if (!o.record.empty() && code == 0 && !saveRecording(o.record, record)) code = kBadArguments;
    if (!o.summary.empty() && !writeSummary(o.summary, engine)) {
        std::fprintf(stderr, "brunthe: cannot write the summary to '%s'\n", o.summary.c_str());
        if (code == 0) code = kBadArguments;
    }
    if (code == 0 && online && online->endedEarly()) code = kOnlineEndedEarly;
    engine.removeSystem(&replayer);
    engine.removeSystem(&phone);
    if (crowd) engine.removeSystem(&*crowd);
    engine.removeSystem(&samples);
    engine.removeSystem(&watch);
    engine.removeSystem(&script);
    return code;
}

}  // namespace

int runMain(int argc, char** argv) {
    Options o;
    Recording replay;
    if (!readArguments(argc, argv, o, replay)) return kBadArguments;
    if (o.helpOnly) return 0;
    RunConfig::headless = o.headless;
    if (!o.writeClips.empty()) return writeClips(o);
    if (o.checkContent) return checkContentOnly();

    ScriptedInput script;
    Samples samples;
    if (!openInputsAndLogs(o, replay, script, samples)) return kBadArguments;

    Time::reset();
    Input::reset();
    Random::seed(o.seed);
    Records::resetAll();
    std::string replayFolder;
    if (!openData(o, replay, replayFolder)) return kBadArguments;
    Recording record;
    std::unique_ptr<OnlineMatch> online;
    int code = o.room.empty() ? 0 : openOnline(o, online, record);
    if (code == 0) {
        startRecording(o, record);
        code = runEngine(o, replay, record, script, samples, online.get());
    }
    online.reset();  // the room is left (what is queued goes first) while its thread may still run
    background::stopAll();  // no worker outlives the run
    Social::reset();
    Store::close();
    Events::close();
    Files::removeFolder(replayFolder);
    return code;
}

}  // namespace brunthe
