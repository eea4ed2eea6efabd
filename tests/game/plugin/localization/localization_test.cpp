/*
 * Exercises the CSV reader and the localized text, sprite and font lookups built on top of it. The
 * reader tests hand raw strings to CsvReader::Read and compare the rows and the number of
 * problems. The lookup tests build a LocalizationManager from a small in-memory table, from
 * damaged tables, from no table or from the shipped one, and check which language answers.
 * Configuration and the log are process-wide, so the fixture resets the first around each lookup
 * test, and several expectations read messages back from the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "game/plugin/localization/CsvReader.h"
#include "game/plugin/localization/LocalizationManager.h"

using namespace OrvPlugin::Localization::CSV;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One input with the exact rows it must give. problems counts the complaints of the reader, and a
// case may have both rows and a problem, because damaged text is still returned as far as it could
// be read.
struct CsvCase {
    const char* name;
    std::string text;
    Rows rows;
    size_t problems;
};

TEST(CsvReader, ReadsRfc4180Tables) {
    // The text is C++ escaped, so the doubled quote case is really "say ""hi""",x and must give
    // the cell say "hi". For text after a closing quote, "a"b joins to ab and counts as one
    // problem.
    const CsvCase cases[] = {
        {"plain", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, 0},
        {"crlf ends records, no empty last row", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, 0},
        {"no final line break", "a,b\nc", {{"a", "b"}, {"c"}}, 0},
        {"byte-order mark skipped", "\xEF\xBB\xBFid,x\n", {{"id", "x"}}, 0},
        {"quoted comma", "\"a,b\",c\n", {{"a,b", "c"}}, 0},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}, 0},
        {"line break inside quotes", "\"two\nlines\",x\ny\n", {{"two\nlines", "x"}, {"y"}}, 0},
        {"empty cells kept", "a,,b,\n", {{"a", "", "b", ""}}, 0},
        {"trailing comma at the end", "a,", {{"a", ""}}, 0},
        {"empty line is one empty cell", "a\n\nb\n", {{"a"}, {""}, {"b"}}, 0},
        {"quote inside an unquoted cell is text", "it\"s,x\n", {{"it\"s", "x"}}, 0},
        {"unterminated quote", "a,\"open\nmore", {{"a", "open\nmore"}}, 1},
        {"text after closing quote", "\"a\"b,c\n", {{"ab", "c"}}, 1},
        {"empty input", "", {}, 0},
        {"only a BOM", "\xEF\xBB\xBF", {}, 0},
    };
    for (const auto& c : cases) {
        CsvTable t = CsvReader::Read(c.text);
        EXPECT_EQ(t.rows, c.rows) << c.name;
        EXPECT_EQ(t.problems.size(), c.problems) << c.name;
    }
}

TEST(CsvReader, ProblemsNameTheirLine) {
    CsvTable t = CsvReader::Read("a\nb\n\"c\nd");
    ASSERT_EQ(t.problems.size(), 1u);
    EXPECT_EQ(t.problems[0].line, 3);
}

// Row 0 names each language at the first column of its block. Row 1 starts with the number of
// columns per language, here 2, followed by the kind of each column. With the id column that makes
// 1 + 3 * 2 = 7 cells in a row, and the ids begin at row 2.
const char* kTable =
    "id,English,,French,,German,\n"
    "2,Text,Sprite,Text,Sprite,Text,Sprite\n"
    "ok,Rate now,,Noter,,Bewerten,\n"
    "later,Later,,,,Später,\n"
    "hello,\"Hello, you\",,Bonjour,,Hallo,\n"
    ",skipped,,,,,\n"
    "pic,,Art/UI/play_button,,Art/UI/none,,\n";

class Localization : public ::testing::Test {
protected:
    void SetUp() override {
        // Sprites and the shipped table are looked up below this folder, so it is set to the
        // source tree and the tests don't depend on the working directory.
        engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
        engine::Config::Reset();
    }
    // The language override made by the last test would otherwise still be in force for whatever
    // runs next in this process.
    void TearDown() override { engine::Config::Reset(); }
};

TEST_F(Localization, DeviceLanguageThenEnglishThenDefault) {
    LocalizationManager m(std::string(kTable), "French");
    ASSERT_TRUE(m.isReady);
    EXPECT_EQ(m.GetText("ok", "Ok"), "Noter");
    EXPECT_EQ(m.GetText("later", "Later!"), "Later");  // empty French cell
    EXPECT_EQ(m.GetText("hello", ""), "Bonjour");
    EXPECT_EQ(m.GetText("missing", "Default"), "Default");
    EXPECT_TRUE(engine::Log::Contains("no Text for 'missing'"));
}

TEST_F(Localization, LanguageNamesIgnoreCaseAndUnknownUsesTheFirstBlock) {
    EXPECT_EQ(LocalizationManager(std::string(kTable), "german").GetText("ok", ""), "Bewerten");
    LocalizationManager unknown(std::string(kTable), "Finnish");
    // English is the first block of kTable, so a language without a block ends up with the English
    // text.
    EXPECT_EQ(unknown.GetText("hello", ""), "Hello, you");
    EXPECT_TRUE(engine::Log::Contains("no Finnish texts"));
}

TEST_F(Localization, EnglishDeviceSharesOneData) {
    LocalizationManager m(std::string(kTable), "English");
    // English is both the device language and the fallback here, so the two members must refer to
    // the same data, not to two parsed copies.
    EXPECT_EQ(m.localizationData_2, m.defLocalizationData);
}

TEST_F(Localization, SpritesFallBackWhenThePictureIsMissing) {
    LocalizationManager m(std::string(kTable), "French");
    engine::Sprite* english = m.GetSprite("pic", nullptr);  // French names a missing picture
    ASSERT_NE(english, nullptr);
    // The French cell names Art/UI/none, which can't be loaded, so the lookup moves on to the
    // picture named in the English block.
    EXPECT_EQ(english->resourcePath, "Art/UI/play_button");
    // Text asked as a sprite counts as missing.
    EXPECT_EQ(m.GetSprite("ok", nullptr), nullptr);
}

TEST_F(Localization, BrokenTablesLeaveEveryLookupAtItsDefault) {
    // Each table breaks one rule of the layout. In the truncated row, the header has three columns
    // but the row for later has two cells; the row for ok is complete, yet it must not be served
    // either.
    const std::pair<const char*, std::string> broken[] = {
        {"bad column count", "id,English\nx,Text\nok,Yes\n"},
        {"count beyond the header", "id,English\n3,Text\nok,Yes\n"},
        {"truncated row", "id,English,German\n1,Text\nok,Yes,Ja\nlater,Later\n"},
        {"duplicate id", "id,English\n1,Text\nok,Yes\nok,Again\n"},
        {"no column header", "id,English\n"},
        {"unterminated quote", "id,English\n1,Text\nok,\"Yes\n"},
    };
    for (const auto& [name, text] : broken) {
        // Clears the messages of the previous table, since the count below is for one table alone.
        engine::Log::Reset();
        engine::Log::SetConsole(false);
        LocalizationManager m(text, "German");
        EXPECT_FALSE(m.isReady) << name;
        EXPECT_EQ(m.GetText("ok", "Ok"), "Ok") << name;
        size_t errors = 0;
        for (const auto& l : engine::Log::Captured())
            errors += l.level == engine::LogLevel::Error;
        // One broken table gives one error, not one for each row or lookup.
        EXPECT_EQ(errors, 1u) << name;
    }
}

TEST_F(Localization, NoTableMeansDefaultsWithoutAMessage) {
    LocalizationManager m(std::nullopt, "German");
    EXPECT_FALSE(m.isReady);
    EXPECT_EQ(m.GetText("later", "Later"), "Later");
    EXPECT_TRUE(engine::Log::Captured().empty());
}

// The shipped table: every id has a non-empty text in each of the four languages, and the
// font named for each covers them (a family that fontconfig resolves on every machine).
TEST_F(Localization, ShippedTableCoversFourLanguages) {
    auto text = engine::Resources::LoadText("localization");
    ASSERT_TRUE(text);
    CsvTable t = CsvReader::Read(*text);
    ASSERT_TRUE(t.problems.empty());
    for (const char* lang : {"English", "German", "French", "Spanish"}) {
        LocalizationManager m(*text, lang);
        ASSERT_TRUE(m.isReady) << lang;
        EXPECT_FALSE(m.localizationData_2->language.empty()) << lang;
        // Starts at index 3, past the two heading rows and the first row after them.
        for (size_t r = 3; r < t.rows.size(); ++r) {
            const std::string& id = t.rows[r][0];
            EXPECT_NE(m.GetText(id, ""), "") << lang << " " << id;
        }
        engine::Font* f = m.GetFont("font_main", nullptr);
        ASSERT_NE(f, nullptr) << lang;
        EXPECT_EQ(f->family, "DejaVu Sans");
    }
    EXPECT_EQ(LocalizationManager(*text, "German").GetText("later", ""), "Später");
}

TEST_F(Localization, TheSettingOrTheEnvironmentChoosesTheLanguage) {
    EXPECT_EQ(engine::Application::LanguageName("de_DE.UTF-8"), "German");
    EXPECT_EQ(engine::Application::LanguageName("fr"), "French");
    EXPECT_EQ(engine::Application::LanguageName("SPANISH"), "Spanish");
    EXPECT_EQ(engine::Application::LanguageName("C.UTF-8"), "English");
    EXPECT_EQ(engine::Application::LanguageName("xx_YY"), "Unknown");
    engine::Config::Override("language=es");
    EXPECT_EQ(engine::Application::systemLanguage(), "Spanish");
    // The default constructor takes no table or language, so this covers the whole path from the
    // setting to a Spanish text of the shipped table.
    EXPECT_EQ(LocalizationManager().GetText("parents_close", ""), "Cerrar");
}

}  // namespace
