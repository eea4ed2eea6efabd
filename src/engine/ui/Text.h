// A text label: plain or rich text laid out by the backend inside the label's rect.
#pragma once

#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/ui/Graphic.h"

namespace engine {

/// Measures laid-out text; implemented by the backend that owns the fonts. Without one, sizes
/// are estimated (0.55 em per character, 1.2 em per line).
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    /// Size in pixels of the runs at `fontSize` pixels, wrapped at `maxWidth` (≤ 0: no wrap).
    virtual Vector2 Measure(const std::vector<TextRun>& runs, float fontSize, float lineSpacing,
                            float maxWidth) = 0;
};
void SetTextMeasurer(ITextMeasurer* measurer);
ITextMeasurer* GetTextMeasurer();

class Text : public Graphic {
public:
    enum class FontStyle { Normal = 0, Bold = 1 };

    Text();

    std::string text;
    /// Canvas units (pixels at scale 1).
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAlign alignment = TextAlign::UpperLeft;
    bool richText = true;
    float lineSpacing = 1.0f;

    /// The styled runs the label draws (parsed again only when the text or its style changed).
    const std::vector<TextRun>& Runs() const;
    /// Unwrapped natural size in canvas units.
    float preferredWidth() const;
    /// Height when wrapped at the rect's width, in canvas units.
    float preferredHeight() const;

    void EmitUI(const UIDrawContext& ctx, DrawList& out) override;
    void VisitFields(FieldVisitor& v) override;

private:
    // What the cached runs were parsed from.
    mutable std::vector<TextRun> runs_;
    mutable std::string parsedText_;
    mutable Color parsedColor_;
    mutable bool parsedRich_ = false, parsedBold_ = false, parsed_ = false;
};

}  // namespace engine
