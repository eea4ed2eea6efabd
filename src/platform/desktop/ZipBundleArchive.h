// Asset bundles on the desktop: zip archives read with libzip, each file streamed through
// OpenSSL's SHA-256 as it is unpacked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/AssetBundle.h"

namespace platform::desktop {

/// The engine's bundle opener for zip archives.
std::unique_ptr<engine::IBundleArchive> OpenZipBundle(const std::string& path, std::string& why);

/// Installs `OpenZipBundle` as the engine's bundle reader.
void InstallZipBundles();

/// The SHA-256 (lower-case hex) of a file; false with `why` when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string& sha256, std::string& why);

/// Writes a bundle: the files `files` (resource paths relative to `root`) with their manifest
/// named `name`, listing `scenes`. Entries carry a fixed time, so the same input gives the same
/// archive. False with `why` on a failure (no partial archive is left).
bool WriteZipBundle(const std::string& out, const std::string& name, const std::string& root,
                    const std::vector<std::string>& files, const std::vector<std::string>& scenes,
                    std::string& why);

}  // namespace platform::desktop
