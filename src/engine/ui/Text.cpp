/*
 * Parses a label into styled runs, measures them and emits one text command with them. Runs caches
 * the parse and feeds both measuring and drawing. Measuring goes to the registered ITextMeasurer
 * or, without one, to Estimate; drawing projects the rect to screen pixels and scales the font to
 * match.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RichText.h"

namespace engine {

namespace {
// One slot shared by the setter, the getter and MeasureRuns. It does not own the measurer, which
// must outlive its registration.
ITextMeasurer*& MeasurerSlot() {
    static ITextMeasurer* m = nullptr;
    return m;
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // once.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A rough stand-in for tests and runs without fonts: no wrapping knowledge beyond width.
Vector2 Estimate(const std::vector<TextRun>& runs, float fontSize, float lineSpacing,
                 float maxWidth) {
    float width = 0.0f, lineW = 0.0f, height = 0.0f, lineH = 0.0f;
    auto endLine = [&] {
        width = std::max(width, lineW);
        height += (lineH > 0.0f ? lineH : fontSize) * 1.2f * lineSpacing;
        lineW = lineH = 0.0f;
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& r = runs[i];
        if (r.lineBreakBefore && i > 0) endLine();
        const float em = fontSize * r.sizeFactor;
        lineH = std::max(lineH, em);
        float w = static_cast<float>(CodePoints(r.text)) * em * (r.bold ? 0.6f : 0.55f);
        // A run of 10 regular characters at size 20 is 110 wide; with maxWidth 50 it is cut into
        // 50, 50 and 10, so three lines of height 24 at lineSpacing 1. A cut takes at least one
        // em, which keeps a very narrow maxWidth from causing countless tiny cuts.
        while (maxWidth > 0.0f && lineW + w > maxWidth && w > 0.0f) {
            const float take = std::max(maxWidth - lineW, em);
            w -= take;
            lineW += take;
            endLine();
            // endLine cleared the line height, and the rest of this run still needs it.
            lineH = em;
        }
        lineW += std::max(w, 0.0f);
    }
    if (!runs.empty()) endLine();
    return {width, height};
}

Vector2 MeasureRuns(const std::vector<TextRun>& runs, float fontSize, float lineSpacing,
                    float maxWidth) {
    if (ITextMeasurer* m = MeasurerSlot()) return m->Measure(runs, fontSize, lineSpacing, maxWidth);
    return Estimate(runs, fontSize, lineSpacing, maxWidth);
}
}  // namespace

void SetTextMeasurer(ITextMeasurer* measurer) {
    MeasurerSlot() = measurer;
}
ITextMeasurer* GetTextMeasurer() {
    return MeasurerSlot();
}

Text::Text() {
    color = {50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
}

const std::vector<TextRun>& Text::Runs() const {
    const bool bold = fontStyle == FontStyle::Bold;
    // text and the style fields are public and can change without a call, so the inputs are
    // compared here. tint is left out: EmitUI applies it per run, and a new tint costs no parse.
    if (!parsed_ || parsedText_ != text || parsedColor_ != color || parsedRich_ != richText ||
        parsedBold_ != bold) {
        runs_ = richText ? RichText::Parse(text, color, bold) : RichText::Plain(text, color, bold);
        parsedText_ = text;
        parsedColor_ = color;
        parsedRich_ = richText;
        parsedBold_ = bold;
        parsed_ = true;
    }
    return runs_;
}

float Text::preferredWidth() const {
    return MeasureRuns(Runs(), static_cast<float>(fontSize), lineSpacing, 0.0f).x;
}

float Text::preferredHeight() const {
    return MeasureRuns(Runs(), static_cast<float>(fontSize), lineSpacing, geometry().rect.width).y;
}

void Text::EmitUI(const UIDrawContext& ctx, DrawList& out) {
    if (text.empty()) return;
    const UIGeometry g = geometry();
    // Text commands are always in screen pixels: a world canvas's label is projected.
    Vector2 s[4];
    RectTransform::ScreenCorners(g, g.rect, s, ctx.camera);
    DrawCommand& cmd = out.Add();
    cmd.kind = DrawCommand::Kind::Text;
    cmd.screenSpace = true;
    out.SetQuad(cmd, s[0], s[1], s[2], s[3]);
    const Color tintAlpha = DrawColor(ctx);
    for (const TextRun& from : Runs()) {
        TextRun& r = out.AddRun(cmd);
        r = from;  // into storage kept from earlier frames: no allocation once it has grown
        r.color = {from.color.r * tint.r, from.color.g * tint.g, from.color.b * tint.b,
                   from.color.a * tint.a * ctx.alpha};
    }
    cmd.color = tintAlpha;
    // Length of the left edge in pixels per canvas unit: 100 pixels for a height of 50 gives 2, so
    // font size 14 becomes 28. Being a distance, it does not change with rotation; a zero height
    // falls back to 1.
    const float pixelsPerUnit =
        g.rect.height != 0.0f ? Vector2::Distance(s[0], s[3]) / std::fabs(g.rect.height) : 1.0f;
    cmd.fontSize = static_cast<float>(fontSize) * pixelsPerUnit;
    cmd.align = alignment;
    cmd.lineSpacing = lineSpacing;
    cmd.sortingOrder = ctx.sortingOrder;
    cmd.z = ctx.z;
    cmd.hierarchyOrder = ctx.hierarchyOrder;
    cmd.sourceId = GetInstanceID();
}

void Text::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v.Field("text", text);
    v.Field("fontSize", fontSize);
    v.Field("fontStyle", fontStyle);
    v.Field("alignment", alignment);
    v.Field("richText", richText);
    v.Field("lineSpacing", lineSpacing);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Text, "Text")
