// How a picture or sound resource path becomes a file: "Art/Goods/apple" →
// <data root>/Resources/Art/Goods/apple.svg (or .png), "Audio/drop" → …/Audio/drop.ogg (.wav).
// The data root itself is Resources::DataRoot().
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/scene/Resources.h"

namespace engine {

/// An existing absolute file is taken as is (downloaded pictures, test files); otherwise
/// the resource is looked up with each extension. Empty when nothing exists.
inline std::string ResolveMediaFile(const std::string& resourcePath,
                                    const std::vector<std::string>& extensions) {
    std::error_code ec;
    if (resourcePath.empty()) return {};
    if (resourcePath.front() == '/')
        return std::filesystem::is_regular_file(resourcePath, ec) ? resourcePath : std::string{};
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
