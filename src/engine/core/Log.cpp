#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Time.h"

namespace engine {

namespace {
struct LogState {
    std::vector<LogEntry> entries;
    bool console = true;
};
LogState& State() {
    static LogState state;
    return state;
}
// Keep the capture bounded: a long play session must not grow memory without limit.
constexpr size_t kMaxCaptured = 20000;
}  // namespace

void Log::Info(const std::string& text) {
    Write(LogLevel::Info, text);
}
void Log::Error(const std::string& text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, const std::string& text) {
    LogState& s = State();
    if (s.entries.size() >= kMaxCaptured)
        s.entries.erase(s.entries.begin(), s.entries.begin() + kMaxCaptured / 2);
    s.entries.push_back({Time::frameCount, level, text});
    if (s.console) {
        std::FILE* out = level == LogLevel::Error ? stderr : stdout;
        std::fprintf(out, "[%s] %s\n", level == LogLevel::Error ? "error" : "info", text.c_str());
        std::fflush(out);
    }
}

const std::vector<LogEntry>& Log::Captured() {
    return State().entries;
}
void Log::SetConsole(bool enabled) {
    State().console = enabled;
}
bool Log::Console() {
    return State().console;
}
void Log::Reset() {
    State().entries.clear();
    State().console = true;
}
bool Log::Contains(const std::string& needle) {
    for (const auto& e : State().entries)
        if (e.text.find(needle) != std::string::npos) return true;
    return false;
}
bool Log::ContainsError(const std::string& needle) {
    for (const auto& e : State().entries)
        if (e.level == LogLevel::Error && e.text.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace engine
