#include "engine/core/PictureHeader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/core/Numbers.h"

namespace engine {

namespace {

uint32_t Be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}
uint32_t Be32(const uint8_t* p) {
    return (Be16(p) << 16) | Be16(p + 2);
}

// The value of an attribute of the <svg> start tag, or nullopt. A name counts only after
// white space, so "stroke-width" is not "width".
std::optional<std::string_view> SvgAttribute(std::string_view tag, std::string_view name) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(i + 1, close - i - 1);
    }
    return std::nullopt;
}

void SkipSpace(std::string_view s, size_t& i, bool commas) {
    while (i < s.size() &&
           (std::isspace(static_cast<unsigned char>(s[i])) || (commas && s[i] == ',')))
        ++i;
}

// A plain decimal number ("70", "70.5", "-3"), no exponent; false for anything else.
bool SvgNumber(std::string_view s, size_t& i, double& out) {
    const size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            digits = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits) return false;
    std::string_view text = s.substr(start, i - start);
    if (text.front() == '+') text.remove_prefix(1);
    // A digit run too long for a double is refused like any other absurd size.
    return ParseNumber(text, out) && std::isfinite(out);
}

// A length ("70", "70px", " 70.5 "); other units are refused because the art is authored in
// pixels.
bool SvgLength(std::string_view value, double& out) {
    size_t i = 0;
    SkipSpace(value, i, false);
    if (!SvgNumber(value, i, out)) return false;
    if (value.substr(i, 2) == "px") i += 2;
    SkipSpace(value, i, false);
    return i == value.size();
}

// The width and height of a viewBox ("min-x min-y width height", spaces or commas).
bool SvgViewBox(std::string_view value, double& w, double& h) {
    double v[4] = {};
    size_t i = 0;
    for (double& x : v) {
        SkipSpace(value, i, true);
        if (!SvgNumber(value, i, x)) return false;
    }
    SkipSpace(value, i, true);
    if (i != value.size()) return false;
    w = v[2];
    h = v[3];
    return true;
}

PictureHeader Accept(PictureKind kind, double w, double h) {
    PictureHeader out;
    if (w > 0 && h > 0 && w <= MAX_PICTURE_SIDE && h <= MAX_PICTURE_SIDE) {
        out.kind = kind;
        out.width = static_cast<int>(std::ceil(w));
        out.height = static_cast<int>(std::ceil(h));
    } else {
        out.why = "picture size " + std::to_string(w) + " x " + std::to_string(h) + " outside 1.." +
                  std::to_string(MAX_PICTURE_SIDE) + " pixels";
    }
    return out;
}

// Walks the segments to the first start-of-frame; it holds height then width.
PictureHeader Jpeg(const uint8_t* b, size_t n) {
    size_t i = 2;
    while (i + 4 <= n) {
        if (b[i] != 0xFF) return {};
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return {};  // image data before any frame
        const uint32_t len = Be16(b + i + 2);
        if (len < 2) return {};
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof)
            return i + 9 <= n ? Accept(PictureKind::Jpeg, Be16(b + i + 7), Be16(b + i + 5))
                              : PictureHeader{};
        i += 2 + len;
    }
    return {};
}

PictureHeader Svg(std::string_view head) {
    const auto open = head.find("<svg");
    if (open == std::string_view::npos) return {};
    const auto close = head.find('>', open);
    if (close == std::string_view::npos) return {};
    const std::string_view tag = head.substr(open, close - open);
    double w = 0, h = 0;
    const auto aw = SvgAttribute(tag, "width");
    const auto ah = SvgAttribute(tag, "height");
    // A zero or unparsable length (a percentage) falls back to the viewBox.
    bool found = aw && ah && SvgLength(*aw, w) && SvgLength(*ah, h) && w != 0 && h != 0;
    if (!found) {
        const auto vb = SvgAttribute(tag, "viewBox");
        found = vb && SvgViewBox(*vb, w, h);
    }
    return found ? Accept(PictureKind::Svg, w, h) : PictureHeader{};
}

}  // namespace

PictureHeader ReadPictureHeader(const uint8_t* bytes, size_t size) {
    const uint8_t* b = bytes;
    const size_t n = size;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 24 && std::equal(png, png + 8, b) && std::equal(b + 12, b + 16, "IHDR"))
        return Accept(PictureKind::Png, Be32(b + 16), Be32(b + 20));
    if (n >= 10 && (std::equal(b, b + 6, "GIF87a") || std::equal(b, b + 6, "GIF89a")))
        return Accept(PictureKind::Gif, b[6] | (b[7] << 8), b[8] | (b[9] << 8));
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) return Jpeg(b, n);
    return Svg(std::string_view(reinterpret_cast<const char*>(b), std::min<size_t>(n, 4096)));
}

}  // namespace engine
