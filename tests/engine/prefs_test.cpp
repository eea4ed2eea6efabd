#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/PlayerPrefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/wm-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        Application::Reset();
        Application::SetPersistentDataPath(dir);
        // Drops what an earlier test left in memory. The path is set by now, so the first access
        // reads from this test's folder.
        PlayerPrefs::Reset();
    }
    void TearDown() override {
        PlayerPrefs::Reset();
        Application::Reset();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn into a test failure.
        fs::remove_all(dir, ec);
    }

    // Forgets everything in memory, as a new run of the game would.
    static void Restart() { PlayerPrefs::Reset(); }

    std::string File() const { return dir + "/prefs.json"; }

    // Replaces the whole file and writes the bytes as they are, zero bytes included. The stream
    // closes on return, so the content is complete before the settings are read.
    void WriteFile(const std::string& bytes) const {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Lists files and folders alike. Directory order is unspecified, so the names are sorted to
    // allow comparison with a fixed list.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Finds the files set aside by loading, whatever follows the fixed start of their name. Their
    // order is unspecified, so callers sort what they compare.
    std::vector<fs::path> CorruptCopies() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir)) {
            // rfind with position 0 can match only at the start of the name, which makes it a
            // prefix test.
            if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) {
                found.push_back(e.path());
            }
        }
        return found;
    }

    // Counts the errors captured since the log was last reset, so tests that need a fresh count
    // reset it first.
    static size_t ErrorCount() {
        size_t n = 0;
        for (const auto& e : Log::Captured())
            n += e.level == LogLevel::Error ? 1 : 0;
        return n;
    }

    std::string dir;
};

TEST_F(PrefsTest, EveryTypeSurvivesSaveAndReload) {
    // Mixes a two-byte UTF-8 letter with characters that JSON must escape: quotes, a newline, a
    // tab and a backslash.
    const std::string text = "h\xC3\xA9llo \"quoted\"\n\ttab \\ slash";
    PlayerPrefs::SetInt("one", 3);
    PlayerPrefs::SetInt("min", INT_MIN);
    PlayerPrefs::SetInt("max", INT_MAX);
    PlayerPrefs::SetFloat("tenth", 0.1f);
    // The smallest positive float there is. It would come back as 0 if it were written with too
    // few digits or flushed on the way.
    PlayerPrefs::SetFloat("tiny", FLT_TRUE_MIN);
    PlayerPrefs::SetFloat("huge", -FLT_MAX);
    PlayerPrefs::SetString("text", text);
    PlayerPrefs::SetString("empty", "");
    PlayerPrefs::SetString("", "empty key");
    ASSERT_TRUE(PlayerPrefs::Save());

    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("one"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("min"), INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("max"), INT_MAX);
    // Exact equality: a float must come back bit for bit.
    EXPECT_EQ(PlayerPrefs::GetFloat("tenth"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), FLT_TRUE_MIN);
    EXPECT_EQ(PlayerPrefs::GetFloat("huge"), -FLT_MAX);
    EXPECT_EQ(PlayerPrefs::GetString("text"), text);
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    // The default differs from the stored value, so this tells a stored empty string from a
    // missing key.
    EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");
    EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");
    EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(PrefsTest, GetOfAnotherTypeOrMissingKeyGivesTheDefault) {
    PlayerPrefs::SetInt("i", 3);
    PlayerPrefs::SetFloat("f", 2.5f);
    PlayerPrefs::SetString("s", "7");
    // Stored types are not converted: the int 3 is not readable as a float, nor the string "7" as
    // an int further down. Defaults that differ from the stored values make any conversion
    // visible.
    EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");

    // Setting a key with another type replaces its type too, also across a reload.
    PlayerPrefs::SetString("i", "now text");
    ASSERT_TRUE(PlayerPrefs::Save());
    Restart();
    // The old int must not survive beside the new string, so the key now answers only to the
    // string getter.
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllAreSaved) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::SetString("c", "x");
    PlayerPrefs::DeleteKey("a");
    // Deleting a key that does not exist is allowed and must not upset the others.
    PlayerPrefs::DeleteKey("never there");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    ASSERT_TRUE(PlayerPrefs::Save());
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("b"));

    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    // Without this restart the test would show only that the memory was cleared, not that the
    // empty state reached the disk.
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
}

