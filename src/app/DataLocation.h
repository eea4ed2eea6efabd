// Where the shipped data folder is when no --data names it: beside an installed program
// (<prefix>/bin/wobblemart finds <prefix>/share/wobblemart), else the source tree it was built
// from.
#pragma once

#include <string>

namespace app {

/// The install layout's data folder seen from `programDir` when it holds a scene list, else
/// `fallback`.
std::string DataDirBeside(const std::string& programDir, const std::string& fallback);
/// The running program's folder (from /proc/self/exe); empty where it cannot be told.
std::string ProgramDir();

}  // namespace app
