// A font resource: a small file naming a font family that the system supplies (no font files
// are shipped). "Fonts/Main" → data/Resources/Fonts/Main.font.json: {"family": "DejaVu Sans"}.
#pragma once

#include <string>

#include "engine/core/Asset.h"

namespace engine {

class Font : public Asset {
public:
    std::string family;

    /// Cached by path; null when there is no such resource or it names no family (one log
    /// line for a broken file, none for a missing one, so callers can fall back quietly).
    static Font* Load(const std::string& resourcePath);
};

}  // namespace engine
