// Rich-text layout shared by every backend: runs are broken into words, wrapped inside a box,
// aligned, and placed on shared baselines. The backend only supplies font measurements.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

/// Measurements of the backend's fonts, in pixels.
class IFontMetrics {
public:
    virtual ~IFontMetrics() = default;
    /// False when there is no font at all (nothing is laid out).
    virtual bool HasFont() = 0;
    virtual float Width(const std::string& text, bool bold, int pixelSize) = 0;
    virtual float Ascent(bool bold, int pixelSize) = 0;
    /// Distance between the baselines of two lines.
    virtual float LineSkip(bool bold, int pixelSize) = 0;
};

/// One laid-out piece of text: a run's words on one line, at pixel offsets in the box.
struct TextPiece {
    std::string text;
    bool bold = false;
    int pixelSize = 0;
    Color color;
    float x = 0, y = 0;  // top-left, relative to the box's top-left
    float width = 0;
};

/// Lays the runs out in a box `boxWidth` wide (≤ 0: no wrapping) at `fontSize` pixels;
/// `height` receives the block's height. Vertical and horizontal alignment are applied
/// against `boxHeight`.
std::vector<TextPiece> LayoutText(std::span<const TextRun> runs, float fontSize, float lineSpacing,
                                  TextAlign align, float boxWidth, float boxHeight, float& height,
                                  IFontMetrics& metrics);

/// The size of the laid-out runs (no box: upper-left, wrapped at `maxWidth` when > 0).
Vector2 MeasureText(std::span<const TextRun> runs, float fontSize, float lineSpacing,
                    float maxWidth, IFontMetrics& metrics);

}  // namespace engine
