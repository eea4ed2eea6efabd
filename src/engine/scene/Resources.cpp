/*
 * Maps resource names to files and keeps loaded assets, all in one process-wide state. A relative
 * name is checked first, then tried under the shipped folder and the bundle folders; an absolute
 * path takes a separate route that accepts the download and photo folders. Asset types look in the
 * cache by key, and on a miss load the file and hand the asset over to be kept. The cache owns its
 * assets, so the raw pointers it gives out last until their key is dropped or replaced.
 */
#include "engine/scene/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {

namespace {
struct ResourceState {
    std::string dataRoot =
#ifdef WOBBLEMART_SOURCE_DIR
        std::string(WOBBLEMART_SOURCE_DIR) + "/data";
#else
        "data";
#endif
    std::unordered_map<std::string, std::unique_ptr<Asset>> cache;
    std::string downloadFolder;
    std::string photoFolder;
    std::vector<std::string> bundleRoots;
};
ResourceState& State() {
    static ResourceState s;
    return s;
}
}  // namespace

void Resources::SetDataRoot(const std::string& dir) {
    State().dataRoot = dir;
}
const std::string& Resources::DataRoot() {
    return State().dataRoot;
}
std::string Resources::ResourcesRoot() {
    return State().dataRoot + "/Resources";
}

// The test is by whole path parts: "a/../b" is refused, while "a..b" is an ordinary name and
// passes.
bool IsSafeRelativePath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    std::filesystem::path p(name);
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

std::optional<std::string> Resources::ResolveFile(const std::string& resourcePath,
                                                  const std::vector<std::string>& extensions) {
    if (!IsSafeRelativePath(resourcePath)) {
        Log::Error("Resources: refused resource name '" + resourcePath + "'");
        return std::nullopt;
    }
    std::error_code ec;
    // The folder is the outer loop and the extension the inner one, so a shipped "apple.png" is
    // chosen before a bundle's "apple.svg" even when ".svg" is asked for first.
    std::vector<std::string> roots = {ResourcesRoot()};
    roots.insert(roots.end(), State().bundleRoots.begin(), State().bundleRoots.end());
    for (const std::string& root : roots)
        for (const auto& ext : extensions) {
            std::string candidate = root + "/" + resourcePath + ext;
            if (!std::filesystem::is_regular_file(candidate, ec)) continue;
            // A symlink inside the resources may point anywhere; the name must not follow it out.
            if (!IsInsideFolder(candidate, root)) {
                Log::Error("Resources: '" + resourcePath + "' leads out of " + root + "; refused");
                return std::nullopt;
            }
            return candidate;
        }
    return std::nullopt;
}

void Resources::SetDownloadFolder(const std::string& dir) {
    State().downloadFolder = dir;
}
const std::string& Resources::DownloadFolder() {
    return State().downloadFolder;
}

void Resources::SetPhotoFolder(const std::string& dir) {
    State().photoFolder = dir;
}

std::optional<std::string> Resources::ResolveDownloadedFile(const std::string& path) {
    std::error_code ec;
    if (!IsInsideFolder(path, State().downloadFolder) &&
        (State().photoFolder.empty() || !IsInsideFolder(path, State().photoFolder))) {
        Log::Error("Resources: refused file '" + path + "' outside the download folder");
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file makes this insertion set the fail state on `ss`, not on `in`, so the result is
    // an empty string and not nullopt.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::string> Resources::LoadText(const std::string& resourcePath) {
    // The empty extension comes last, so a name that already carries one, such as
    // "localization.csv", is found as it stands.
    auto file = ResolveFile(resourcePath, {".csv", ".txt", ".json", ".xml", ""});
    if (!file) return std::nullopt;
    return ReadFile(*file);
}

std::string Resources::BaseName(const std::string& resourcePath) {
    auto slash = resourcePath.find_last_of('/');
    return slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
}

// Takes ownership. An asset already under this key is destroyed, so pointers to it must no longer
// be used.
Asset* Resources::Keep(const std::string& key, std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    State().cache[key] = std::move(asset);
    return raw;
}

Asset* Resources::Find(const std::string& key) {
    auto it = State().cache.find(key);
    return it == State().cache.end() ? nullptr : it->second.get();
}

void Resources::AddBundleRoot(const std::string& dir) {
    auto& roots = State().bundleRoots;
    // A folder is listed once however often it is added, so one removal is enough to take it out.
    if (std::find(roots.begin(), roots.end(), dir) == roots.end()) roots.push_back(dir);
}

void Resources::RemoveBundleRoot(const std::string& dir) {
    std::erase(State().bundleRoots, dir);
}

const std::vector<std::string>& Resources::BundleRoots() {
    return State().bundleRoots;
}

// Destroys the asset, so nothing may still hold its pointer.
void Resources::Forget(const std::string& key) {
    State().cache.erase(key);
}

void Resources::UnloadAll() {
    State().cache.clear();
}

}  // namespace engine
