// Without a backend's operating-system services the engine still keeps preferences, finds a
// user folder and refuses to open addresses, all with the standard library alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/SystemServices.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Takes the installed services away for the length of a test and points the preferences at a
// private folder. The services pointer is global, so TearDown has to put it back for other tests
// in the process.
class StandardServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        installed_ = GetSystemServices();
        SetSystemServices(nullptr);
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/wm-std-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        Application::Reset();
        Application::SetPersistentDataPath(dir_);
        // Comes after the path is set, so values held from an earlier folder are dropped.
        PlayerPrefs::Reset();
    }
    void TearDown() override {
        PlayerPrefs::Reset();
        Application::Reset();
        SetSystemServices(installed_);
        // With an error code, a failed cleanup does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string dir_;

private:
    ISystemServices* installed_ = nullptr;
};

TEST_F(StandardServicesTest, PreferencesSurviveARestartAndLeaveNoTemporaryFile) {
    PlayerPrefs::SetInt("stars", 3);
    PlayerPrefs::SetString("name", "Bo");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("stars", 4);
    ASSERT_TRUE(PlayerPrefs::Save());  // replaces the file written before
    // Stands in for a restart: values in memory are dropped, so 4 and "Bo" must come from the
    // file.
    PlayerPrefs::Reset();
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 4);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Bo");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().filename(), "prefs.json");
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(StandardServicesTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    PlayerPrefs::SetInt("stars", 3);
    ASSERT_TRUE(PlayerPrefs::Save());
    // A folder where the temporary file would go makes the write fail.
    fs::create_directory(dir_ + "/prefs.json.tmp");
    PlayerPrefs::SetInt("stars", 9);
    // The write goes to prefs.json.tmp first, so a failure there leaves prefs.json untouched.
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(Log::ContainsError("PlayerPrefs: could not save"));
    // Discards the unsaved 9; the 3 read next is what the file still holds.
    PlayerPrefs::Reset();
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 3);
}

TEST_F(StandardServicesTest, OpenURLFailsWithALogLineAndTheUserFolderIsTheTemporaryOne) {
    // Removes any handler as well, so with no services installed nothing is left that could open
    // the address.
    Application::SetOpenURLHandler(nullptr);
    EXPECT_FALSE(Application::OpenURL("https://example.com/"));
    EXPECT_TRUE(Log::ContainsError("OpenURL failed"));
    EXPECT_EQ(Application::DefaultPersistentDataPath(),
              (fs::temp_directory_path() / "wobblemart").string());
}

}  // namespace
