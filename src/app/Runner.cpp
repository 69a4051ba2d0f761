#include "Runner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "ADManager.h"
#include "BoardClient.h"
#include "Boot.h"
#include "CoreSummaries.h"
#include "Engine.h"
#include "Events.h"
#include "Files.h"
#include "Input.h"
#include "Log.h"
#include "Phone.h"
#include "RunConfig.h"
#include "ScriptedInput.h"
#include "SimulatedPhone.h"
#include "UiInspect.h"
#include "ZkManager.h"
#include "Store.h"
#include "Systems.h"
#include "Time.h"

namespace brunthe {

namespace {

constexpr int kBadArguments = 2;
constexpr int kContentError = 3;

struct Options {
    bool headless = false;
    std::string scene;
    double seconds = -1;
    long frames = -1;
    double dt = 1.0 / 60.0;
    unsigned long long seed = 1;
    std::string dataDir, date, input, events, summary;
    // The simulated phone side's ad answers: --ads, then each --ad in order.
    Zk::SimulatedPhone::AdSetting ads = Zk::SimulatedPhone::AdSetting::Ready;
    std::vector<std::string> adFlags;
    std::vector<std::pair<std::string, Zk::SimulatedPhone::AdSetting>> adPositions;
};

// Flags that take a value, and flags that stand alone.
const char* const kValued[] = {"scene", "seconds", "frames", "dt", "seed", "data-dir", "date", "input",
                               "events", "summary", "screenshots", "every", "channel", "ads", "ad", "boards"};
const char* const kSwitches[] = {"headless", "autoplay", "sucai"};

void usage() {
    std::fprintf(stderr,
                 "usage: brunthe [--headless] [--scene NAME] [--seconds S | --frames N] [--dt SEC] [--seed N]\n"
                 "               [--data-dir DIR] [--date YYYY-MM-DD] [--input FILE] [--events FILE]\n"
                 "               [--summary FILE] [--screenshots DIR --every SEC] [--autoplay]\n"
                 "               [--channel NAME] [--sucai] [--ads ready|notready|fail]\n"
                 "               [--ad POSITION=ready|notready|fail ...] [--boards http://HOST:PORT]\n");
}

bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == 0 && std::isfinite(out);
}

bool parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            error = "unexpected argument '" + a + "'";
            return false;
        }
        std::string flag = a.substr(2);
        bool valued = false, known = false;
        for (auto* v : kValued)
            if (flag == v) valued = known = true;
        for (auto* v : kSwitches)
            if (flag == v) known = true;
        if (!known) {
            error = "unknown flag '" + a + "'";
            return false;
        }
        std::string value = "1";
        if (valued) {
            if (i + 1 >= argc) {
                error = "flag '" + a + "' needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (flag == "ad") o.adFlags.push_back(value);  // repeatable
        RunConfig::set(flag, value);
    }
    o.headless = RunConfig::has("headless");
    o.scene = RunConfig::get("scene");
    o.dataDir = RunConfig::get("data-dir");
    o.date = RunConfig::get("date");
    o.input = RunConfig::get("input");
    o.events = RunConfig::get("events");
    o.summary = RunConfig::get("summary");
    double d = 0;
    if (RunConfig::has("seconds")) {
        if (!parseNumber(RunConfig::get("seconds"), d) || d < 0) return error = "--seconds needs a number >= 0", false;
        o.seconds = d;
    }
    if (RunConfig::has("frames")) {
        if (!parseNumber(RunConfig::get("frames"), d) || d < 0 || d != std::floor(d))
            return error = "--frames needs a whole number >= 0", false;
        o.frames = static_cast<long>(d);
    }
    if (RunConfig::has("dt")) {
        if (!parseNumber(RunConfig::get("dt"), d) || d <= 0 || d > 1) return error = "--dt needs seconds in (0, 1]", false;
        o.dt = d;
    }
    if (RunConfig::has("seed")) {
        if (!parseNumber(RunConfig::get("seed"), d) || d < 0 || d != std::floor(d))
            return error = "--seed needs a whole number >= 0", false;
        o.seed = static_cast<unsigned long long>(d);
    }
    if (RunConfig::has("every")) {
        if (!parseNumber(RunConfig::get("every"), d) || d <= 0) return error = "--every needs seconds > 0", false;
    }
    if (RunConfig::has("ads") && !Zk::SimulatedPhone::parseSetting(RunConfig::get("ads"), o.ads))
        return error = "--ads needs ready, notready or fail", false;
    for (const std::string& a : o.adFlags) {
        std::string position;
        Zk::SimulatedPhone::AdSetting s = Zk::SimulatedPhone::AdSetting::Ready;
        if (!Zk::SimulatedPhone::parsePositionSetting(a, position, s))
            return error = "--ad needs POSITION=ready, notready or fail, not '" + a + "'", false;
        o.adPositions.emplace_back(position, s);
    }
    if (RunConfig::has("boards") && !BoardClient::validAddress(RunConfig::get("boards")))
        return error = "--boards needs a board server's address, http://HOST:PORT", false;
    if (!o.date.empty()) {
        int y = 0, m = 0, day = 0;
        char extra = 0;
        if (std::sscanf(o.date.c_str(), "%d-%d-%d%c", &y, &m, &day, &extra) != 3 || m < 1 || m > 12 || day < 1 ||
            day > 31)
            return error = "--date needs YYYY-MM-DD", false;
        LocalDate::setOverride({y, m, day});
    }
    if (o.headless && o.seconds < 0 && o.frames < 0) return error = "--headless needs --seconds or --frames", false;
    if (o.seconds >= 0 && o.frames >= 0) return error = "give --seconds or --frames, not both", false;
    return true;
}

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
    return Files::writeText(path, s.dump(2) + "\n");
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

}  // namespace

