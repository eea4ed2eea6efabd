/*
 * Makes both paths absolute and canonical, then checks that the folder's components are a prefix
 * of the path's; an error while resolving counts as not inside.
 */
#include "engine/core/Paths.h"

#include <filesystem>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.empty()) return false;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec || root.empty()) return false;
    const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    // Component by component, so "/data-other" is not inside "/data".
    auto p = real.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        // "/data/" iterates as "/", "data" and "", and the "a" of "/data/a" would fail against
        // that last empty part.
        if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
        if (p == real.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace engine
