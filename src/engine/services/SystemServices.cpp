/*
 * Provides the file and platform services that apply until a platform installs its own object. The
 * built-in ones open no links, keep user data under the temporary folder, and replace a file by
 * writing a neighbour and renaming it over the target. SetFileAside works without the installed
 * object and gives a file a free, time-stamped name.
 */
#include "engine/services/SystemServices.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

class StandardServices final : public ISystemServices {
public:
    bool OpenURL(const std::string&) override {
        Log::Error("OpenURL failed: no opener is installed on this platform");
        return false;
    }

    std::string UserDataFolder(const std::string& appName) override {
        std::error_code ec;
        fs::path temp = fs::temp_directory_path(ec);
        // Without a temporary folder the bare name is used, which is relative to the working
        // directory.
        std::string folder = ec ? appName : (temp / appName).string();
        Log::Error("Application: no user folder rules on this platform; keeping user data in " +
                   folder);
        return folder;
    }

    bool WriteFileAtomically(const std::string& path, const std::string& text,
                             std::string& error) override {
        // Main thread only, so one fixed name beside the file is enough.
        const std::string temp = path + ".tmp";
        std::error_code ec;
        {
            // The inner block closes the stream before the rename. Flushing first brings out write
            // errors, such as a full disk, while the old file is still untouched.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out) {
                error = "cannot create a temporary file";
                return false;
            }
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.flush();
            if (!out) {
                out.close();
                fs::remove(temp, ec);
                error = "write";
                return false;
            }
        }
        fs::rename(temp, path, ec);
        if (ec) {
            // The message is taken first because the remove below overwrites ec.
            error = "rename: " + ec.message();
            fs::remove(temp, ec);
            return false;
        }
        return true;
    }

    int RemoveLeftoverTemporaries(const std::string& path) override {
        std::error_code ec;
        // The suffix must match the one in WriteFileAtomically. A missing file and a failed
        // removal both count as 0.
        return fs::remove(path + ".tmp", ec) ? 1 : 0;
    }
};

StandardServices& Standard() {
    static StandardServices services;
    return services;
}

ISystemServices* installed = nullptr;

}  // namespace

// Only the pointer is kept, so the caller's object must outlive its use; null brings the standard
// services back.
void SetSystemServices(ISystemServices* services) {
    installed = services;
}

ISystemServices* GetSystemServices() {
    return installed != nullptr ? installed : &Standard();
}

namespace {
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}
}  // namespace

bool SetFileAside(const std::string& path, const std::string& label, std::string& aside,
                  std::string& error) {
    namespace fs = std::filesystem;
    const std::string base = path + "." + label + "-" + UtcStamp();
    aside = base;
    std::error_code ec;
    // The stamp is only exact to the second, so a taken name gets "-1", then "-2" and so on.
    // Checking the link itself makes a dangling link count as taken too; the rename could
    // otherwise replace it.
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

}  // namespace engine
