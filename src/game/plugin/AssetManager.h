// Asset bundles for game code: `PluginManager::GetAssetManager(uri)` makes one manager per
// bundle. Its routine loads the bundle from the cache folder "DownloadedAssetBundles" of the
// persistent storage, or downloads it from `uri` + the bundle's name first (streamed to disk,
// progress to the listeners in whole percent). A bundle is used only after it was checked whole
// (see engine/scene/AssetBundle.h); a download that fails or is refused leaves nothing in the
// cache, and a cached bundle that no longer checks out is removed so that it downloads again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Routine.h"
#include "engine/scene/AssetBundle.h"
#include "game/plugin/PluginEvent.h"

namespace OrvPlugin {

/// Download progress in whole percent, 0 to 100.
using DownloadProgressEventListener = PluginEvent<int>;

/// A bundle file that is neither picture, sound nor prefab: its text.
class BundleTextAsset : public engine::Asset {
public:
    std::string text;
};

class AssetManager {
public:
    static constexpr const char* FOLDER = "/DownloadedAssetBundles";

    explicit AssetManager(std::string uri);
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    std::string uri;
    std::unique_ptr<engine::AssetBundle> assetBundle;
    /// The last asset handed out by `LoadAsset`.
    engine::Asset* bundleRequest = nullptr;
    std::string localStoragePath;
    DownloadProgressEventListener downloadProgress;

    /// The routine that loads bundle `assetBundleName` (from the cache, else downloaded); the
    /// caller starts it. It ends early, harmlessly, if this manager goes first.
    engine::Routine DownloadOrLoadAssetBundle(std::string assetBundleName);
    /// A picture (".svg", ".png"), sound (".ogg", ".wav"), prefab (".prefab.json") or other
    /// file (its text) of the loaded bundle by its name; null (logged) without one.
    engine::Asset* LoadAsset(const std::string& assetName);
    /// The names of the bundle's files; nullopt when no bundle is loaded.
    std::optional<std::vector<std::string>> GetAssetNames() const;
    /// Unloads the bundle and every asset loaded from it.
    void UnloadAssets();
    /// Starts loading the bundle's first scene in the background, if it holds scenes.
    void LoadSceneFromBundle();

    /// True when the cache folder (made if missing) holds a file named `assetBundleName`.
    bool IsPresent(const std::string& assetBundleName) const;
    /// Letters, digits, '.', '_' and '-', not starting with '.', at most 128 characters.
    static bool IsBundleName(const std::string& name);
    /// Where a bundle's checked files are unpacked.
    std::string UnpackFolder(const std::string& assetBundleName) const;

private:
    /// Loads the cached file; a file that fails the checks is removed (logged).
    void LoadCached(const std::string& name, const std::string& path);

    std::vector<std::string> loadedKeys_;  // "prefab:…", "sprite:…", "audio:…", "text:…"
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace OrvPlugin
