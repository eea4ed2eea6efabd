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
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Text.h"

namespace platform::sdl {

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
    SDL_Texture* Glyphs(const std::string& text, bool bold, int pixelSize, int& w, int& h);

    SDL_Renderer* renderer_;
    std::string regularFile_, boldFile_;
    bool searched_ = false;
    std::map<std::pair<bool, int>, TTF_Font*> fonts_;
    struct Cached {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        long lastUsed = 0;
    };
    std::map<std::tuple<std::string, bool, int>, Cached> glyphs_;
    long frame_ = 0;
};

}  // namespace platform::sdl
