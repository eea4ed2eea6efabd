// The device's wall clock and its source of unique identifiers. Backends install the real
// ones (libuuid on the desktop); a headless run installs a fixed clock and a seeded generator,
// so its dumps are the same from run to run.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace engine {

class DeviceClock {
public:
    using Clock = std::function<std::time_t()>;
    using IdentifierSource = std::function<std::string()>;

    /// Seconds since the epoch: the installed clock, else the system's.
    static std::time_t Now();
    /// A random unique identifier in its 36-character text form (8-4-4-4-12 lower-case
    /// hexadecimal digits): the installed source, else a version-4 one from std::random_device.
    static std::string NewIdentifier();
    /// True for the 36-character form above (either case).
    static bool IsIdentifier(const std::string& text);
    /// A version-4 identifier from 16 random bytes.
    static std::string FormatIdentifier(const unsigned char bytes[16]);

    /// Empty restores the default.
    static void SetClock(Clock clock);
    static void SetIdentifierSource(IdentifierSource source);
    /// Both back to the defaults; for tests.
    static void Reset();
};

}  // namespace engine
