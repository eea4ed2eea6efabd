/*
 * Fetches asset bundles into a cache folder, opens them from there and hands out their files as
 * engine assets. DownloadOrLoadAssetBundle takes a bundle from the cache through LoadCached or
 * streams it to a hidden file, checks it, renames it and only then publishes it in assetBundle.
 * LoadAsset, GetAssetNames and LoadSceneFromBundle work on that member, so the routine must have
 * got that far first. LoadAsset notes a key for what it loads in loadedKeys_, and UnloadAssets
 * walks those keys to drop the assets before the bundle itself.
 */
#include "game/plugin/AssetManager.h"

#include <cctype>
#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"

namespace OrvPlugin {

namespace fs = std::filesystem;

namespace {

// 2 GiB, that is 2147483648 bytes. The shift is done in size_t because 2 << 30 does not fit a
// 32-bit int.
constexpr size_t MAX_BUNDLE_BYTES = size_t{2} << 30;

// Needs n <= s.size(), since the subtraction is unsigned; callers test the ending with EndsWith
// first.
std::string WithoutTail(const std::string& s, size_t n) {
    return s.substr(0, s.size() - n);
}

}  // namespace

// uri is joined to the bundle name as it stands, so it has to end with its own separator.
AssetManager::AssetManager(std::string uri_)
    : uri(std::move(uri_)), localStoragePath(engine::Application::persistentDataPath() + FOLDER) {}

// A routine still waiting holds its own reference to the flag, so it can read false here after the
// members are gone.
AssetManager::~AssetManager() {
    *alive_ = false;
    UnloadAssets();
}

// The name becomes both a file name in the cache folder and the end of the download address, so
// "a/b" and "../a" are refused. The leading dot is kept for the manager's own files.
bool AssetManager::IsBundleName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    // Taken as unsigned char because isalnum is undefined for negative values, which plain char
    // can give for non-ASCII bytes.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

// No bundle can be named ".unpacked", as IsBundleName refuses a leading dot, so this folder never
// collides with a cached bundle.
std::string AssetManager::UnpackFolder(const std::string& assetBundleName) const {
    return localStoragePath + "/.unpacked/" + assetBundleName;
}

bool AssetManager::IsPresent(const std::string& assetBundleName) const {
    std::error_code ec;
    fs::create_directories(localStoragePath, ec);
    bool present = false;
    // If the folder cannot be opened, the error code makes this an end iterator and the answer is
    // false. The loop runs on after a match so that each cached file is logged.
    for (const auto& entry : fs::directory_iterator(localStoragePath, ec)) {
        const std::string file = entry.path().filename().string();
        // Names starting with '.' are this manager's own work (downloads, unpacked files).
        if (!entry.is_regular_file(ec) || file.front() == '.') continue;
        engine::Log::Info("file " + file);
        present = present || file == assetBundleName;
    }
    return present;
}

// On refusal assetBundle stays null and the routine ends without downloading; it takes another
// call to fetch the bundle anew.
void AssetManager::LoadCached(const std::string& name, const std::string& path) {
    UnloadAssets();
    std::string why;
    assetBundle = engine::AssetBundle::LoadFromFile(path, UnpackFolder(name), why);
    if (assetBundle) return;
    std::error_code ec;
    fs::remove(path, ec);
    engine::Log::Error("AssetManager: the cached bundle '" + name + "' is refused (" + why +
                       "); removed, it downloads again next time");
}

engine::Routine AssetManager::DownloadOrLoadAssetBundle(std::string assetBundleName) {
    const std::string n = std::move(assetBundleName);
    // Copied into the routine before the first wait; after each wait it must be tested before any
    // member is touched.
    std::shared_ptr<bool> alive = alive_;
    if (!IsBundleName(n)) {
        engine::Log::Error("AssetManager: refused the bundle name '" + n.substr(0, 200) +
                           "': it would leave the bundle folder");
        co_return;
    }
    const std::string bundlePath = localStoragePath + "/" + n;
    engine::Log::Info("bundle path " + bundlePath);
    if (IsPresent(n)) {
        LoadCached(n, bundlePath);
        co_await engine::NextFrame{};
        if (*alive && assetBundle) engine::Log::Info("assetBundle " + assetBundle->ToString());
        co_return;
    }
    std::error_code ec;
    // IsPresent counts regular files only, so something else of that name, such as a folder, ends
    // the routine here instead of being replaced.
    if (fs::exists(bundlePath, ec)) co_return;

    // Streamed into a hidden file beside the cache; it takes the bundle's name only once the
    // whole bundle has been checked.
    const std::string temp = localStoragePath + "/." + n + ".download";
    // Clears what an interrupted earlier download may have left.
    fs::remove(temp, ec);
    const std::string url = uri + n;
    auto req = engine::WebRequest::GetFile(url, temp);
    req->SetMaxBytes(MAX_BUNDLE_BYTES);
    req->SetTimeout(engine::Config::GetNumber("bundles.timeoutSeconds", 1800.0));
    req->Send();
    while (!req->isDone()) {
        // The fraction is cut to whole percent, so 0.456 is raised as 45.
        if (downloadProgress.HasSubscribers())
            downloadProgress.Raise(static_cast<int>(req->downloadProgress() * 100.0f));
        co_await engine::NextFrame{};
        if (!*alive) co_return;  // dropping the request stops the download and its file
    }
    // A transfer that succeeds with no bytes counts as failed too.
    if (req->result() != engine::WebResult::Success || req->downloadedBytes() == 0) {
        fs::remove(temp, ec);
        engine::Log::Error("AssetManager: the bundle '" + n + "' was not downloaded from " + url +
                           ": " + (req->error().empty() ? "no byte received" : req->error()));
        co_return;
    }
    // From here the previous bundle is gone, even if the new one is then refused.
    UnloadAssets();
    std::string why;
    std::unique_ptr<engine::AssetBundle> bundle =
        engine::AssetBundle::LoadFromFile(temp, UnpackFolder(n), why);
    if (!bundle) {
        fs::remove(temp, ec);
        engine::Log::Error("AssetManager: the downloaded bundle '" + n + "' is refused: " + why);
        co_return;
    }
    // Source and target share a folder, so the checked file just changes its name and no partly
    // written bundle shows up under the real one.
    fs::rename(temp, bundlePath, ec);
    if (ec) {
        fs::remove(temp, ec);
        engine::Log::Error("AssetManager: the bundle '" + n + "' cannot be kept in " +
                           localStoragePath + ": " + ec.message());
        co_return;
    }
    if (!IsPresent(n)) co_return;
    assetBundle = std::move(bundle);
    co_await engine::NextFrame{};
    if (*alive && assetBundle) engine::Log::Info("assetBundle " + assetBundle->ToString());
}

// Picks the loader by the ending of the name. The result is not the caller's to delete, and it
// should be regarded as gone after UnloadAssets.
engine::Asset* AssetManager::LoadAsset(const std::string& assetName) {
    if (!assetBundle || !assetBundle->isLoaded()) {
        engine::Log::Error("AssetManager: no bundle is loaded to take '" + assetName + "' from");
        return nullptr;
    }
    const std::string file = assetBundle->FileOf(assetName);
    if (file.empty()) {
        engine::Log::Error("AssetManager: the bundle has no asset '" + assetName + "'");
        return nullptr;
    }
    engine::Asset* asset = nullptr;
    if (engine::EndsWith(assetName, ".prefab.json")) {
        // ".prefab.json" has 12 characters, so "ui/shop.prefab.json" loads as "ui/shop".
        const std::string path = WithoutTail(assetName, 12);
        asset = engine::Prefab::Load(path);
        loadedKeys_.push_back("prefab:" + path);
    } else if (engine::EndsWith(assetName, ".svg") || engine::EndsWith(assetName, ".png")) {
        const std::string path = WithoutTail(assetName, 4);
        asset = engine::Sprite::Load(path);
        loadedKeys_.push_back("sprite:" + path);
    } else if (engine::EndsWith(assetName, ".ogg") || engine::EndsWith(assetName, ".wav")) {
        const std::string path = WithoutTail(assetName, 4);
        asset = engine::AudioClip::Load(path);
        loadedKeys_.push_back("audio:" + path);
    } else if (auto text = engine::ReadFile(file)) {
        auto t = std::make_unique<BundleTextAsset>();
        t->name = engine::Resources::BaseName(assetName);
        t->resourcePath = assetName;
        t->text = std::move(*text);
        // Built from the unpacked file's path, which differs between bundles, so equal asset names
        // do not share a key.
        const std::string key = "bundle-text:" + file;
        asset = engine::Resources::Keep(key, std::move(t));
        loadedKeys_.push_back("text:" + key);
    }
    bundleRequest = asset;
    return asset;
}

std::optional<std::vector<std::string>> AssetManager::GetAssetNames() const {
    if (!assetBundle || !assetBundle->isLoaded()) return std::nullopt;
    return assetBundle->GetAllAssetNames();
}

// Does nothing without a bundle, so it can be called repeatedly.
void AssetManager::UnloadAssets() {
    if (!assetBundle) return;
    for (const std::string& key : loadedKeys_) {
        // Only the first colon splits: "text:bundle-text:/x/a.txt" gives kind "text" and rest
        // "bundle-text:/x/a.txt", the full key given to Keep.
        const size_t colon = key.find(':');
        const std::string kind = key.substr(0, colon), rest = key.substr(colon + 1);
        if (kind == "prefab")
            engine::Resources::Forget("prefab:" + rest);
        else if (kind == "sprite")
            engine::Sprite::Forget(rest);
        else if (kind == "audio")
            engine::AudioClip::Forget(rest);
        else
            engine::Resources::Forget(rest);
    }
    loadedKeys_.clear();
    bundleRequest = nullptr;
    assetBundle->Unload();
    assetBundle.reset();
}

// Returns silently when no bundle is loaded or it holds no scenes.
void AssetManager::LoadSceneFromBundle() {
    if (!assetBundle || !assetBundle->isLoaded() || !assetBundle->isStreamedSceneAssetBundle())
        return;
    engine::Log::Info("isStreamedSceneAssetBundle True");
    engine::Scenes::LoadSceneAsync(assetBundle->GetAllScenePaths().front());
}

}  // namespace OrvPlugin
