// What the engine needs from the operating system: starting the system's opener for an
// address, the per-user data folder, and writing a file so that it is never half-written.
// A backend installs the real ones (platform/desktop on Linux); without one the engine uses
// plain standard-library stand-ins, so tools and tests without a backend still keep
// preferences.
#pragma once

#include <string>

namespace engine {

class ISystemServices {
public:
    virtual ~ISystemServices() = default;
    /// Starts the system's opener for an address that already passed Application's checks;
    /// false (logged, starting "OpenURL failed") when it could not be started.
    virtual bool OpenURL(const std::string& url) = 0;
    /// The folder where the application called `appName` keeps per-user data, by the
    /// platform's rules; not created here.
    virtual std::string UserDataFolder(const std::string& appName) = 0;
    /// Replaces the file at `path` (whose folder exists) by `text` so that a crash at any point
    /// leaves either the old or the new file; false with `error` saying which step failed, in
    /// which case the old file stays as it was.
    virtual bool WriteFileAtomically(const std::string& path, const std::string& text,
                                     std::string& error) = 0;
    /// Removes the temporary files that writes of `path` left behind when the process died
    /// during one; returns how many. Called once at start, before anything writes the file.
    virtual int RemoveLeftoverTemporaries(const std::string& path) = 0;
    /// The user's own pictures folder by the platform's rules; empty when it has none (photos
    /// then stay in the user data folder).
    virtual std::string UserPicturesFolder() { return {}; }
};

/// Installs the backend's services; null restores the standard-library stand-ins, which open
/// nothing, keep user data in the temporary folder and write through a renamed temporary file
/// without flushing it to the disk.
void SetSystemServices(ISystemServices* services);
/// Never null.
ISystemServices* GetSystemServices();

/// Moves a file that cannot be used to `<path>.<label>-<UTC time>[-N]`, never replacing an
/// earlier one; false with `error` when it could not be moved. `aside` names the new place.
bool SetFileAside(const std::string& path, const std::string& label, std::string& aside,
                  std::string& error);

}  // namespace engine
