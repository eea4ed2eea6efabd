// Rich text through SDL2_ttf with the system's sans-serif font (found by fontconfig): runs are
// broken into words, wrapped inside the text box, aligned, and drawn as white glyph textures
// tinted per run.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Text.h"

namespace platform::shared {

/// Also the UI's text measurer while it lives, so labels know their real size.
class TextRenderer : public engine::ITextMeasurer, private engine::IFontMetrics {
public:
    explicit TextRenderer(SDL_Renderer* renderer);
    ~TextRenderer() override;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    using Piece = engine::TextPiece;
    /// engine::LayoutText with this renderer's fonts.
    std::vector<Piece> Layout(std::span<const engine::TextRun> runs, float fontSize,
                              float lineSpacing, engine::TextAlign align, float boxWidth,
                              float boxHeight, float& height);

    /// Draws a text command into the box (SDL pixels, y down); `scale` multiplies font sizes.
    void Draw(const engine::DrawCommand& cmd, std::span<const engine::TextRun> runs, SDL_FRect box,
              float scale);

    void EndFrame();
    engine::Vector2 Measure(const std::vector<engine::TextRun>& runs, float fontSize,
                            float lineSpacing, float maxWidth) override;
    /// False when no font could be found (text is then not drawn; logged once).
    bool HasFont() override;

private:
    float Width(const std::string& text, bool bold, int pixelSize) override;
    float Ascent(bool bold, int pixelSize) override;
    float LineSkip(bool bold, int pixelSize) override;
    TTF_Font* Font(bool bold, int pixelSize);
    struct Cached {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        long lastUsed = 0;
    };
    Cached& Glyphs(const std::string& text, bool bold, int pixelSize);

    SDL_Renderer* renderer_;
    std::string regularFile_, boldFile_;
    bool searched_ = false;
    std::map<std::pair<bool, int>, TTF_Font*> fonts_;
    std::map<std::tuple<std::string, bool, int>, Cached> glyphs_;
    /// A label's layout as last drawn, with its glyphs, so an unchanged label is drawn again
    /// without laying it out or looking its words up (nor allocating). Keyed by a hash of
    /// what it was laid out from; the inputs are kept to rule out a collision.
    struct CachedLayout {
        std::vector<engine::TextRun> runs;
        float fontSize = 0, lineSpacing = 0, boxWidth = 0, boxHeight = 0;
        engine::TextAlign align = engine::TextAlign::UpperLeft;
        std::vector<Piece> pieces;
        std::vector<Cached*> glyphs;  // map nodes stay put; evicted no earlier than this
        long lastUsed = 0;
        bool laidOut = false;
    };
    std::unordered_map<uint64_t, CachedLayout> layouts_;
    long frame_ = 0;
};

}  // namespace platform::shared
