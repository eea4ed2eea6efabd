// The pixel size of a picture from the first bytes of its file, without decoding it: PNG (the
// IHDR chunk), GIF (the logical screen), JPEG (the first start-of-frame) and SVG (the <svg>
// tag's width and height in pixels, else its viewBox). One size limit for every kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

/// Largest picture side accepted, in pixels; the biggest room art is 2000.
constexpr int MAX_PICTURE_SIDE = 16384;
/// Enough of a file for any header above (a JPEG's frame may follow its metadata).
constexpr size_t PICTURE_HEAD_BYTES = 65536;

enum class PictureKind { None, Png, Gif, Jpeg, Svg };

struct PictureHeader {
    PictureKind kind = PictureKind::None;
    int width = 0, height = 0;
    /// Why a header that was read was refused (its size out of 1..MAX_PICTURE_SIDE); empty for
    /// bytes that are no picture of these kinds or are cut short.
    std::string why;
};

/// Kind None when the bytes are no picture of these kinds, the header is broken or cut short,
/// or its size is refused (then `why` says so, and the picture must not be decoded).
PictureHeader ReadPictureHeader(const uint8_t* bytes, size_t size);

}  // namespace engine
