// The catalogue readers: what is kept, what is skipped and why, the cycle, cache names and
// relative addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/services/Random.h"
#include "game/plugin/moreapps/Catalogue.h"

namespace {

using namespace OrvPlugin::MoreApps;

// Builds one thumbnail entry whose defaults are all acceptable, so a test can spoil a single
// attribute and know that it is the cause of a refusal.
std::string Img(const std::string& priority, const std::string& scale = "0.2",
                const std::string& align = "topright", const std::string& pic = "a.png") {
    return "<Img priority=\"" + priority + "\" scale=\"" + scale + "\" Align=\"" + align +
           "\" Imagelink=\"" + pic + "\" ImageClicklink=\"p.html\"/>";
}

TEST(CatalogueTest, KeepsGoodEntriesInOrderAndSkipsBadOnes) {
    // Kept are 3, " 1 " with its blanks trimmed, and 0. Refused are the negative, the huge and the
    // non-numeric priority, the scales 0, nan and 7, and the entry that has no ImageClicklink.
    const std::string doc =
        "<LOAD>" + Img("3") + Img("-1") + Img("1000000000") + Img("x") + Img("1", "0") +
        Img("1", "nan") + Img("1", "7") + Img(" 1 ") +
        "<Img priority=\"2\" scale=\"0.2\" Align=\"topleft\" Imagelink=\"b\"/>" + Img("0") +
        "</LOAD>";
    const ThumbCatalogue c = ReadThumbCatalogue(doc, "https://cat.example/x/list.xml");
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.xmlContents.size(), 3u);
    EXPECT_EQ(c.xmlContents[0].priority, 3);
    EXPECT_EQ(c.xmlContents[1].priority, 1);
    EXPECT_EQ(c.xmlContents[2].priority, 0);
    // The total is the sum of the kept priorities, 3 + 1 + 0 = 4, and not the number of entries,
    // which is 3.
    EXPECT_EQ(c.totalDisplay, 4);
    EXPECT_EQ(c.xmlContents[0].buttonDownloadLink, "https://cat.example/x/a.png");
    EXPECT_EQ(c.xmlContents[0].ToString(),
              "priority = 3 scale = 0.2 align = topright button = https://cat.example/x/a.png "
              "click = https://cat.example/x/p.html");
}

// The inputs are an empty text, a cut-off element, a wrong root element, plain words and a text
// one byte over the size limit. Each must leave a reason in error and no entries behind.
TEST(CatalogueTest, RefusesDocumentsThatAreNotCatalogues) {
    for (const std::string& doc :
         {std::string(), std::string("<LOAD><Img"), std::string("<OTHER/>"),
          std::string("not xml at all"), std::string(MAX_CATALOGUE_BYTES + 1, ' ')}) {
        const ThumbCatalogue c = ReadThumbCatalogue(doc);
        EXPECT_FALSE(c.ok) << doc.substr(0, 20);
        EXPECT_FALSE(c.error.empty());
        EXPECT_TRUE(c.xmlContents.empty());
    }
}

TEST(CatalogueTest, BottomEntriesCarryTheReferrerAndWebCataloguesStayOnTheWeb) {
    const std::string doc =
        "<LOAD><Icon><Bottom Imagelink=\"i/1.png\" ImageClicklink=\"https://s.example/a?id=1\"/>"
        "<Bottom Imagelink=\"file:///etc/passwd\" ImageClicklink=\"https://s.example/b\"/>"
        "<Bottom Imagelink=\"javascript:alert(1)\" ImageClicklink=\"https://s.example/c\"/>"
        "</Icon></LOAD>";
    const ThumbCatalogue web = ReadThumbCatalogue(doc, "https://cat.example/list.xml");
    // Read from a web address, the catalogue loses the entries whose pictures use the file and
    // javascript schemes, which leaves the first of the three.
    ASSERT_EQ(web.xmlContentBottoms.size(), 1u);
    EXPECT_EQ(web.xmlContentBottoms[0].buttonDownloadLink, "https://cat.example/i/1.png");
    // The click link already has a query, so the referrer is joined with an ampersand. Its own =
    // and & are percent-encoded as %3D and %26 to stay inside that one parameter. The literal is
    // split in the middle of a %3D, and the compiler joins the halves again.
    EXPECT_EQ(web.xmlContentBottoms[0].buttonClickLink,
              "https://s.example/a?id=1&referrer=utm_source%3DPlayvale_Supermarket%26utm_medium%"
              "3Dicon_style");
    // A shipped catalogue read from disk may name local files.
    EXPECT_EQ(ReadThumbCatalogue(doc, "file:///data/list.xml").xmlContentBottoms.size(), 3u);
}

