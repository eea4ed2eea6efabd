// The preferences file: the input is the file's bytes, found at start.
// Property beyond "no crash": whatever was read (or nothing, for a file set aside) saves and
// reads back equal, and a value set afterwards reads back equal after a restart.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/services/Application.h"
#include "engine/services/PlayerPrefs.h"
#include "platform/shared/DesktopSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::shared::InstallDesktopSystem();
        return true;
    }();
    (void)once;
    namespace fs = std::filesystem;
    const fs::path dir = fuzz::Scratch() / "prefs";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    engine::Log::Reset();
    engine::Log::SetConsole(false);
    engine::Application::SetPersistentDataPath(dir.string());
    std::ofstream(dir / engine::PlayerPrefs::FILE_NAME, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    engine::PlayerPrefs::Reset();
    const nlohmann::json first = engine::PlayerPrefs::Snapshot();
    fuzz::Require(engine::PlayerPrefs::Save(), "what was read can be saved");
    engine::PlayerPrefs::Reset();
    fuzz::Require(engine::PlayerPrefs::Snapshot() == first, "a saved file reads back equal");

    // A value of each type taken from the input itself, as the game would set them.
    const std::string text = fuzz::Text(data, size).substr(0, 64);
    engine::PlayerPrefs::SetString("fuzz text", text);
    engine::PlayerPrefs::SetInt("fuzz int", static_cast<int>(size) - 1000);
    engine::PlayerPrefs::SetFloat("fuzz float", static_cast<float>(size) / 7.0f);
    const nlohmann::json second = engine::PlayerPrefs::Snapshot();
    fuzz::Require(engine::PlayerPrefs::Save(), "set values can be saved");
    engine::PlayerPrefs::Reset();
    fuzz::Require(engine::PlayerPrefs::Snapshot() == second, "set values read back equal");
    engine::PlayerPrefs::Reset();
    return 0;
}
