// Resources by name under data/Resources, and the shipped data folder they come from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class Resources {
public:
    /// The shipped data folder (holds scenes/, Resources/, config.json).
    static void SetDataRoot(const std::string& dir);
    static const std::string& DataRoot();
    /// data/Resources.
    static std::string ResourcesRoot();

    /// The file for a resource path, trying each extension in turn ("Audio/drop" + ".ogg").
    /// Rejects absolute paths, ".." and files reached through a symlink out of the resources
    /// folder, so a name can never leave it.
    static std::optional<std::string> ResolveFile(const std::string& resourcePath,
                                                  const std::vector<std::string>& extensions);
    /// The one folder outside the data whose files may be named by absolute path: the web
    /// download cache (pictures fetched at run time). Empty: none.
    static void SetDownloadFolder(const std::string& dir);
    static const std::string& DownloadFolder();
    /// The folder the game saves photos in: its files may be named by absolute path too (the
    /// photo's thumbnail). Empty: none.
    static void SetPhotoFolder(const std::string& dir);
    /// An absolute path of an existing file inside the download folder (symlinks resolved),
    /// else nullopt (logged when it lies outside).
    static std::optional<std::string> ResolveDownloadedFile(const std::string& path);
    /// Folders of unpacked asset bundles: a resource path not found in the shipped data is looked
    /// up in each, in the order they were added (shipped files always win).
    static void AddBundleRoot(const std::string& dir);
    static void RemoveBundleRoot(const std::string& dir);
    static const std::vector<std::string>& BundleRoots();
    /// Drops one cached asset (assets of an unloaded bundle).
    static void Forget(const std::string& key);
    /// A text resource ("localization" → localization.csv/.txt/.json); nullopt when missing.
    static std::optional<std::string> LoadText(const std::string& resourcePath);
    /// The last part of a resource path ("Audio/drop" → "drop"): an asset's name.
    static std::string BaseName(const std::string& resourcePath);

    /// Loads an asset type by resource path, cached (Sprite, AudioClip, Prefab, TextAsset).
    template <class T>
    static T* Load(const std::string& resourcePath) {
        return T::Load(resourcePath);
    }

    /// Keeps an asset for the rest of the run under a cache key; returns it.
    static Asset* Keep(const std::string& key, std::unique_ptr<Asset> asset);
    static Asset* Find(const std::string& key);
    /// Drops every cached asset (tests; scene reloads keep them).
    static void UnloadAll();
};

/// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
/// True when `name` is a safe relative path (no absolute start, no "..", no NUL).
bool IsSafeRelativePath(const std::string& name);

}  // namespace engine
