/*
 * Checks how mark-up is split into styled text runs, by turning the runs into a compact string and
 * comparing it with a table. Parse reads the tags and keeps whatever it can't understand as text,
 * Plain splits lines and leaves tags alone, and Flatten joins runs back into one string. The
 * functions are called directly, with no scene or fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/RichText.h"

using namespace engine;

namespace {

// "|" marks a line break before the run, then B (bold), sNN (size %), #colour, ":" and the text.
std::string Describe(const std::vector<TextRun>& runs, Color base) {
    // Style marks appear where a run differs from the default, so "a<b>b</b>c" becomes ":a B:b
    // :c".
    std::string s;
    for (const TextRun& r : runs) {
        if (!s.empty()) s += ' ';
        if (r.lineBreakBefore) s += '|';
        if (r.bold) s += 'B';
        // The added half rounds to the nearest percent; without it a product just under 60 would
        // be cut to 59.
        if (r.sizeFactor != 1.0f)
            s += "s" + std::to_string(static_cast<int>(r.sizeFactor * 100 + 0.5f));
        if (!(r.color == base)) s += r.color.ToHex();
        s += ":" + r.text;
    }
    return s;
}

TEST(RichTextTest, ParsesTheMarkUp) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain", ":plain"},
        {"a<b>b</b>c", ":a B:b :c"},
        {"<B>x</B>", "B:x"},
        {"<b>x<size=60%>y</size>z</b>", "B:x Bs60:y B:z"},
        {"one<br>two", ":one |:two"},
        {"a<br><br>b", ":a |: |:b"},
        {"end<br>", ":end |:"},
        {"line1\r\nline2", ":line1 |:line2"},
        {"<color=#FF0000>r</color>", "#FF0000FF:r"},
        {"<color=#00FF0080>g</color>", "#00FF0080:g"},
        {"<color=red>r</color>", "#FF0000FF:r"},
        {"<b><color=#0000FF>x</b>y", "B#0000FFFF:x :y"},  // closing b also closes the colour inside
        {"<size=60%>Cat<size=100%><br>Name<br>",
         "s60:Cat |:Name |:"},  // sizes switched, never closed
        {"<b>open", "B:open"},
        // Bad mark-up stays as text.
        {"<i>x</i>", ":<i>x</i>"},
        {"a</b>c", ":a</b>c"},
        {"x < y", ":x < y"},
        {"<b", ":<b"},
        {"a <<b>c</b>", ":a < B:c"},
        {"<size=abc>t</size>", ":<size=abc>t</size>"},
        {"<color=#GGG>t</color>", ":<color=#GGG>t</color>"},
        {"<b=1>t", ":<b=1>t"},
    };
    // This dark grey matches none of the colours in the table, so every coloured run shows its hex
    // code.
    const Color base = {0.2f, 0.2f, 0.2f, 1.0f};
    for (const Case& k : cases)
        EXPECT_EQ(Describe(RichText::Parse(k.in, base), base), k.out) << k.in;
}

TEST(RichTextTest, PlainKeepsTagsAndSplitsLines) {
    const Color base = Color::white();
    EXPECT_EQ(Describe(RichText::Plain("<b>a</b>\nb", base), base), ":<b>a</b> |:b");
    EXPECT_EQ(RichText::Flatten(RichText::Parse("<b>T</b><br>n", base)), "T\nn");
}

}  // namespace
