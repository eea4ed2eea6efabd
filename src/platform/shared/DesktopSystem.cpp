#include "platform/shared/DesktopSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
// The browser build shares the folder and file rules, but starts no processes.
#if !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#if !defined(__EMSCRIPTEN__)
#include <thread>
#endif
#include <vector>

#include "engine/core/Log.h"

#if !defined(__EMSCRIPTEN__)
extern char** environ;
#endif

namespace platform::shared {

namespace {

std::string WithoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        IsAbsolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return {};
}

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The XDG_PICTURES_DIR line of a user-dirs.dirs file: a quoted absolute path or one starting
// with "$HOME/"; empty when the file or the line is missing or malformed.
std::string PicturesEntry(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() < 2 || v.front() != '"' || v.back() != '"') return {};
        v = v.substr(1, v.size() - 2);
        if (v.compare(0, 6, "$HOME/") == 0)
            return home.empty() ? std::string() : home + v.substr(5);
        if (v == "$HOME") return home;
        return v.front() == '/' ? v : std::string();
    }
    return {};
}

}  // namespace

bool DesktopSystem::OpenURL(const std::string& url) {
#if defined(__EMSCRIPTEN__)
    // The page installs its own opener (a new tab); there is no process to start.
    engine::Log::Error("OpenURL failed: no opener in this build for " + url);
    return false;
#else
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        engine::Log::Error("OpenURL failed: cannot start " + program + ": " + std::strerror(rc));
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
#endif
}

std::string DesktopSystem::UserDataFolder(const std::string& appName) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The base directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (IsAbsolute(xdg)) return WithoutTrailingSlashes(xdg) + "/" + appName;
    std::string home = HomeFolder();
    if (!home.empty()) return WithoutTrailingSlashes(home) + "/.local/share/" + appName;
    std::error_code ec;
    std::string fallback = (std::filesystem::temp_directory_path(ec) / appName).string();
    if (ec) fallback = "/tmp/" + appName;
    engine::Log::Error("Application: no home folder; keeping user data in " + fallback);
    return fallback;
}

// A crash at any point leaves either the old or the new file, never a half-written one.
bool DesktopSystem::WriteFileAtomically(const std::string& path, const std::string& text,
                                        std::string& error) {
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    std::string temp(name.data());
    const char* step = nullptr;
    if (!WriteAll(fd, text)) {
        step = "write";
    } else if (::fsync(fd) != 0) {
        step = "fsync";
    }
    int savedErrno = errno;
    if (::close(fd) != 0 && step == nullptr) {
        step = "close";
        savedErrno = errno;
    }
    if (step == nullptr && std::rename(temp.c_str(), path.c_str()) != 0) {
        step = "rename";
        savedErrno = errno;
    }
    if (step != nullptr) {
        ::unlink(temp.c_str());
        error = std::string(step) + ": " + std::strerror(savedErrno);
        return false;
    }
    // Make the rename itself durable; the data is already safe, so a failure here is not fatal.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

int DesktopSystem::RemoveLeftoverTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // Exactly the names mkostemp makes from the pattern above: the prefix and six characters.
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code kind;
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        std::error_code gone;
        if (fs::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

std::string DesktopSystem::UserPicturesFolder() {
    const std::string home = HomeFolder();
    // The user's own setting first, then the folder xdg-user-dirs wrote down.
    std::string dir;
    if (const char* env = std::getenv("XDG_PICTURES_DIR"); IsAbsolute(env)) dir = env;
    if (dir.empty()) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const std::string file =
            IsAbsolute(config) ? std::string(config) + "/user-dirs.dirs"
                               : (home.empty() ? std::string() : home + "/.config/user-dirs.dirs");
        dir = file.empty() ? std::string() : PicturesEntry(file, home);
    }
    dir = WithoutTrailingSlashes(dir);
    // A disabled entry names the home folder itself: photos then go to the game's own folder.
    if (dir.empty() || dir == WithoutTrailingSlashes(home)) return {};
    return dir;
}

void InstallDesktopSystem() {
    static DesktopSystem system;
    engine::SetSystemServices(&system);
}

}  // namespace platform::shared
