// The command line of the game binary.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    /// "software", "hardware", or empty: hardware when the machine has a GPU.
    std::string renderer;
    std::string scene;  // name or build index; empty = build index 0
    std::string script;
    std::optional<float> fixedDt;
    std::optional<int> seed;
    /// The headless frame; also the window's size when given with --size.
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;
    std::string dataDir;
    std::string userDir;
    /// Settings assignments in command-line order: every --config KEY=VALUE and every parents'
    /// switch (--mute is "mute=true"), applied over data/config.json.
    std::vector<std::string> config;
    std::optional<long> frames;
    std::string dump;
    std::string screenshot;
    bool help = false;
    bool version = false;
};

/// Parses argv; on a bad argument returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
/// Every flag with one line each.
std::string Usage();

}  // namespace app
