/*
 * Runs ReadPictureHeader over one table of tiny in-memory files and compares the kind, width and
 * height it reports. Png, Cut and Text build the bytes for some rows, and the others spell them
 * out. A refused picture has kind None and size 0 x 0, so only the text in `why` tells a size out
 * of range from bytes that could not be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/PictureHeader.h"

namespace {

using engine::PictureKind;

std::vector<uint8_t> Png(uint32_t w, uint32_t h) {
    // Signature, chunk length and chunk type take 16 bytes, and the two sides bring it to 24. The
    // rest of the IHDR chunk is left out, so the reader has to settle the size from these bytes
    // alone.
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // PNG stores numbers with the high byte first: 16385 is 0x4001 and becomes 00 00 40 01.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<uint8_t>(v >> shift));
    return b;
}
// Takes a copy, so the source stays whole. Cutting a Png to 20 bytes keeps the width and drops the
// height.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}
std::vector<uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// Every kind under the one limit: the largest side accepted, one more refused with a reason.
TEST(PictureHeaderTest, EveryKindAndTheOneLimit) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        PictureKind kind;
        int w, h;
        bool refusedSize;  // read, but its size is out of range
    };
    // Byte order differs by format. GIF is low byte first, so 40 01 is 320; JPEG is high byte
    // first with the height before the width, so 00 05 00 07 is 7 wide and 5 high. The viewBox
    // width of 40.5 becomes 41.
    const Case cases[] = {
        {"png", Png(3, 2), PictureKind::Png, 3, 2, false},
        {"png at the limit", Png(16384, 1), PictureKind::Png, 16384, 1, false},
        {"png past the limit", Png(16385, 1), PictureKind::None, 0, 0, true},
        {"png of zero height", Png(4, 0), PictureKind::None, 0, 0, true},
        {"png cut short", Cut(Png(3, 2), 20), PictureKind::None, 0, 0, false},
        {"gif",
         {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0x20, 0x00},
         PictureKind::Gif,
         320,
         32,
         false},
        {"gif past the limit",
         {'G', 'I', 'F', '8', '7', 'a', 0xFF, 0xFF, 1, 0},
         PictureKind::None,
         0,
         0,
         true},
        {"jpeg",
         {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x05, 0x00, 0x07},
         PictureKind::Jpeg,
         7,
         5,
         false},
        {"jpeg past the limit",
         {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0xFF, 0xFF, 0x00, 0x07},
         PictureKind::None,
         0,
         0,
         true},
        {"svg", Text("<svg width=\"70\" height=\"75px\">"), PictureKind::Svg, 70, 75, false},
        {"svg by its viewBox", Text("<?xml version=\"1.0\"?><svg viewBox=\"0 0 40.5 30\">"),
         PictureKind::Svg, 41, 30, false},
        {"svg past the limit", Text("<svg width=\"16385\" height=\"2\">"), PictureKind::None, 0, 0,
         true},
        {"text", Text("hello"), PictureKind::None, 0, 0, false},
        {"empty", {}, PictureKind::None, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the empty row the size is 0 and data() may be null.
        const engine::PictureHeader p = engine::ReadPictureHeader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        // Compares two bools, so a row fails both when the size reason is missing and when it
        // appears for another kind of refusal.
        EXPECT_EQ(p.why.find("outside 1..16384") != std::string::npos, c.refusedSize) << p.why;
    }
}

}  // namespace
