#include "app/DataLocation.h"

#include <filesystem>
#include <system_error>

namespace app {

namespace {
// The build names it from the install layout (bin/ and share/ by default).
#ifdef WOBBLEMART_INSTALLED_DATA
constexpr const char* INSTALLED_DATA_DIR = WOBBLEMART_INSTALLED_DATA;
#else
constexpr const char* INSTALLED_DATA_DIR = "../share/wobblemart";
#endif
}  // namespace

std::string DataDirBeside(const std::string& programDir, const std::string& fallback) {
    if (programDir.empty()) return fallback;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(programDir) / INSTALLED_DATA_DIR;
    // The scene list is what every run reads first: without it the folder is not ours.
    if (!std::filesystem::is_regular_file(dir / "scenes" / "build.json", ec)) return fallback;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(dir, ec);
    return ec ? dir.string() : canonical.string();
}

std::string ProgramDir() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().string();
#endif
    return {};
}

}  // namespace app
