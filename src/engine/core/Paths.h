// Whether a file lies inside a folder once every symlink and ".." is resolved: the check that
// keeps names from outside (resource names, file addresses) within the game's own folders.
#pragma once

#include <string>

namespace engine {

/// True when `path`, resolved, lies inside `folder`, resolved (or is the folder itself).
/// Missing trailing parts are allowed (a file about to be looked for); an empty folder holds
/// nothing.
bool IsInsideFolder(const std::string& path, const std::string& folder);

/// The path of a `file://` address ("file:///a/b%20c" → "/a/b c"; also "file://localhost/…"
/// and extra leading slashes); false with `why` for a host, a relative path or a bad escape.
bool FilePathFromUrl(const std::string& url, std::string& path, std::string& why);

}  // namespace engine
