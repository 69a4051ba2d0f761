#pragma once
// Information, warning and error lines. The window build writes them to stderr;
// the headless runner routes them into its event log; unit tests keep them quiet.
#include <functional>
#include <string>

namespace brunthe {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void info(const std::string& msg);
    static void warning(const std::string& msg);
    static void error(const std::string& msg);
    static void write(LogLevel level, const std::string& msg);

    // Replaces where lines go; an empty sink drops them. Returns the previous sink.
    static Sink setSink(Sink sink);
    static Sink stderrSink();
    static const char* levelName(LogLevel level);
};

} // namespace brunthe
