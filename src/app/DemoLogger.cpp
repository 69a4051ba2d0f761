// A component for the Demo scene: it logs from every lifecycle hook and from a
// timed sequence, so a headless run shows the engine's order of calls.
#include "Engine.h"
#include "Log.h"
#include "Registry.h"
#include "Time.h"

namespace brunthe {

class DemoLogger : public Component {
    BRUNTHE_COMPONENT(DemoLogger)
public:
    float interval = 0.5f;  // real seconds between the sequence's lines
    int repeats = 3;
    bool logFrames = false;  // one line per update (noisy)

    void fields(FieldVisitor& f) override {
        f("interval", interval);
        f("repeats", repeats);
        f("logFrames", logFrames);
    }

    void awake() override { line("awake"); }
    void onEnable() override { line("onEnable"); }
    void start() override {
        line("start");
        startSequence(ticker());
    }
    void update() override {
        if (logFrames) line("update");
    }
    void onDisable() override { line("onDisable"); }
    void onDestroy() override { line("onDestroy"); }

private:
    void line(const std::string& what) { Log::info(gameObject()->name + " " + what); }
    Seq ticker() {
        for (int i = 1; i <= repeats; ++i) {
            co_await WaitRealtime{interval};
            line("sequence step " + std::to_string(i) + " at frame " + std::to_string(Time::frameCount()));
        }
        co_await EndOfFrame{};
        line("sequence done");
    }
};

BRUNTHE_REGISTER_COMPONENT(DemoLogger);

}  // namespace brunthe
