/*
 * Checks how VAST advert answers are turned into a VastDocument and how clock and offset texts are
 * parsed. The tests call static functions directly on XML held in string literals, so no network
 * or player takes part. Read reports through a document, an error text and a code passed by
 * reference: accepted texts are judged mainly by the document's fields, refused ones by part of
 * the message and the exact code. ParseClock and ParseOffset are also tried alone and give their
 * results in seconds.
 */
#include "platform/ads/VastReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ads::VastDocument;
using platform::ads::VastReader;

namespace {

// The title and the impression address are padded with spaces on purpose, to show that text is
// trimmed both in plain elements and in CDATA. The bracketed macros must come through unexpanded.
const char* INLINE = R"(<?xml version="1.0"?>
<VAST version="4.1">
  <Ad id="a1">
    <InLine>
      <AdSystem>test</AdSystem>
      <AdTitle> Puzzle Party </AdTitle>
      <Impression><![CDATA[ https://t.example/imp?c=[CACHEBUSTING] ]]></Impression>
      <Error>https://t.example/err?code=[ERRORCODE]</Error>
      <Creatives>
        <Creative>
          <Linear skipoffset="25%">
            <Duration>00:00:12.500</Duration>
            <TrackingEvents>
              <Tracking event="start">https://t.example/start</Tracking>
              <Tracking event="complete">https://t.example/complete</Tracking>
            </TrackingEvents>
            <VideoClicks><ClickThrough>https://shop.example/</ClickThrough></VideoClicks>
            <MediaFiles>
              <MediaFile delivery="progressive" type="video/mp4" width="640" height="360">https://cdn.example/a.mp4</MediaFile>
              <MediaFile delivery="progressive" type="image/png" width="1280" height="720">https://cdn.example/a.png</MediaFile>
            </MediaFiles>
          </Linear>
        </Creative>
      </Creatives>
    </InLine>
  </Ad>
</VAST>)";

TEST(VastReader, ReadsAnInlineAdvert) {
    VastDocument doc;
    std::string error;
    int code = 0;
    ASSERT_TRUE(VastReader::Read(INLINE, doc, error, code)) << error;
    EXPECT_EQ(doc.version, "4.1");
    ASSERT_EQ(doc.ads.size(), 1u);
    const auto& ad = doc.ads[0];
    EXPECT_FALSE(ad.wrapper);
    EXPECT_EQ(ad.title, "Puzzle Party");
    EXPECT_EQ(ad.impressions, std::vector<std::string>{"https://t.example/imp?c=[CACHEBUSTING]"});
    EXPECT_EQ(ad.errors.size(), 1u);
    EXPECT_DOUBLE_EQ(ad.durationSeconds, 12.5);
    // The percentage is resolved against the duration: 25% of 12.5 seconds is 3.125.
    EXPECT_DOUBLE_EQ(ad.skipOffsetSeconds, 12.5 / 4);
    EXPECT_EQ(ad.tracking.at("complete"), std::vector<std::string>{"https://t.example/complete"});
    EXPECT_EQ(ad.clickThrough, "https://shop.example/");
    // The image is listed beside the video, in document order, so choosing a playable type is left
    // to the user of the document.
    ASSERT_EQ(ad.mediaFiles.size(), 2u);
    EXPECT_EQ(ad.mediaFiles[1].type, "image/png");
    EXPECT_EQ(ad.mediaFiles[1].width, 1280);
}

TEST(VastReader, ReadsAWrapperAndAnEmptyAnswer) {
    VastDocument doc;
    std::string error;
    int code = 0;
    ASSERT_TRUE(VastReader::Read(R"(<VAST version="3.0"><Ad><Wrapper>
        <VASTAdTagURI> https://next.example/vast </VASTAdTagURI>
        <Impression>https://t.example/w</Impression></Wrapper></Ad></VAST>)",
                                 doc, error, code))
        << error;
    ASSERT_EQ(doc.ads.size(), 1u);
    EXPECT_TRUE(doc.ads[0].wrapper);
    EXPECT_EQ(doc.ads[0].adTagUri, "https://next.example/vast");
    // No <Ad> at all is a valid "no fill" answer.
    ASSERT_TRUE(VastReader::Read(R"(<VAST version="4.0"><Error>https://e/</Error></VAST>)", doc,
                                 error, code));
    // The document still held the wrapper advert from the first call, so an empty list also shows
    // that Read discards earlier results.
    EXPECT_TRUE(doc.ads.empty());
    EXPECT_EQ(doc.errors.size(), 1u);
}

TEST(VastReader, RefusesBadDocumentsWithAMessage) {
    struct Case {
        std::string text;
        std::string message;
        int code;
    };
    // Whitespace alone counts as empty. In the last case the spaces alone amount to
    // MAX_DOCUMENT_BYTES, and the tags around them take the text over the limit.
    const std::vector<Case> cases = {
        {"", "empty VAST answer", 303},
        {"  \r\n ", "empty VAST answer", 303},
        {"<VAST version=\"4.0\"><Ad>", "malformed VAST answer", 100},
        {"<html><body>504</body></html>", "not a VAST document", 101},
        {"<VAST version=\"2.0\"></VAST>", "unsupported VAST version '2.0'", 102},
        {"<VAST></VAST>", "unsupported VAST version ''", 102},
        {"<VAST version=\"4.0\"><Ad/></VAST>", "neither <InLine> nor <Wrapper>", 101},
        {"<VAST version=\"4.0\"><Ad><Wrapper/></Ad></VAST>", "without a <VASTAdTagURI>", 101},
        {"<VAST version=\"4.0\"><Ad><InLine><Creatives/></InLine></Ad></VAST>",
         "without a linear media file", 400},
        {"<VAST version=\"4.0\">" + std::string(VastReader::MAX_DOCUMENT_BYTES, ' ') + "</VAST>",
         "VAST answer too large", 100},
    };
    for (const Case& c : cases) {
        VastDocument doc;
        std::string error;
        // No case expects 0, so a match below means that Read set the code itself.
        int code = 0;
        EXPECT_FALSE(VastReader::Read(c.text, doc, error, code)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(code, c.code) << c.message;
    }
}

TEST(VastReader, ClocksAndOffsets) {
    double s = 0;
    EXPECT_TRUE(VastReader::ParseClock("00:01:05", s));
    EXPECT_DOUBLE_EQ(s, 65);
    EXPECT_TRUE(VastReader::ParseClock("01:00:00.250", s));
    EXPECT_DOUBLE_EQ(s, 3600.25);
    // All three fields are required, minutes and seconds must stay below 60, and a decimal point
    // needs digits after it. The last text is well formed but refused for its hours.
    for (const char* bad : {"", "5", "00:05", "00:61:00", "00:00:60", "a:b:c", "00:00:05.",
                            "-1:00:00", "00:00:1.2.3", "99:00:00"})
        EXPECT_FALSE(VastReader::ParseClock(bad, s)) << bad;
    EXPECT_TRUE(VastReader::ParseOffset("50%", 30, s));
    EXPECT_DOUBLE_EQ(s, 15);
    EXPECT_FALSE(VastReader::ParseOffset("150%", 30, s));
    EXPECT_FALSE(VastReader::ParseOffset("%", 30, s));
}

}  // namespace
