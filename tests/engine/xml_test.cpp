// The engine's XML reader: the tree of elements, attributes and text, what it reads past, and
// what it refuses, each with a reason.
#include "engine/core/Xml.h"

#include <gtest/gtest.h>

namespace {

using engine::ParseXml;
using engine::XmlElement;

TEST(XmlTest, ReadsElementsAttributesAndEntities) {
    XmlElement root;
    std::string error;
    // The input opens with a UTF-8 byte order mark, a declaration and a comment, and ends with
    // another comment; none of these may stop the root from being found.
    ASSERT_TRUE(
        ParseXml("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a note -->\n"
                 "<LOAD a='1' b=\"x &amp; y &lt;&#65;&#x263A;&quot;&apos;\">\n"
                 "  text &gt; <![CDATA[ <not/> ]]><Img p=\"3\"/><?pi?>\n"
                 "  <Icon><Bottom i=\"q\"/><Bottom i=\"r\"></Bottom></Icon>\n"
                 "</LOAD >\n<!-- after -->\n",
                 root, error))
        << error;
    EXPECT_EQ(root.name, "LOAD");
    ASSERT_NE(root.Attribute("b"), nullptr);
    // Named and numeric references are both decoded: &#65; gives A, and &#x263A; gives the three
    // UTF-8 bytes E2 98 BA.
    EXPECT_EQ(*root.Attribute("b"), "x & y <A\xE2\x98\xBA\"'");
    EXPECT_EQ(root.Attribute("missing"), nullptr);
    // Only Img and Icon count as children; the CDATA section and the processing instruction add no
    // element.
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(*root.Children("Img")[0]->Attribute("p"), "3");
    const auto bottoms = root.Children("Icon")[0]->Children("Bottom");
    ASSERT_EQ(bottoms.size(), 2u);
    EXPECT_EQ(*bottoms[1]->Attribute("i"), "r");
    // An element's own text, its character data kept as written, its children's text not.
    EXPECT_EQ(root.text, "\n  text >  <not/> \n  \n");
    EXPECT_EQ(root.Children("Icon")[0]->text, "");
}

TEST(XmlTest, RefusesWhatIsNotAWellFormedDocument) {
    // The numeric references are edge cases: zero, 0x110000 (one past the last Unicode code point)
    // and 0xD800 (a surrogate).
    const char* bad[] = {
        "",
        "plain text",
        "<a>",
        "<a></b>",
        "<a b=1/>",
        "<a b=\"1/>",
        "<a b=\"<\"/>",
        "<a b=\"&bogus;\"/>",
        "<a b=\"&#0;\"/>",
        "<a b=\"&#x110000;\"/>",
        "<a b=\"&#xD800;\"/>",
        "<a/><b/>",
        "<a/>trailing",
        "<!DOCTYPE a [<!ENTITY x \"y\">]><a/>",
        "<a><!ENTITY x \"y\"></a>",
        "<a><!-- open</a>",
        "<a c='1'd='2'/>",
    };
    for (const char* text : bad) {
        XmlElement root;
        std::string error;
        EXPECT_FALSE(ParseXml(text, root, error)) << text;
        EXPECT_NE(error.find("at byte"), std::string::npos) << text << ": " << error;
    }
}

TEST(XmlTest, KeepsToItsDepthAndSizeLimits) {
    std::string deep;
    // No tag is ever closed, so the message checked below shows that the depth limit stops the
    // parse before the end of input is reached.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    XmlElement root;
    std::string error;
    EXPECT_FALSE(ParseXml(deep, root, error));
    EXPECT_NE(error.find("nested deeper than 64"), std::string::npos) << error;

    std::string wide = "<a>";
    for (int i = 0; i < 20; ++i)
        wide += "<b/>";
    wide += "</a>";
    // The limits are depth, then element count. The root counts too: 1 + 20 children = 21 fits
    // exactly, and a limit of 20 is one too few.
    EXPECT_TRUE(ParseXml(wide, root, error, {64, 21}));
    EXPECT_FALSE(ParseXml(wide, root, error, {64, 20}));
    EXPECT_NE(error.find("more than 20 elements"), std::string::npos) << error;
}

}  // namespace
