// The automation dump: the world's nodes with their components' key state, and the logs of
// sounds, analytics events, log lines and stored preferences since start.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace app {

nlohmann::json BuildDump();
/// Writes the dump; false (logged) when the file cannot be written.
bool WriteDump(const std::string& path);

}  // namespace app
