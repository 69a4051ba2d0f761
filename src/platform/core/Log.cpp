/*
 * Sends log lines to one process-wide, replaceable sink: info(), warning() and error() pass
 * through write(), which calls whatever sink() holds at that moment.
 */
#include "Log.h"

#include <cstdio>

namespace brunthe {

namespace {
// Built on first use, so a line logged while other static objects are being constructed still
// finds a working sink.
Log::Sink& sink() {
    static Log::Sink s = Log::stderrSink();
    return s;
}
}  // namespace

const char* Log::levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

Log::Sink Log::stderrSink() {
    return [](LogLevel level, const std::string& msg) {
        std::fprintf(stderr, "[%s] %s\n", levelName(level), msg.c_str());
    };
}

void Log::write(LogLevel level, const std::string& msg) {
    if (auto& s = sink()) s(level, msg);
}
void Log::info(const std::string& msg) { write(LogLevel::Info, msg); }
void Log::warning(const std::string& msg) { write(LogLevel::Warning, msg); }
void Log::error(const std::string& msg) { write(LogLevel::Error, msg); }

Log::Sink Log::setSink(Sink s) {
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

}  // namespace brunthe
