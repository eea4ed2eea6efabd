/*
 * Supplies the current time and new random identifiers, each from a replaceable source: an
 * installed function if there is one, else the system clock or std::random_device. Setting an
 * empty function brings the default back, as Reset does for both.
 */
#include "engine/services/DeviceClock.h"

#include <cctype>
#include <random>

namespace engine {

namespace {
struct State {
    DeviceClock::Clock clock;
    DeviceClock::IdentifierSource source;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

std::time_t DeviceClock::Now() {
    return S().clock ? S().clock() : std::time(nullptr);
}

std::string DeviceClock::FormatIdentifier(const unsigned char bytes[16]) {
    unsigned char b[16];
    for (int i = 0; i < 16; ++i)
        b[i] = bytes[i];
    // The masks keep the random low bits: 0xFF becomes 0x4F here and 0xBF in byte 8.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // the standard variant
    static const char* const HEX = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes go before these bytes, which puts them at text positions 8, 13, 18 and 23, where
        // IsIdentifier expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += HEX[b[i] >> 4];
        out += HEX[b[i] & 0x0F];
    }
    return out;
}

std::string DeviceClock::NewIdentifier() {
    if (S().source) return S().source();
    std::random_device rd;
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 4) {
        const unsigned int r = rd();
        for (int k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    return FormatIdentifier(bytes);
}

// Checks the form alone: hex digits of either case pass, and the version and variant digits are
// not looked at.
bool DeviceClock::IsIdentifier(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

void DeviceClock::SetClock(Clock clock) {
    S().clock = std::move(clock);
}

void DeviceClock::SetIdentifierSource(IdentifierSource source) {
    S().source = std::move(source);
}

void DeviceClock::Reset() {
    S() = State{};
}

}  // namespace engine