TEST(CatalogueTest, VideoEntriesAppendTheReferrerVerbatim) {
    const VideoCatalogue v = ReadVideoCatalogue(
        "<LOAD><Link AppName=\"Farm\" VideoLink=\"v/farm.mp4\" AppLink=\"https://s.example/f\"/>"
        "<Link VideoLink=\"v/x.mp4\"/></LOAD>",
        "file:///d/VideoMoreapps/xmlForVideos/list.xml");
    ASSERT_TRUE(v.ok);
    ASSERT_EQ(v.entries.size(), 2u);
    EXPECT_EQ(v.entries[0].VideoLink, "file:///d/VideoMoreapps/xmlForVideos/v/farm.mp4");
    // The suffix is added as it stands, so an entry without an AppLink ends up with the suffix
    // alone. A missing attribute doesn't drop a video entry.
    EXPECT_EQ(v.entries[0].AppLink, std::string("https://s.example/f") + ReferalID);
    EXPECT_EQ(v.entries[1].AppName, "");
    EXPECT_EQ(v.entries[1].AppLink, ReferalID);
}

TEST(CatalogueTest, ResolvesRelativeAddresses) {
    struct Case {
        const char* base;
        const char* link;
        const char* want;  // null: refused
    };
    // A relative link replaces the last path segment of the base, whose query is dropped first. A
    // link that climbs above the host's root is refused, and so is a data address. The scheme is
    // matched without regard to case, but the link is returned as written.
    const Case cases[] = {
        {"file:///d/MoreApps/xml/list.xml", "../thumbs/a.png", "file:///d/MoreApps/thumbs/a.png"},
        {"file:///d/list.xml", "./a.png", "file:///d/a.png"},
        {"https://h.example/a/b.xml?v=2", "c.png", "https://h.example/a/c.png"},
        {"https://h.example/a/b.xml", "/root.png", "https://h.example/root.png"},
        {"https://h.example/b.xml", "../../x.png", nullptr},
        {"https://h.example/b.xml", "data:image/png;base64,AA", nullptr},
        {"https://h.example/b.xml", "HTTPS://o.example/x.png", "HTTPS://o.example/x.png"},
        {"", "plain.png", "plain.png"},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool ok = ResolveAddress(c.base, c.link, out);
        EXPECT_EQ(ok, c.want != nullptr) << c.base << " + " << c.link;
        // The test on want keeps a null pointer from being compared with a string when a link that
        // should be refused is accepted; the expectation above has already reported that case.
        if (ok && c.want) {
            EXPECT_EQ(out, c.want) << c.base << " + " << c.link;
        }
    }
}

TEST(CatalogueTest, TheCycleHoldsEachEntryPriorityTimesInAShuffledOrder) {
    std::vector<XmlContent> entries(3);
    entries[0].priority = 3;
    entries[1].priority = 1;
    entries[2].priority = 0;
    std::vector<int32_t> cycle = BuildCycle(entries);
    // The cycle stores priorities, not positions in entries: 3 appears three times, 1 once, and
    // priority 0 adds nothing, so that entry is never picked.
    EXPECT_EQ(cycle, (std::vector<int32_t>{3, 3, 3, 1}));
    // The fixed seed makes the 200 shuffles the same on each run, so the number of orders found
    // below can't vary by chance.
    engine::RandomStream random(7);
    std::map<std::vector<int32_t>, int> orders;
    for (int run = 0; run < 200; ++run) {
        std::vector<int32_t> c = cycle;
        ShuffleCycle(c, random);
        // Shuffling may only move the slots; losing or doubling one would change how often an
        // entry is shown.
        EXPECT_EQ(std::count(c.begin(), c.end(), 3), 3);
        EXPECT_EQ(std::count(c.begin(), c.end(), 1), 1);
        ++orders[c];
    }
    EXPECT_EQ(orders.size(), 4u);  // the single 1 lands in each of the four slots
}

TEST(CatalogueTest, CacheNamesArePlainFileNames) {
    // The name is the part after the last slash, with the query kept, so v=2 of a picture doesn't
    // share a file with v=1. An empty result means that no usable name exists: nothing after the
    // slash, a dot name, or a backslash or colon in it.
    EXPECT_EQ(CacheFileName("https://h.example/i/farm.png"), "farm.png");
    EXPECT_EQ(CacheFileName("https://h.example/i/farm.png?v=2"), "farm.png?v=2");
    for (const char* bad : {"https://h.example/i/", "https://h.example/..", "x/.", "a\\b.png",
                            "https://h.example/c:d.png"})
        EXPECT_EQ(CacheFileName(bad), "") << bad;
}

}  // namespace
