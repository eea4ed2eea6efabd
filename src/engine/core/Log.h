// Engine log: info and error lines to the console and to an in-memory capture that tests and
// the automation dump read.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogEntry {
    long frame = 0;
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
public:
    static void Info(const std::string& text);
    static void Error(const std::string& text);
    static void Write(LogLevel level, const std::string& text);

    /// The newest 20 000 lines written since start (or the last Reset).
    static const std::vector<LogEntry>& Captured();
    /// How many older lines the capture dropped.
    static long CapturedDropped();
    static void SetConsole(bool enabled);
    static bool Console();
    /// Clears the capture and restores console output; for tests.
    static void Reset();
    /// True when any captured line contains `needle` (at the given level, if any).
    static bool Contains(const std::string& needle);
    static bool ContainsError(const std::string& needle);
};

}  // namespace engine
