/*
 * Turns file URLs into local paths and tests whether a path resolves to a place within a folder.
 * The two functions share nothing: decoding leaves ".." as it is, so a decoded path has had no
 * containment check.
 */
#include "engine/core/Paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool FilePathFromUrl(const std::string& url, std::string& path, std::string& why) {
    std::string rest = url.substr(7);
    // Ten characters are compared but nine erased, so the slash stays: "localhost/a" becomes "/a".
    if (rest.size() >= 10 &&
        std::equal(rest.begin(), rest.begin() + 10, "localhost/",
                   [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; }))
        rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') {
        why = "file URL with a host or without an absolute path";
        return false;
    }
    std::string decoded;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            // Both digits must exist: "/a%20" passes (2 + 2 < 5), "/a%2" does not.
            int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            int lo = hi >= 0 ? HexValue(rest[i + 2]) : -1;
            // %00 is refused because a NUL would cut the path short in C-string calls.
            if (lo < 0 || (hi == 0 && lo == 0)) {
                why = "bad escape in file URL";
                return false;
            }
            decoded.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            decoded.push_back(c);
        }
    }
    // Runs after decoding, so "//a" and "/%2Fa" both give "/a".
    size_t firstNonSlash = decoded.find_first_not_of('/');
    path = firstNonSlash == std::string::npos ? "/" : "/" + decoded.substr(firstNonSlash);
    return true;
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.empty()) return false;
    std::error_code ec;
    // Links are resolved in the part that exists; the missing rest is only normalized.
    const fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec || root.empty()) return false;
    const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    // Component by component, so "/data-other" is not inside "/data".
    auto p = real.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
        if (p == real.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace engine
