/*
 * Turns game events into JSON lines for an open file and for one in-process listener, and collects
 * named summary sections from registered providers. Both halves keep their data in one shared
 * state without a lock, so calls belong on one thread. Muting stops events only: providers still
 * run whenever the summary is asked for.
 */
#include "Events.h"

#include <cstdio>
#include <map>

#include "Time.h"

namespace brunthe {

namespace {
struct State {
    std::FILE* file = nullptr;
    Events::Listener listener;
    std::vector<std::pair<std::string, Events::Provider>> providers;
    bool muted = false;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

bool Events::open(const std::string& path) {
    close();
    state().file = std::fopen(path.c_str(), "w");
    return state().file != nullptr;
}

void Events::close() {
    if (state().file) std::fclose(state().file);
    state().file = nullptr;
}

bool Events::enabled() { return !state().muted && (state().file || state().listener); }

void Events::setMuted(bool muted) { state().muted = muted; }
bool Events::muted() { return state().muted; }

void Events::emit(const std::string& kind, nlohmann::json fields) {
    auto& s = state();
    if (s.muted || (!s.file && !s.listener)) return;
    nlohmann::json line = nlohmann::json::object();
    line["t"] = Time::unscaledTime();
    line["frame"] = Time::frameCount();
    line["ev"] = kind;
    // Fields go in after the stamps, so one named t, frame or ev replaces the stamp. Anything but
    // an object is left out.
    if (fields.is_object())
        for (auto& [k, v] : fields.items()) line[k] = v;
    if (s.listener) s.listener(line);
    if (s.file) {
        // The replace handler swaps invalid UTF-8 for U+FFFD, where the default one would throw
        // out of emit().
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), s.file);
    }
}

void Events::flush() {
    if (state().file) std::fflush(state().file);
}

void Events::setListener(Listener l) { state().listener = std::move(l); }

void Events::addSummary(const std::string& name, Provider p) {
    for (auto& entry : state().providers)
        if (entry.first == name) {
            entry.second = std::move(p);
            return;
        }
    state().providers.emplace_back(name, std::move(p));
}

void Events::clearSummaries() { state().providers.clear(); }

nlohmann::json Events::summary() {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [name, p] : state().providers) out[name] = p();
    return out;
}

}  // namespace brunthe
