// Asset bundles: a zip archive of data files (pictures, sounds, prefabs, scenes; never code)
// with a manifest naming each file with its size and SHA-256. A bundle is checked whole before
// anything in it is used: every name must stay inside the bundle, the archive must hold exactly
// the manifest's files, and every file must match its size and SHA-256 as it is unpacked. Only
// then is the unpacked folder mounted, so that resource paths (sprites, sounds, prefabs) and
// scene names find its files after the shipped data's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/BundleManifest.h"

namespace engine {

struct BundleEntryInfo {
    std::string name;
    uint64_t size = 0;        // as the archive's directory states it
    uint64_t packedSize = 0;  // compressed, as the directory states it
    bool directory = false;
};

/// One open archive, read by the platform (libzip on the desktop).
class IBundleArchive {
public:
    virtual ~IBundleArchive() = default;
    virtual const std::vector<BundleEntryInfo>& entries() const = 0;
    /// A whole small entry; false with `why` (also when it is longer than `maxBytes`).
    virtual bool Read(const std::string& name, size_t maxBytes, std::string& out,
                      std::string& why) = 0;
    /// Streams an entry into a new file `dest`, computing its SHA-256 (lower-case hex) on the
    /// way; false with `why` when it cannot be read or written, or is not exactly `size` bytes
    /// long. `dest` may be left behind on failure: the caller removes its folder.
    virtual bool Extract(const std::string& name, const std::string& dest, uint64_t size,
                         std::string& sha256, std::string& why) = 0;
};

/// Opens an archive file; null with `why` when it is no readable archive.
using BundleArchiveOpener =
    std::function<std::unique_ptr<IBundleArchive>(const std::string& path, std::string& why)>;

class AssetBundle {
public:
    /// Checks the bundle file whole and unpacks it into `unpackFolder` (replacing what was
    /// there), then mounts it. Null with `why` when it cannot be used; nothing of it is then
    /// left in or beside `unpackFolder`.
    static std::unique_ptr<AssetBundle> LoadFromFile(const std::string& file,
                                                     const std::string& unpackFolder,
                                                     std::string& why);

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const BundleManifest& manifest() const { return manifest_; }
    /// The bundle's file names (resource paths with their extensions), in manifest order.
    std::vector<std::string> GetAllAssetNames() const;
    /// True when the bundle holds scenes.
    bool isStreamedSceneAssetBundle() const { return !manifest_.scenes.empty(); }
    const std::vector<std::string>& GetAllScenePaths() const { return manifest_.scenes; }
    /// The unpacked file of an asset name; empty when the bundle has no such file or is unloaded.
    std::string FileOf(const std::string& assetName) const;
    /// Unmounts the folder: no resource path or scene name finds its files any more. The
    /// unpacked files stay (the cached archive is the source of truth) until the next load.
    void Unload();
    bool isLoaded() const { return mounted_; }
    /// "AssetBundle 'decorations' (3 files, 1 scene)".
    std::string ToString() const;

    static void SetArchiveOpener(BundleArchiveOpener opener);
    static bool HasArchiveOpener();

private:
    AssetBundle() = default;
    BundleManifest manifest_;
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace engine
