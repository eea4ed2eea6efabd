#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/shared/DesktopSystem.h"

namespace {

// Sets environment variables for the length of a test and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The pictures folder by the XDG rules: the variable, else the user-dirs.dirs line (with $HOME
// put in), else none; a disabled entry (the home folder itself) or a broken line is none too.
TEST(DesktopSystemTest, PicturesFolderFollowsTheXdgUserDirs) {
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "wm_pictures_test";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "config");
    const std::string home = (base / "home").string();
    ScopedEnv h("HOME", home.c_str());
    ScopedEnv c("XDG_CONFIG_HOME", (base / "config").c_str());
    struct Case {
        const char* env;   // XDG_PICTURES_DIR, or null
        const char* line;  // the file's line, or null for no file
        std::string expected;
    } cases[] = {
        {"/data/pics/", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/data/pics"},
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", home + "/Bilder"},
        {nullptr, "XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/\"", ""},
        {nullptr, "XDG_PICTURES_DIR=$HOME/Bilder", ""},
        {nullptr, "XDG_PICTURES_DIR=\"relative\"", ""},
        {"relative/pics", nullptr, ""},
        {nullptr, nullptr, ""},
    };
    platform::shared::DesktopSystem system;
    for (const Case& k : cases) {
        ScopedEnv p("XDG_PICTURES_DIR", k.env);
        std::filesystem::remove(base / "config/user-dirs.dirs");
        if (k.line != nullptr)
            std::ofstream(base / "config/user-dirs.dirs")
                << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                << k.line << "\n";
        EXPECT_EQ(system.UserPicturesFolder(), k.expected)
            << (k.env ? k.env : "-") << " / " << (k.line ? k.line : "-");
    }
    std::filesystem::remove_all(base);
}

}  // namespace
