/*
 * Checks the application services: opening addresses, the data directory, quitting, network
 * reachability and the back key. OpenURL validates an address, records it and passes it to a
 * replaceable handler, or to xdg-open when the handler is null; the tests watch the handler, the
 * record and the log. The Application state is static, so the fixture resets it around each test.
 * Quit and back-key input go through the Engine, and the key events take effect when it is
 * stepped.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/Application.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the length of a test and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is copied first, because setenv may
    // invalidate the pointer from getenv.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist before, which is different from
        // existing with an empty value.
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Reset();
        // Takes the place of the real opener so that no browser starts. It captures the fixture,
        // so TearDown must drop it before the fixture is destroyed.
        Application::SetOpenURLHandler([this](const std::string& url) {
            handled.push_back(url);
            return true;
        });
    }
    void TearDown() override { Application::Reset(); }

    std::vector<std::string> handled;
};

TEST_F(ApplicationTest, OpenURLAcceptsOnlyWebAndStoreAddresses) {
    struct Case {
        std::string url;
        bool accepted;
    };
    // Each refused row breaks one kind of rule, such as scheme, characters, escapes, host or port:
    // 8080 passes while 99999 is above the largest port, 65535. The last row exceeds the length
    // limit by the 20 characters of its prefix.
    const Case cases[] = {
        {"https://example.com/page?x=1&y=%20#top", true},
        {"http://localhost:8080/", true},
        {"HTTPS://Example.COM", true},
        {"http://[::1]:80/path", true},
        {"http://127.0.0.1", true},
        {"market://details?id=com.example.game&referrer=utm_source%3Dwm", true},
        {"itms-apps://itunes.example.com/app/id123456", true},
        // No shell runs, so shell syntax is just part of an odd but valid address.
        {"https://example.com/?q=$(id)&r='x'", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://x; rm -rf ~", false},
        {"https://example.com/\nOpenURL: https://fake", false},
        {"https://example.com/\r", false},
        {"https://example.com/a b", false},
        {"https://example.com/\x7F", false},
        {"https://ex\xC3\xA4mple.com/", false},
        {"https://example.com/`id`", false},
        {"https://example.com/<script>", false},
        {"https://example.com/%zz", false},
        {"https://example.com/%2", false},
        {"", false},
        {"ftp://example.com/file", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"data:text/html,<b>hi</b>", false},
        {"--help", false},
        {"http://", false},
        {"http:///path", false},
        {"http://user:pw@bank.example.com/", false},
        {"http://-rf/", false},
        {"http://host:99999/", false},
        {"http://host:/", false},
        {"http://ho_st/", false},
        {"market://", false},
        {"https://example.com/" + std::string(Application::MAX_URL_LENGTH, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        handled.clear();
        Log::Reset();
        Log::SetConsole(false);
        // The record of opened addresses carries over between rows, so each row compares against
        // the size it started from.
        size_t recorded = Application::OpenedURLs().size();

        EXPECT_EQ(Application::OpenURL(c.url), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(handled, std::vector<std::string>{c.url});  // passed on unchanged
            ASSERT_EQ(Application::OpenedURLs().size(), recorded + 1);
            EXPECT_EQ(Application::OpenedURLs().back(), c.url);
            EXPECT_FALSE(Log::ContainsError("OpenURL"));
        } else {
            EXPECT_TRUE(handled.empty());
            EXPECT_EQ(Application::OpenedURLs().size(), recorded);
            // Asserted rather than expected, since the next line reads the first entry.
            ASSERT_EQ(Log::Captured().size(), 1u);
            const LogEntry& line = Log::Captured()[0];
            EXPECT_EQ(line.level, LogLevel::Error);
            // Searching backwards from position 0 can match only at the start, so this is a
            // starts-with test.
            EXPECT_EQ(line.text.rfind("OpenURL refused: ", 0), 0u) << line.text;
            // The refused address must not be able to forge further log lines.
            EXPECT_EQ(line.text.find_first_of("\r\n"), std::string::npos);
        }
    }
}

// The address is recorded even though the opener fails, so OpenedURLs lists what was handed over,
// not what succeeded.
TEST_F(ApplicationTest, OpenerFailureIsReportedAsFailure) {
    Application::SetOpenURLHandler([](const std::string&) { return false; });
    EXPECT_FALSE(Application::OpenURL("https://example.com/"));
    EXPECT_EQ(Application::OpenedURLs(), std::vector<std::string>{"https://example.com/"});
}

// The default opener runs xdg-open from PATH with the address as its only argument: a stand-in
// on PATH records what it received, so no browser starts.
TEST_F(ApplicationTest, DefaultOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
    // mkdtemp writes the chosen name into this array, so it can't be a string literal.
    char pattern[] = "/tmp/wm-open-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string out = dir + "/argv";
    {
        // The stream must be closed before the script runs, because Linux refuses to execute a
        // file that is open for writing; the block's end sees to that.
        std::ofstream script(dir + "/xdg-open");
        // The script writes the argument count and the first argument to a temporary name and then
        // renames it, so the output file appears complete and the wait below can't read half of
        // it.
        script << "#!/bin/sh\n"
               << "printf '%s\\n' \"$#\" \"$1\" > '" << out << ".part' && mv '" << out << ".part' '"
               << out << "'\n";
    }
    ::chmod((dir + "/xdg-open").c_str(), 0755);
    // A shell expanding this address would create the file pwned. $IFS stands where a space would
    // be, because an address with a space is refused before it reaches the opener.
    const std::string url = "https://example.com/?a=1&b=$(touch$IFS" + dir + "/pwned)";
    {
        ScopedEnv path("PATH", (dir + ":/usr/bin:/bin").c_str());
        Application::SetOpenURLHandler(nullptr);
        ASSERT_TRUE(Application::OpenURL(url));
    }
    // Wait for the stand-in to finish writing; the check is on what it wrote, not on time.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) {
        // Gives up after 500 waits of 20 ms, about 10 seconds, and lets the checks below fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(out);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    EXPECT_FALSE(fs::exists(dir + "/pwned"));
    fs::remove_all(dir);
}

// With no xdg-open to be found on PATH, the failed start has to come back to the caller as false
// and be logged.
TEST_F(ApplicationTest, MissingOpenerIsAnErrorNotACrash) {
    ScopedEnv path("PATH", "/nonexistent-wm");
    Application::SetOpenURLHandler(nullptr);
    Log::SetConsole(false);
    EXPECT_FALSE(Application::OpenURL("https://example.com/"));
    EXPECT_TRUE(Log::ContainsError("OpenURL failed"));
}

TEST_F(ApplicationTest, PersistentDataPathFollowsXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // A trailing slash is dropped so that the joined path has just one. A relative or empty
    // XDG_DATA_HOME counts as unset and falls back to HOME.
    const Case cases[] = {
        {"/data/xdg", "/home/kid", "/data/xdg/wobblemart"},
        {"/data/xdg/", "/home/kid", "/data/xdg/wobblemart"},
        {"relative/xdg", "/home/kid", "/home/kid/.local/share/wobblemart"},  // must be ignored
        {"", "/home/kid", "/home/kid/.local/share/wobblemart"},
        {nullptr, "/home/kid", "/home/kid/.local/share/wobblemart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg == nullptr ? "(unset)" : c.xdg);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Application::DefaultPersistentDataPath(), c.expected);
    }
}

TEST_F(ApplicationTest, UserDirOverrideIsUsedAndCreatedOnFirstUse) {
    char pattern[] = "/tmp/wm-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    // Setting the path creates nothing; the first call to persistentDataPath makes the directory
    // and its parents, and the trailing slash is gone from the result.
    Application::SetPersistentDataPath(base + "/a/b/");
    EXPECT_FALSE(fs::exists(base + "/a/b"));
    EXPECT_EQ(Application::persistentDataPath(), base + "/a/b");
    EXPECT_TRUE(fs::is_directory(base + "/a/b"));
    fs::remove_all(base);
}

TEST_F(ApplicationTest, QuitAndReachabilityReachTheirSources) {
    EXPECT_FALSE(Application::isQuitting());
    Application::Quit();
    EXPECT_TRUE(Engine::Instance().quitRequested());
    EXPECT_TRUE(Application::isQuitting());

    EXPECT_EQ(Application::internetReachability(),
              NetworkReachability::ReachableViaLocalAreaNetwork);
    Application::SetReachabilityProvider([] { return NetworkReachability::NotReachable; });
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    // A null provider brings the default answer back.
    Application::SetReachabilityProvider(nullptr);
    EXPECT_EQ(Application::internetReachability(),
              NetworkReachability::ReachableViaLocalAreaNetwork);
}

// Tries both ordinary routes, the Quit call and a quit event from the input queue; neither may get
// through in kiosk mode.
TEST_F(ApplicationTest, KioskModeRefusesEveryQuitButTheGrownUps) {
    Application::SetKioskMode(true);
    Application::Quit();
    InputEvent close;
    close.kind = InputEvent::Kind::Quit;
    Engine::Instance().QueueInput(close);
    Engine::Instance().Step(0.02f);
    EXPECT_FALSE(Application::isQuitting());
    Application::QuitByGrownUp();
    EXPECT_TRUE(Application::isQuitting());
}

// A second back key within half a second of the last one that counted is not seen.
TEST_F(ApplicationTest, AQuickSecondBackKeyIsIgnored) {
    // Runs the given number of idle frames and then one in which the key arrives, so consecutive
    // presses lie frames + 1 steps of 0.02 s apart.
    auto pressAfter = [](int frames) {
        for (int i = 0; i < frames; ++i)
            Engine::Instance().Step(0.02f);
        InputEvent back;
        back.kind = InputEvent::Kind::BackKey;
        Engine::Instance().QueueInput(back);
        Engine::Instance().Step(0.02f);
        return Application::GetBackKeyDown();
    };
    EXPECT_TRUE(pressAfter(0));
    EXPECT_FALSE(pressAfter(5));   // 0.12 s later
    EXPECT_FALSE(pressAfter(15));  // 0.44 s after the first: still too soon
    // 6 + 16 + 4 = 26 frames after the first press is 0.52 s. The ignored presses must not restart
    // the wait, or this one, 0.08 s after the last, would be ignored too.
    EXPECT_TRUE(pressAfter(3));    // 0.52 s after the first
    EXPECT_TRUE(pressAfter(25));   // slow presses all count
}

}  // namespace
