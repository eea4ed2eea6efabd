// Small string helpers shared across the layers (file names, addresses, tags): ASCII only, no
// locale, so the same text gives the same answer on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// True when `s` ends with `tail` ("kitchen.prefab.json", ".json").
inline bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

/// `s` with the ASCII letters A-Z made lower case; every other byte as it was.
inline std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

/// 64-bit FNV-1a of the bytes: a stable number, the same in every run and on every platform
/// (cache file names, seeds from node paths). Not for anything an adversary chooses to collide.
inline uint64_t Fnv1a64(const void* data, size_t size) {
    uint64_t h = 14695981039346656037ull;  // the offset basis
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;  // the FNV prime
    }
    return h;
}
inline uint64_t Fnv1a64(std::string_view s) {
    return Fnv1a64(s.data(), s.size());
}

}  // namespace engine
