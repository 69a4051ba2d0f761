#pragma once
// The headless runner's event log (JSON lines) and end-of-run summary.
// Game code emits events whether or not a log is open; without one they cost
// a branch. Kinds are additive: tests outside the project read them.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace brunthe {

class Events {
public:
    // Opens the JSON-lines file; every emit() then writes one line
    // {"t": realTime, "frame": frameCount, "ev": kind, ...fields}.
    static bool open(const std::string& path);
    static void close();
    static bool enabled();
    // While muted nothing is written or heard (a match replayed silently).
    static void setMuted(bool muted);
    static bool muted();
    static void emit(const std::string& kind, nlohmann::json fields = nlohmann::json::object());
    // What was written so far reaches the file now (another process may be waiting for a line).
    static void flush();

    // Extra in-process listener (tests): sees every event, also with no file open.
    using Listener = std::function<void(const nlohmann::json&)>;
    static void setListener(Listener listener);

    // Summary sections: each provider fills summary[name] at the end of the run.
    using Provider = std::function<nlohmann::json()>;
    static void addSummary(const std::string& name, Provider provider);
    static void clearSummaries();
    static nlohmann::json summary();
};

} // namespace brunthe