TEST_F(PrefsTest, UnsavedChangesAreNotOnDisk) {
    PlayerPrefs::SetInt("kept", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("lost", 2);
    // Resetting does not save. If it did, the second key would be found again below.
    Restart();
    EXPECT_TRUE(PlayerPrefs::HasKey("kept"));
    EXPECT_FALSE(PlayerPrefs::HasKey("lost"));
}

TEST_F(PrefsTest, ReadsTheTypedFileLayoutAndSnapshotShowsIt) {
    // Written before any setting is touched, so the first getter loads it. Each entry carries its
    // type beside its value.
    WriteFile(R"({"count": {"type": "int", "value": 4},
                  "volume": {"type": "float", "value": 1},
                  "name": {"type": "string", "value": "Mo"}})");
    EXPECT_EQ(PlayerPrefs::GetInt("count"), 4);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 1.0f);  // an integral number is a valid float
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Mo");
    const nlohmann::json& all = PlayerPrefs::Snapshot();
    EXPECT_EQ(all.size(), 3u);
    // The reference is const, and operator[] on a const JSON object requires the key to exist, so
    // look only for keys known to be there.
    EXPECT_EQ(all["count"], (nlohmann::json{{"type", "int"}, {"value", 4}}));
    EXPECT_EQ(all["name"]["type"], "string");
}

TEST_F(PrefsTest, SaveIsAtomicAndLeavesNoTemporaryFile) {
    PlayerPrefs::SetInt("a", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    // The second save has to replace an existing file, a different case from creating the first
    // one.
    PlayerPrefs::SetInt("a", 2);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(Entries(), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(nlohmann::json::accept(Read(File())));
}

TEST_F(PrefsTest, TemporariesOfInterruptedSavesAreRemovedAtStart) {
    PlayerPrefs::SetInt("a", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    // What saves killed half-way leave behind, and files that only look alike.
    for (const char* name : {"prefs.json.tmp-a1B2c3", "prefs.json.tmp-XXXXXX"})
        std::ofstream(dir + "/" + name) << "{\"half\": ";
    // These two must stay: one has a longer ending than the six characters of a real temporary,
    // the other belongs to a different file.
    std::ofstream(dir + "/prefs.json.tmp-long-name") << "keep";
    std::ofstream(dir + "/other.json.tmp-a1B2c3") << "keep";
    Restart();
    Log::Reset();
    Log::SetConsole(false);
    // This first access after the restart triggers the load and with it the cleanup, so it has to
    // come before the folder and log checks.
    EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 1);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"other.json.tmp-a1B2c3", "prefs.json",
                                                   "prefs.json.tmp-long-name"}));
    EXPECT_TRUE(Log::Contains("removed 2 temporary file(s)"));
    EXPECT_EQ(ErrorCount(), 0u);
}

// A writer killed at random moments while it saves: the file is always a whole old or new
// version, and the next start finds it clean (no error, no temporary file left).
TEST_F(PrefsTest, WriterKilledDuringSavesNeverTearsTheFile) {
    constexpr int ROUNDS = 50;
    constexpr int KEYS = 200;  // a file of some kilobytes, so a kill lands inside a write
    std::mt19937 random(12345);
    long last = -1;
    int interrupted = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        // The writer says when each save is through, so a kill never comes before the first one
        // however slow this build or this machine is.
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(saved[0]);
            // The writer: every save holds one version number in every key.
            Restart();
            long version = PlayerPrefs::GetInt("version", 0);
            for (;;) {
                ++version;
                for (int k = 0; k < KEYS; ++k)
                    PlayerPrefs::SetString("key" + std::to_string(k),
                                           std::to_string(version) + std::string(20, 'x'));
                PlayerPrefs::SetInt("version", static_cast<int>(version));
                PlayerPrefs::Save();
                const char one = 1;
                if (::write(saved[1], &one, 1) != 1) ::_exit(1);
            }
        }
        ::close(saved[1]);
        if (round % 2 == 0) {  // half the rounds kill a writer that has saved at least once
            char one = 0;
            ASSERT_EQ(::read(saved[0], &one, 1), 1);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(200, 20000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(saved[0]);  // only now: an early close would end the writer by SIGPIPE instead
        ASSERT_TRUE(WIFSIGNALED(status));

        // The next start.
        Restart();
        Log::Reset();
        Log::SetConsole(false);
        const long version = PlayerPrefs::GetInt("version", 0);
        interrupted += Log::Contains("temporary file(s) of interrupted saves") ? 1 : 0;
        ASSERT_EQ(ErrorCount(), 0u) << "round " << round;
        ASSERT_GE(version, last) << "round " << round << ": an older version came back";
        if (version > 0) {
            for (int k = 0; k < KEYS; ++k)
                ASSERT_EQ(PlayerPrefs::GetString("key" + std::to_string(k)),
                          std::to_string(version) + std::string(20, 'x'))
                    << "round " << round << ": a torn file";
        }
        for (const std::string& name : Entries())
            ASSERT_EQ(name.find(".tmp-"), std::string::npos) << "round " << round;
        last = version;
    }
    EXPECT_GT(last, 0);  // the writer got saves through
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the writer spends nearly all its time outside the save, and no kill
    // has been seen to land inside one; the release build checks that case.
    if (interrupted == 0) GTEST_SKIP() << "no kill landed inside a save in this build";
#endif
    // About half the kills land inside a save (its temporary file is found at the next start).
    EXPECT_GT(interrupted, 0);
}

