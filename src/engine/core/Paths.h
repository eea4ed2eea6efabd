// Whether a file lies inside a folder once every symlink and ".." is resolved: the check that
// keeps names from outside (resource names, file addresses) within the game's own folders.
#pragma once

#include <string>

namespace engine {

/// True when `path`, resolved, lies inside `folder`, resolved (or is the folder itself).
/// Missing trailing parts are allowed (a file about to be looked for); an empty folder holds
/// nothing.
bool IsInsideFolder(const std::string& path, const std::string& folder);

}  // namespace engine
