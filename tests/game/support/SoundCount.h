// Counting the sounds a test made start (the engine's sound log, cleared by the fixtures).
#pragma once

#include <string>

#include "engine/audio/Audio.h"

namespace testing_sounds {

/// Sounds started since the log was last cleared whose clip name contains `clip`.
inline int SoundsOf(const std::string& clip) {
    int n = 0;
    for (const auto& s : engine::SoundLog())
        if (s.clip.find(clip) != std::string::npos) ++n;
    return n;
}

}  // namespace testing_sounds
