// The command line of the game binary.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    bool fullscreen = false;
    /// "software", "hardware", or empty: hardware when the machine has a GPU.
    std::string renderer;
    std::string scene;  // name or build index; empty = build index 0
    std::string script;
    std::optional<float> fixedDt;
    std::optional<int> seed;
    int width = 1280;
    int height = 720;
    std::string dataDir;
    std::string userDir;
    std::vector<std::string> config;
    std::optional<long> frames;
    std::string dump;
    std::string screenshot;
    bool help = false;
};

/// Parses argv; on a bad argument returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

}  // namespace app
