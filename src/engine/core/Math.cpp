/*
 * Converts colours to and from hex text and inverts 2D affine transforms that carry a separate
 * depth scale and offset.
 */
#include "engine/core/Math.h"

#include <cstdio>

namespace engine {

namespace {
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

bool Color::FromHex(const std::string& text, Color& out) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
    // Alpha stays 1 for the six-digit form: "#FF8000" gives 1, 128/255, 0, 1. The caller's colour
    // is written only once every digit has parsed.
    float channels[4] = {1, 1, 1, 1};
    const size_t count = (text.size() - 1) / 2;
    for (size_t k = 0; k < count; ++k) {
        int hi = HexDigit(text[1 + 2 * k]), lo = HexDigit(text[2 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::string Color::ToHex() const {
    // Clamps, then rounds to nearest: 0.5 becomes 127.5, then 128, written as 80.
    auto byte = [](float v) { return static_cast<int>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    return buf;
}

Affine2D Affine2D::Inverse() const {
    Affine2D m;
    float det = a * d - b * c;
    // A near-zero determinant is replaced by a tiny one of the same sign, avoiding a division by
    // zero.
    if (std::fabs(det) < 1e-12f) det = det < 0 ? -1e-12f : 1e-12f;
    float inv = 1.0f / det;
    m.a = d * inv;
    m.b = -b * inv;
    m.c = -c * inv;
    m.d = a * inv;
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    m.sz = std::fabs(sz) < 1e-12f ? 1e12f : 1.0f / sz;
    // Depth scale 2 with offset 6 inverts to scale 0.5 and offset -3.
    m.tz = -tz * m.sz;
    return m;
}

}  // namespace engine
