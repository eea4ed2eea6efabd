// Strict number parsing (command line, scripts, picture headers): the whole text must be the
// number,
// with no leading space or sign other than '-', and no hexadecimal. Whole numbers go through
// std::from_chars; fractions through strtod/strtof with the same rules, because not every
// standard library the game builds with has the floating-point from_chars.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if constexpr (std::is_integral_v<T>) {
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc{} && p == text.data() + text.size();
    } else {
        const std::string s(text);  // strtod needs the terminating NUL
        const char* begin = s.c_str();
        const char* end = begin + s.size();
        static_assert(std::is_floating_point_v<T>);
        // strtod would also take what from_chars refuses: spaces, '+', "0x" forms.
        if (s.empty() || s.front() == '+' || s.find_first_of(" \t\n\r\f\vxX") != s.npos)
            return false;
        if (s.front() == '-' && (s.size() == 1 || s[1] == '+' || s[1] == '-')) return false;
        char* stop = nullptr;
        errno = 0;
        T value{};
        if constexpr (std::is_same_v<T, float>)
            value = std::strtof(begin, &stop);
        else
            value = static_cast<T>(std::strtod(begin, &stop));
        if (stop != end || errno == ERANGE) return false;
        out = value;
        return true;
    }
}

}  // namespace engine
