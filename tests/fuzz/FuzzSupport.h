// What every fuzz target shares: a quiet engine reset between inputs, a scratch folder, and the
// check that stops the run when a property fails (libFuzzer then saves the input).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"

namespace fuzz {

/// Stops the run, naming the property that failed.
inline void Require(bool ok, const char* property) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: property failed: %s\n", property);
    std::abort();
}

/// A fresh world with a silent log, as each test starts.
inline void FreshEngine() {
    engine::Engine::Reset();
    engine::Scenes::Reset();
    engine::Log::Reset();
    engine::Log::SetConsole(false);
}

/// A folder of this process's own under the temporary folder, made once.
inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("wm-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
