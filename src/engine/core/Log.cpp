/*
 * Records log lines in one shared, bounded capture and, while the console is on, prints them too.
 * Info and Error both go through Write, which stamps the current frame number. The searches read
 * only the capture, so they cannot find a line it has dropped.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/RunRecord.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Keep the capture bounded: a long play session must not grow memory without limit.
constexpr size_t kMaxCaptured = 20000;
struct LogState {
    RunRecord<LogEntry> entries{kMaxCaptured};
    bool console = true;
};
// Built on first use, so logging also works from other files' static initialisers.
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

void Log::Info(const std::string& text) {
    Write(LogLevel::Info, text);
}
void Log::Error(const std::string& text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, const std::string& text) {
    LogState& s = State();
    s.entries.Add({Time::frameCount, level, text});
    if (s.console) {
        std::FILE* out = level == LogLevel::Error ? stderr : stdout;
        std::fprintf(out, "[%s] %s\n", level == LogLevel::Error ? "error" : "info", text.c_str());
        // Flushed per line, so output shows at once and is not lost in the buffer if the process
        // dies.
        std::fflush(out);
    }
}

const std::vector<LogEntry>& Log::Captured() {
    return State().entries.items();
}
long Log::CapturedDropped() {
    return State().entries.dropped();
}
void Log::SetConsole(bool enabled) {
    State().console = enabled;
}
bool Log::Console() {
    return State().console;
}
void Log::Reset() {
    State().entries.Clear();
    State().console = true;
}
bool Log::Contains(const std::string& needle) {
    for (const auto& e : State().entries.items())
        if (e.text.find(needle) != std::string::npos) return true;
    return false;
}
bool Log::ContainsError(const std::string& needle) {
    for (const auto& e : State().entries.items())
        if (e.level == LogLevel::Error && e.text.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace engine