TEST_F(PrefsTest, SaveCreatesAMissingFolder) {
    Application::SetPersistentDataPath(dir + "/nested/user");
    // Makes the next access use the new folder. Neither level of it exists yet, so saving has to
    // create both.
    PlayerPrefs::Reset();
    PlayerPrefs::SetInt("a", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(fs::is_regular_file(dir + "/nested/user/prefs.json"));
}

TEST_F(PrefsTest, SaveIntoAnImpossibleFolderFailsAndSaysSo) {
    // prefs.json is an ordinary file here and is then used as a parent folder, so the target
    // folder cannot be created.
    WriteFile("not a folder");
    Application::SetPersistentDataPath(File() + "/sub");
    PlayerPrefs::Reset();
    Log::Reset();
    Log::SetConsole(false);
    PlayerPrefs::SetInt("a", 1);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(Log::ContainsError("could not save " + File() + "/sub/prefs.json"));
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);  // the value is still there for a later save
}

// The browser copies its folder to lasting storage after each save, and only then.
TEST_F(PrefsTest, TheSavedListenerHearsSuccessfulSavesOnly) {
    int heard = 0;
    // The listener holds a reference to the local counter, so it has to be removed before the test
    // returns.
    PlayerPrefs::SetSavedListener([&] { ++heard; });
    PlayerPrefs::SetInt("a", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(heard, 1);
    WriteFile("not a folder");
    Application::SetPersistentDataPath(File() + "/sub");
    PlayerPrefs::Reset();
    Log::Reset();
    Log::SetConsole(false);
    PlayerPrefs::SetInt("a", 2);
    EXPECT_FALSE(PlayerPrefs::Save());
    // The count stays at 1: the failed save must not announce data that never reached the disk.
    EXPECT_EQ(heard, 1);
    PlayerPrefs::SetSavedListener(nullptr);
}

// A broken file is set aside byte for byte, reported once, and the game goes on empty and can
// save again.
TEST_F(PrefsTest, CorruptFileIsSetAsideAndTheGameStartsEmpty) {
    // The bytes are a std::string built with a length where needed, since a plain C string would
    // end at the zero byte that opens the first case.
    struct Case {
        const char* name;
        std::string bytes;
    };
    // One bad entry makes the whole file count as broken. The range cases are valid JSON numbers
    // that do not fit the type: 4294967296 is 2^32, one more than 32 bits can hold, and 1e300 fits
    // a double but is far above the largest float.
    const Case cases[] = {
        {"garbage bytes", std::string("\x00\xFF\xFE\x7F garbage", 12)},
        {"empty file", ""},
        {"truncated", R"({"a": {"type": "int", "val)"},
        {"array root", "[1, 2, 3]"},
        {"plain values", R"({"a": 3})"},
        {"value of the wrong type", R"({"a": {"type": "int", "value": "3"}})"},
        {"fractional int", R"({"a": {"type": "int", "value": 1.5}})"},
        {"int out of range", R"({"a": {"type": "int", "value": 4294967296}})"},
        {"float out of range", R"({"a": {"type": "float", "value": 1e300}})"},
        {"unknown type", R"({"a": {"type": "bool", "value": true}})"},
        {"missing value", R"({"a": {"type": "string"}})"},
        {"odd key", R"({"x\n[error] forged line": 1})"},
    };
    // Copies of the previous case are removed first, so exactly one can be expected each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& p : CorruptCopies())
            fs::remove(p);
        WriteFile(c.bytes);
        Restart();
        Log::Reset();
        Log::SetConsole(false);

        // The load happens in this call, and a broken file gives the default just as a missing key
        // would.
        EXPECT_EQ(PlayerPrefs::GetInt("a", -1), -1);
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        EXPECT_EQ(ErrorCount(), 1u);
        EXPECT_TRUE(Log::ContainsError(File()));
        // The message must stay on one line, even for the case whose key contains a newline.
        EXPECT_EQ(Log::Captured().back().text.find('\n'), std::string::npos);
        // The file is moved and not copied: its old name is free, and one copy holds the same
        // bytes.
        EXPECT_FALSE(fs::exists(File()));
        auto copies = CorruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(Read(copies[0]), c.bytes);

        PlayerPrefs::SetInt("b", 2);
        ASSERT_TRUE(PlayerPrefs::Save());
        Restart();
        EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
        // The log was not reset since the broken load, so still having one error shows that the
        // newly saved file loaded without another.
        EXPECT_EQ(ErrorCount(), 1u);
    }
}

