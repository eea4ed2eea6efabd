/*
 * Draws styled text with SDL_ttf, using the system's sans-serif fonts found through fontconfig.
 * Draw has the engine lay the runs out into pieces, fetches a texture for each piece and copies it
 * tinted into the box. The object also serves as the engine's text measurer, so layout and drawing
 * use the same fonts. Fonts are cached by weight and size, textures by text, weight and size; each
 * texture carries the frame of its last use, which EndFrame passes on for eviction.
 */
#include "platform/sdl/TextRenderer.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "platform/sdl/TextureEviction.h"

namespace platform::sdl {

namespace {
// About two seconds at 60 fps.
constexpr long kEvictAfterFrames = 120;

// Returns the file of the closest match, or an empty string if fontconfig cannot start or matches
// nothing. The match for bold may turn out to be the regular file, a case Font deals with.
std::string FindFont(bool bold) {
    std::string file;
    if (FcInit() == FcFalse) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been made on the pattern first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        // The path belongs to the match, so it is copied into file before the match is destroyed.
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        engine::Log::Error(std::string("Text: TTF_Init failed: ") + TTF_GetError());
    engine::SetTextMeasurer(this);
}

engine::Vector2 TextRenderer::Measure(const std::vector<engine::TextRun>& runs, float fontSize,
                                      float lineSpacing, float maxWidth) {
    return engine::MeasureText(runs, fontSize, lineSpacing, maxWidth, *this);
}

TextRenderer::~TextRenderer() {
    // Another measurer may have been installed since; that one is left in place.
    if (engine::GetTextMeasurer() == this) engine::SetTextMeasurer(nullptr);
    // The SDL renderer must still exist here, because destroying it frees its textures as well.
    for (auto& [k, g] : glyphs_)
        SDL_DestroyTexture(g.texture);
    for (auto& [k, f] : fonts_)
        if (f != nullptr) TTF_CloseFont(f);
}

// Searches on first use and only once, so a machine without fonts logs the error a single time.
// The regular face decides the result: bold falls back to it, but not the other way round.
bool TextRenderer::HasFont() {
    if (!searched_) {
        searched_ = true;
        regularFile_ = FindFont(false);
        boldFile_ = FindFont(true);
        if (boldFile_.empty()) boldFile_ = regularFile_;
        if (regularFile_.empty())
            engine::Log::Error("Text: fontconfig found no sans-serif font; text is not drawn");
    }
    return !regularFile_.empty();
}

// Returns a font owned by fonts_, or null without a usable file. A failed open is cached as null,
// so it is logged once per weight and size rather than on every draw.
TTF_Font* TextRenderer::Font(bool bold, int pixelSize) {
    if (!HasFont()) return nullptr;
    // Clamped before the key is made, so sizes 600 and 512 share one font.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(bold, pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const std::string& file = bold ? boldFile_ : regularFile_;
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
    if (f == nullptr)
        engine::Log::Error("Text: cannot open font '" + file + "': " + TTF_GetError());
    // A bold face that is really the regular file gets synthesised bold.
    if (f != nullptr && bold && boldFile_ == regularFile_) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    fonts_[key] = f;
    return f;
}

// Passes itself to the engine's layout as the source of text measures.
std::vector<TextRenderer::Piece> TextRenderer::Layout(std::span<const engine::TextRun> runs,
                                                      float fontSize, float lineSpacing,
                                                      engine::TextAlign align, float boxWidth,
                                                      float boxHeight, float& height) {
    return engine::LayoutText(runs, fontSize, lineSpacing, align, boxWidth, boxHeight, height,
                              *this);
}

// Without a font the width is 0, as are Ascent and LineSkip, so layout still gets numbers to work
// with.
float TextRenderer::Width(const std::string& text, bool bold, int pixelSize) {
    int w = 0, h = 0;
    if (TTF_Font* f = Font(bold, pixelSize)) TTF_SizeUTF8(f, text.c_str(), &w, &h);
    return static_cast<float>(w);
}

float TextRenderer::Ascent(bool bold, int pixelSize) {
    TTF_Font* f = Font(bold, pixelSize);
    return f != nullptr ? static_cast<float>(TTF_FontAscent(f)) : 0.0f;
}

float TextRenderer::LineSkip(bool bold, int pixelSize) {
    TTF_Font* f = Font(bold, pixelSize);
    return f != nullptr ? static_cast<float>(TTF_FontLineSkip(f)) : 0.0f;
}

// Returns the cached texture and its size, rendering it on a miss. The result can be null: a
// failed render is cached like any other, so it is not repeated on each draw.
SDL_Texture* TextRenderer::Glyphs(const std::string& text, bool bold, int pixelSize, int& w,
                                  int& h) {
    auto key = std::make_tuple(text, bold, pixelSize);
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        Cached c;
        if (TTF_Font* f = Font(bold, pixelSize)) {
            // Rendered in white because the colour modulation in Draw multiplies: white takes on
            // exactly the wanted colour, and one texture serves every colour.
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
            if (s != nullptr) {
                c.texture = SDL_CreateTextureFromSurface(renderer_, s);
                c.w = s->w;
                c.h = s->h;
                SDL_FreeSurface(s);
                if (c.texture != nullptr) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            }
        }
        it = glyphs_.emplace(key, c).first;
    }
    // Stamped on hits as well as misses, so text drawn in each frame stays recent.
    it->second.lastUsed = frame_;
    w = it->second.w;
    h = it->second.h;
    return it->second.texture;
}

void TextRenderer::Draw(const engine::DrawCommand& cmd, std::span<const engine::TextRun> runs,
                        SDL_FRect box, float scale) {
    float height = 0;
    // Only the font size is scaled here, so the box must already be in output pixels.
    auto pieces =
        Layout(runs, cmd.fontSize * scale, cmd.lineSpacing, cmd.align, box.w, box.h, height);
    for (const Piece& p : pieces) {
        int w = 0, h = 0;
        SDL_Texture* tex = Glyphs(p.text, p.bold, p.pixelSize, w, h);
        if (tex == nullptr) continue;
        // Multiplies the run's colour by the command's and rounds: 0.5 * 1.0 * 255 = 127.5 becomes
        // 128. Products above 1 are held at 255 instead of wrapping round in the Uint8.
        auto channel = [](float a, float b) {
            return static_cast<Uint8>(std::clamp(std::lround(a * b * 255.0f), 0L, 255L));
        };
        // Set before every copy, since pieces with the same text share a texture and would
        // otherwise keep the last piece's tint.
        SDL_SetTextureColorMod(tex, channel(p.color.r, cmd.color.r),
                               channel(p.color.g, cmd.color.g), channel(p.color.b, cmd.color.b));
        SDL_SetTextureAlphaMod(tex, channel(p.color.a, cmd.color.a));
        // The texture's own size is used, so the glyphs are not stretched.
        SDL_FRect dst{box.x + p.x, box.y + p.y, static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    }
}

// A texture evicted here is simply rendered again the next time Glyphs is asked for it.
void TextRenderer::EndFrame() {
    EndFrameEvicting(glyphs_, frame_, kEvictAfterFrames);
}

}  // namespace platform::sdl