int runMain(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) {
        std::fprintf(stderr, "brunthe: %s\n", error.c_str());
        usage();
        return kBadArguments;
    }
    RunConfig::headless = o.headless;

    if (!o.events.empty() && !Events::open(o.events)) {
        std::fprintf(stderr, "brunthe: cannot write events to '%s'\n", o.events.c_str());
        return kBadArguments;
    }
    if (o.headless) {
        // Headless lines go to the event log; errors also reach the terminal.
        Log::setSink([](LogLevel level, const std::string& msg) {
            Events::emit("log", {{"level", Log::levelName(level)}, {"msg", msg}});
            if (level == LogLevel::Error) std::fprintf(stderr, "[error] %s\n", msg.c_str());
        });
    }

    Time::reset();
    Input::reset();
    Random::seed(o.seed);
    if (!o.dataDir.empty()) Files::setDataFolder(o.dataDir);
    Files::makeFolders(Files::dataFolder());
    Store::open(Files::dataFolder());

    int code = 0;
    {
        Engine engine;
        Systems systems(engine, o.headless);
        ScriptedInput script;
        if (!o.input.empty()) {
            if (!script.load(o.input, error)) {
                std::fprintf(stderr, "brunthe: %s\n", error.c_str());
                Events::close();
                Store::close();
                return kBadArguments;
            }
        }
        engine.addSystem(&script);
        TimeScaleWatch watch;
        engine.addSystem(&watch);
        registerCoreSummaries();
        registerGameSummaries();

        // The phone side: simulated, answering what the flags say.
        Zk::resetServicesForNewRun();
        Zk::SimulatedPhone phone(systems.hasWindow());
        phone.channel = RunConfig::get("channel");
        phone.setAll(o.ads);
        for (auto& [position, s] : o.adPositions) phone.setPosition(position, s);
        Phone::setTransport(&phone);
        engine.addSystem(&phone);

        setBootSucai(RunConfig::has("sucai"));
        std::string scene = firstScene(engine, o);
        if (scene.empty()) {
            std::fprintf(stderr, "brunthe: no scene to start (content/scenes.json lists none)\n");
            code = kContentError;
        } else {
            FirstRunResult boot = bootScene(scene);
            Events::addSummary("boot", [boot] {
                return nlohmann::json{{"channel", boot.channel}, {"titleText", boot.titleText},
                                      {"loadLevel", boot.loadLevel}, {"firstTimePlayGame", boot.firstTimePlayGame}};
            });
            if (!engine.loadSceneNow(scene)) {
                std::fprintf(stderr, "brunthe: scene '%s' could not be loaded (see the log)\n", scene.c_str());
                code = kContentError;
            }
        }

        if (code == 0) {
            if (o.headless) {
                long frames = o.frames >= 0 ? o.frames : static_cast<long>(std::llround(o.seconds / o.dt));
                for (long f = 0; f < frames; ++f) engine.frame(o.dt);
            } else {
                using Clock = std::chrono::steady_clock;
                auto last = Clock::now();
                long frame = 0;
                while (!systems.quitRequested()) {
                    auto now = Clock::now();
                    double dt = std::chrono::duration<double>(now - last).count();
                    last = now;
                    engine.frame(dt);
                    ++frame;
                    if (o.frames >= 0 && frame >= o.frames) break;
                    if (o.seconds >= 0 && Time::unscaledTime() >= o.seconds) break;
                    if (!systems.hasWindow()) std::this_thread::sleep_for(std::chrono::milliseconds(16));
                }
            }
        }
        if (!o.summary.empty() && !writeSummary(o.summary, engine)) {
            std::fprintf(stderr, "brunthe: cannot write the summary to '%s'\n", o.summary.c_str());
            if (code == 0) code = kBadArguments;
        }
        engine.removeSystem(&phone);
        engine.removeSystem(&watch);
        engine.removeSystem(&script);
    }
    Store::close();
    Events::close();
    return code;
}

}  // namespace brunthe
