/*
 * Tests the script parser, the command-line parser and the built program. The parser tests call
 * ParseScript and ParseOptions directly, checking the parsed values on success and the refusal on
 * bad input. Two tests hold the help text to account: it must list the flags, and the running
 * guide must mention the flags it lists. The last tests start the real binary through RunBinary
 * and search its combined output, so they need a built program and the data folder.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Options.h"
#include "app/Script.h"
#include "engine/scene/Resources.h"

namespace {

TEST(ScriptTest, ParsesEveryCommand) {
    const char* text =
        "# a comment\n"
        "frames 3\nseconds 0.5\n"
        "down 0 1.5 -2\ndrag 0 screen 10 20\nup -1 1 2  # trailing comment\n"
        "swipe 1 0 0 5 5 10\ntap 1 2\ntap screen 5 5\n"
        "click Canvas/Play Button\nkey back\npause\nresume\nanswer Not now\n"
        "scene GameScene\ndump out.json\nscreenshot shot.png\nresize 2560 1080\n\n";
    std::string error;
    auto cmds = app::ParseScript(text, error);
    // Stops the test here on a parse failure, since the lines below dereference the result.
    ASSERT_TRUE(cmds) << error;
    // The comment line and the blank last line yield no command, so 18 lines of text with content
    // give 17 commands.
    ASSERT_EQ(cmds->size(), 17u);
    using K = app::ScriptCommand::Kind;
    EXPECT_EQ((*cmds)[2].kind, K::Down);
    EXPECT_FLOAT_EQ((*cmds)[2].y, -2.0f);
    EXPECT_TRUE((*cmds)[3].screen);
    EXPECT_EQ((*cmds)[4].pointerId, -1);
    EXPECT_EQ((*cmds)[8].text, "Canvas/Play Button");
    EXPECT_EQ((*cmds)[12].text, "Not now");
    EXPECT_EQ((*cmds)[15].line, 17);
    EXPECT_EQ((*cmds)[16].kind, K::Resize);
    EXPECT_EQ((*cmds)[16].width, 2560);
    EXPECT_EQ((*cmds)[16].height, 1080);
}

TEST(ScriptTest, InvokeTakesANodePathAndABindingBothWithSpaces) {
    std::string error;
    // The arrow splits the node path from the binding. Spaces inside either half stay, while those
    // around the arrow and at the line's end are dropped.
    auto cmds =
        app::ParseScript("invoke Scene Manager -> SceneManager.SetScene(Upper Floor)  \n", error);
    ASSERT_TRUE(cmds) << error;
    EXPECT_EQ((*cmds)[0].kind, app::ScriptCommand::Kind::Invoke);
    EXPECT_EQ((*cmds)[0].text, "Scene Manager");
    EXPECT_EQ((*cmds)[0].binding, "SceneManager.SetScene(Upper Floor)");
}

TEST(ScriptTest, KeysByName) {
    std::string error;
    auto cmds = app::ParseScript("key 7\nkey backspace\nkey enter\nkey back\n", error);
    ASSERT_TRUE(cmds) << error;
    using K = app::ScriptCommand::Kind;
    EXPECT_EQ((*cmds)[0].kind, K::Key);
    // For a key, `count` carries a character code: '7' for the digit, 8 for backspace and 13 for
    // enter. `back` is a kind of its own instead.
    EXPECT_EQ((*cmds)[0].count, '7');
    EXPECT_EQ((*cmds)[1].count, 8);
    EXPECT_EQ((*cmds)[2].count, 13);
    EXPECT_EQ((*cmds)[3].kind, K::KeyBack);
    // Digits are accepted one at a time, so a two-digit number is no key.
    EXPECT_FALSE(app::ParseScript("key 12\n", error));
}

TEST(ScriptTest, BadLinesStopWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Two refusals are told apart. Text that does not parse, nan, inf and wrong argument counts
    // are malformed, as is 1e39, which exceeds a float. A number that parses but is too large,
    // such as 3e7 for a coordinate, is out of range. Blank lines still count towards the line
    // number.
    const Case cases[] = {
        {"frames 1\njump 3\n", "line 2: unknown command 'jump'"},
        {"frames -1\n", "line 1: malformed 'frames'"},
        {"frames two\n", "line 1: malformed 'frames'"},
        {"\n\ndown 0 1\n", "line 3: malformed 'down'"},
        {"swipe 0 0 0 1 1 0\n", "line 1: malformed 'swipe'"},
        {"key home\n", "line 1: malformed 'key'"},
        {"click\n", "line 1: malformed 'click'"},
        {"invoke Scene Manager SceneManager.BackButton\n", "line 1: malformed 'invoke'"},
        {"invoke Scene Manager -> BackButton\n", "line 1: malformed 'invoke'"},
        {"tap 1 2 3\n", "line 1: malformed 'tap'"},
        {"resize 1024\n", "line 1: malformed 'resize'"},
        {"resize 10 10\n", "line 1: malformed 'resize'"},
        {"frames 1\ndrag 0 nan nan\n", "line 2: malformed 'drag'"},
        {"down 0 screen inf 3\n", "line 1: malformed 'down'"},
        {"seconds nan\n", "line 1: malformed 'seconds'"},
        {"seconds inf\n", "line 1: malformed 'seconds'"},
        {"tap 1e39 0\n", "line 1: malformed 'tap'"},
        {"\nseconds 1e300\n", "line 2: value out of range in 'seconds'"},
        {"swipe 0 0 0 3e7 1 5\n", "line 1: value out of range in 'swipe'"},
        {"frames 99999999999\n", "line 1: value out of range in 'frames'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(app::ParseScript(c.text, error)) << c.text;
        // `rfind` from position 0 tests for a prefix, so the parser may add detail after the
        // expected words.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

TEST(OptionsTest, ParsesFlagsAndRefusesBadValues) {
    std::string error;
    auto o = app::ParseOptions(
        {"--headless", "--scene", "1", "--fixed-dt", "0.02", "--seed", "7", "--size", "800x600",
         "--config", "a.b=3", "--frames", "10", "--renderer", "software"},
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    // The scene stays text even when it is a number.
    EXPECT_EQ(o->scene, "1");
    EXPECT_FLOAT_EQ(*o->fixedDt, 0.02f);
    EXPECT_EQ(*o->seed, 7);
    EXPECT_EQ(o->width, 800);
    EXPECT_EQ(o->config.front(), "a.b=3");
    EXPECT_EQ(*o->frames, 10);
    EXPECT_EQ(o->renderer, "software");
    // In order: a size that is not a size, a zero time step, a flag missing its value, an unknown
    // flag and an unknown renderer.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--size", "big"},
                                         {"--fixed-dt", "0"},
                                         {"--seed"},
                                         {"--what"},
                                         {"--renderer", "gpu"}}) {
        EXPECT_FALSE(app::ParseOptions(bad, error)) << bad.front();
        EXPECT_FALSE(error.empty());
    }
}

// Every parents' switch becomes the setting of the same name, in command-line order, so a
// later flag wins over an earlier one and both win over data/config.json.
TEST(OptionsTest, ParentsSwitchesBecomeSettingsOfTheSameName) {
    std::string error;
    auto o =
        app::ParseOptions({"--fullscreen", "--mute", "--music-volume", "0.4", "--effects-volume",
                           "1", "--no-quit", "--hide-cursor", "--big-targets", "--click-move-click",
                           "--window-size", "1024x768", "--windowed"},
                          error);
    ASSERT_TRUE(o) << error;
    // The comparison is exact, order included. `--windowed` comes last and yields a second
    // `fullscreen` entry, which must follow the first to win. The window size is wrapped in quotes
    // as a string, while numbers and true or false stay bare.
    EXPECT_EQ(o->config,
              (std::vector<std::string>{"fullscreen=true", "mute=true", "music-volume=0.4",
                                        "effects-volume=1", "no-quit=true", "hide-cursor=true",
                                        "big-targets=true", "click-move-click=true",
                                        "window-size=\"1024x768\"", "fullscreen=false"}));
    // Volumes of 2 and -0.1 lie outside the range whose upper end, 1, was accepted above. 8x8 has
    // the right form but is refused as well.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--music-volume", "2"},
                                         {"--effects-volume", "-0.1"},
                                         {"--music-volume"},
                                         {"--window-size", "1024"},
                                         {"--window-size", "8x8"}}) {
        EXPECT_FALSE(app::ParseOptions(bad, error)) << bad.front();
        EXPECT_FALSE(error.empty());
    }
    // --help names every flag the parser takes, each on a line of its own.
    const std::string usage = app::Usage();
    // The newline and two-space indent tie the match to the start of a help line, so a flag
    // mentioned inside another flag's description does not count.
    for (const char* flag :
         {"--fullscreen", "--windowed", "--window-size", "--mute", "--music-volume",
          "--effects-volume", "--no-quit", "--hide-cursor", "--big-targets", "--click-move-click",
          "--help", "--size", "--config", "--user-dir"})
        EXPECT_NE(usage.find(std::string("\n  ") + flag), std::string::npos) << flag;
}

// Whether `text` has `flag` as a word of its own ("--window" is not in "--window-size").
bool NamesFlag(const std::string& text, const std::string& flag) {
    // After a hit that runs on into a longer flag, the search resumes one character later. In
    // "--window-size --window" the first hit for "--window" is followed by '-', and the second
    // ends the text and counts.
    for (size_t at = text.find(flag); at != std::string::npos; at = text.find(flag, at + 1)) {
        const size_t end = at + flag.size();
        if (end == text.size() ||
            (!std::isalnum(static_cast<unsigned char>(text[end])) && text[end] != '-'))
            return true;
    }
    return false;
}

// The running guide names every flag --help lists, so a new flag cannot go undocumented.
TEST(OptionsTest, TheRunningGuideNamesEveryFlag) {
    const auto guide = engine::ReadFile(WOBBLEMART_SOURCE_DIR "/docs/running.md");
    ASSERT_TRUE(guide);
    std::istringstream lines(app::Usage());
    std::string line;
    std::getline(lines, line);  // "usage: ..."
    int flags = 0;
    while (std::getline(lines, line)) {
        // "  --flag ARG   help" and "  --help, -h   help": each "--" word before the help.
        const std::string names = line.substr(0, line.find("  ", 2));
        // The names end at the first double space after the indent, so flags mentioned in the help
        // words are not picked up. Stepping by 2 passes the dashes just found. A short form such
        // as -h has one dash and is skipped.
        for (size_t at = names.find("--"); at != std::string::npos; at = names.find("--", at + 2)) {
            // The name runs to the next space or comma: "--help, -h" gives "--help". With neither
            // present the length is huge and `substr` stops at the end.
            const std::string flag = names.substr(at, names.find_first_of(" ,", at) - at);
            EXPECT_TRUE(NamesFlag(*guide, flag)) << flag << " in docs/running.md";
            ++flags;
        }
    }
    // Without a minimum, a change in the help layout that left the loop nothing to find would let
    // the test pass unchecked.
    EXPECT_GT(flags, 20);
}

/// Runs the binary headless on the shipped data with `args`; its output and exit status.
std::string RunBinary(const std::string& args, int* status = nullptr) {
    // Error output is merged into standard output, since the pipe reads just the latter.
    const std::string cmd = std::string(WOBBLEMART_BINARY) + " --headless --data " +
                            WOBBLEMART_SOURCE_DIR "/data --user-dir " + ::testing::TempDir() +
                            "user " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    // If the shell cannot be started the result is empty and `*status` keeps the caller's value.
    if (p == nullptr) return {};
    std::string out;
    char buf[512];
    // A line longer than 511 characters arrives in pieces, which the appending joins again.
    while (fgets(buf, sizeof buf, p) != nullptr)
        out += buf;
    // This is the raw wait status, not the exit code: on Linux an exit code of 1 shows as 256.
    // Compare it with zero only.
    const int rc = pclose(p);
    if (status != nullptr) *status = rc;
    return out;
}

// The binary itself: a malformed script line ends the run with a non-zero status.
TEST(BinaryTest, MalformedScriptExitsNonZeroNamingTheLine) {
    const std::string script = ::testing::TempDir() + "bad.script";
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the binary opens it.
    std::ofstream(script) << "frames 1\nfly away\n";
    int status = 0;
    const std::string out = RunBinary("--script " + script, &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("line 2: unknown command 'fly'"), std::string::npos) << out;
}

// Without --seed each run draws its own numbers (and says which, to be repeated); with it, the
// run is the seed's.
TEST(BinaryTest, EachRunWithoutASeedTakesAFreshOne) {
    // Returns the label together with the number, or an empty string when no such line was
    // printed. The label is 12 characters long, so the search for the closing space starts at the
    // number: "Random seed 42 ..." gives "Random seed 42".
    auto seedOf = [](const std::string& out) {
        const size_t at = out.find("Random seed ");
        return at == std::string::npos ? std::string()
                                       : out.substr(at, out.find(' ', at + 12) - at);
    };
    const std::string first = seedOf(RunBinary("--frames 1"));
    const std::string second = seedOf(RunBinary("--frames 1"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    // A seed given on the command line is not announced, so there is nothing to find.
    EXPECT_EQ(seedOf(RunBinary("--frames 1 --seed 5")), "");
}

}  // namespace
