// Writes screenshots as PNG files quickly: zlib's fastest level with the "up" row filter
// (a cartoon frame compresses well enough that way in a fraction of the default's time).
#pragma once

#include <cstdint>
#include <string>

namespace platform::shared {

/// Writes `height` rows of `width` RGBA pixels (`pitch` bytes apart) to `path`, via a
/// temporary file renamed into place; false with `error` set when it cannot.
bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, int pitch,
              std::string& error);

}  // namespace platform::shared
