// The engine's operating-system services on a Linux desktop: xdg-open started without a
// shell, the XDG base-directory rules for the user data folder, and file replacement through
// a flushed temporary file and a rename.
#pragma once

#include "engine/services/SystemServices.h"

namespace platform::shared {

class DesktopSystem final : public engine::ISystemServices {
public:
    /// Runs `xdg-open URL` with the address as one argument; the opener is reaped in the
    /// background, since it may live as long as the browser.
    bool OpenURL(const std::string& url) override;
    /// $XDG_DATA_HOME/<app> when that is absolute, else <home>/.local/share/<app> (home from
    /// $HOME, else the password database), else the temporary folder (logged).
    std::string UserDataFolder(const std::string& appName) override;
    /// A temporary file in the same folder, written and fsync'ed, renamed over the old file,
    /// then the folder fsync'ed so the rename itself lasts.
    bool WriteFileAtomically(const std::string& path, const std::string& text,
                             std::string& error) override;
    /// Removes the "<file>.tmp-XXXXXX" files of writes a crash interrupted.
    int RemoveLeftoverTemporaries(const std::string& path) override;
    /// $XDG_PICTURES_DIR when absolute, else the XDG_PICTURES_DIR line of
    /// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), as xdg-user-dirs writes it;
    /// empty when neither names a folder other than the home folder itself.
    std::string UserPicturesFolder() override;
};

/// Installs one DesktopSystem for the whole process (the app and the tests); idempotent.
void InstallDesktopSystem();

}  // namespace platform::shared