TEST_F(PrefsTest, EarlierCorruptCopiesAreNeverReplaced) {
    WriteFile("first");
    Restart();
    (void)PlayerPrefs::HasKey("x");
    // Restarting only drops the memory; the HasKey call is what loads the first file and sets it
    // aside, so it must run before this write.
    WriteFile("second");
    Restart();
    (void)PlayerPrefs::HasKey("x");
    auto copies = CorruptCopies();
    // Two files set aside in quick succession need different names, or the second would overwrite
    // the first.
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents = {Read(copies[0]), Read(copies[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(PrefsTest, UnreadableFileIsSetAside) {
    // The name exists but cannot be read as a file. The folder is renamed like a broken file,
    // which frees the name for the save at the end.
    fs::create_directory(File());  // a folder where the file should be
    EXPECT_EQ(PlayerPrefs::GetInt("a", -1), -1);
    EXPECT_TRUE(Log::ContainsError(File()));
    EXPECT_EQ(CorruptCopies().size(), 1u);
    PlayerPrefs::SetInt("a", 1);
    EXPECT_TRUE(PlayerPrefs::Save());
}

// Values that JSON cannot carry must not get in, or the next start would find a corrupt file.
TEST_F(PrefsTest, ValuesJsonCannotHoldAreRefusedAndTheFileStaysValid) {
    PlayerPrefs::SetFloat("f", 1.5f);
    // A refused value leaves the earlier one in place, so this key keeps 1.5.
    PlayerPrefs::SetFloat("f", std::nanf(""));
    PlayerPrefs::SetFloat("g", INFINITY);
    // The byte FF does not occur in valid UTF-8, and the key below ends in a lead byte without its
    // second byte. Values and keys are both checked.
    PlayerPrefs::SetString("s", "bad \xFF utf-8");
    PlayerPrefs::SetInt("bad key \xC3", 1);
    // Four refused calls with one error each; the valid first call adds none.
    EXPECT_EQ(ErrorCount(), 4u);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 1.5f);
    EXPECT_FALSE(PlayerPrefs::HasKey("g"));
    EXPECT_FALSE(PlayerPrefs::HasKey("s"));
    ASSERT_TRUE(PlayerPrefs::Save());

    Restart();
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 1.5f);
    // Still four after the restart, so loading reported nothing new.
    EXPECT_EQ(ErrorCount(), 4u);
    EXPECT_TRUE(CorruptCopies().empty());
}

TEST_F(PrefsTest, LoadsLazilyFromTheFolderInUseAtFirstUse) {
    // This folder differs from the one in place when the fixture reset the settings, so reading
    // from it shows that the path is looked up at first use.
    std::string other = dir + "/other";
    fs::create_directories(other);
    std::ofstream(other + "/prefs.json") << R"({"who": {"type": "string", "value": "other"}})";
    Application::SetPersistentDataPath(other);  // set after Reset, before first use
    EXPECT_EQ(PlayerPrefs::GetString("who"), "other");
    EXPECT_EQ(PlayerPrefs::FilePath(), other + "/prefs.json");
}

}  // namespace
