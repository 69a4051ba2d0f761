// The recording reader (--replay), and the frames of a recording it accepts
// played into a headless drawing system and the script's system. A seed names
// the version as "@VERSION@", which becomes this build's, so the fuzzer gets
// past the version check that refuses every other build's files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine.h"
#include "GfxSystem.h"
#include "Input.h"
#include "InputTape.h"
#include "Joystick.h"
#include "Log.h"
#include "Recording.h"
#include "ScriptedInput.h"
#include "Time.h"
#include "Ui.h"
#include "Version.h"

using namespace brunthe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (Log::setSink({}), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("@VERSION@"); at != std::string::npos; at = text.find("@VERSION@", at))
        text.replace(at, 9, gameVersion());
    Recording rec;
    std::string error;
    if (!rec.parse(text, error)) return 0;
    Time::reset();
    Input::reset();
    InputDevices::reset();
    Ui::reset();
    {
        Engine engine;
        engine.createObject("Canvas");
        GfxSystem gfx(GfxOptions{.headless = true, .width = 320, .height = 240});
        ScriptedInput script;
        engine.addSystem(&gfx);
        engine.addSystem(&script);
        InputTape::setActive(&rec.tape);
        double dt = 0;
        for (int f = 0; f < 8 && rec.tape.nextFrame(dt); ++f) engine.frame(dt);
        InputTape::setActive(nullptr);
        engine.removeSystem(&script);
        engine.removeSystem(&gfx);
    }
    Ui::reset();
    InputDevices::reset();
    return 0;
}
