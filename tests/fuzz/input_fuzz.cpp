// The runner's input-script loader, and the actions of a script it accepts
// applied over a few frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine.h"
#include "Input.h"
#include "Log.h"
#include "ScriptedInput.h"
#include "Time.h"

using namespace brunthe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (Log::setSink({}), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    ScriptedInput script;
    std::string error;
    if (!script.loadText(text, error)) return 0;
    Time::reset();
    Input::reset();
    Engine engine;
    engine.createObject("Canvas");
    engine.addSystem(&script);
    for (int f = 0; f < 4; ++f) engine.frame(1.0);
    engine.removeSystem(&script);
    return 0;
}
