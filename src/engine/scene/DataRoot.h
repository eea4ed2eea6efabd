// How a picture or sound resource path becomes a file: "Art/Goods/apple" →
// <data root>/Resources/Art/Goods/apple.svg (or .png), "Audio/drop" → …/Audio/drop.ogg (.wav).
// The data root itself is Resources::DataRoot().
#pragma once

#include <string>

#include "engine/scene/Resources.h"

namespace engine {

/// An absolute path is taken only for a file inside the download folder (pictures fetched at
/// run time); otherwise the resource is looked up with each extension. Empty when nothing
/// (allowed) exists.
inline std::string ResolveMediaFile(const std::string& resourcePath,
                                    const std::vector<std::string>& extensions) {
    if (resourcePath.empty()) return {};
    if (resourcePath.front() == '/')
        return Resources::ResolveDownloadedFile(resourcePath).value_or(std::string{});
    return Resources::ResolveFile(resourcePath, extensions).value_or(std::string{});
}

/// SVG first (the art is hand-written vector), then PNG.
inline std::string ResolveImageFile(const std::string& resourcePath) {
    return ResolveMediaFile(resourcePath, {".svg", ".png"});
}
/// OGG first, then WAV.
inline std::string ResolveAudioFile(const std::string& resourcePath) {
    return ResolveMediaFile(resourcePath, {".ogg", ".wav"});
}

}  // namespace engine
