/*
 * Draws rich text with SDL2_ttf in a sans-serif font that fontconfig finds on first use, and
 * answers size queries from the same fonts. Draw hashes a label's inputs to find its cached
 * layout; on a miss the engine's layout code breaks the runs into pieces using the metrics methods
 * here, and the pieces' white textures come from the glyph cache. The pieces are then tinted and
 * copied to the target. Layouts hold pointers into the glyph cache, so both are stamped from one
 * frame counter, which EndFrame uses to drop what went unused.
 */
#include "platform/shared/TextRenderer.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/Log.h"
#include "platform/shared/TextureEviction.h"

namespace platform::shared {

namespace {
constexpr long kEvictAfterFrames = 120;

// Returns the file of the closest match, or an empty string on failure. Fontconfig matches
// loosely, so asking for bold may give the regular file; Font() checks for that.
std::string FindFont(bool bold) {
    std::string file;
    if (FcInit() == FcFalse) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        // The path points into the match, so it is copied to a string before the match is
        // destroyed.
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
    // Unregisters only itself: a measurer set later by someone else stays in place.
    if (engine::GetTextMeasurer() == this) engine::SetTextMeasurer(nullptr);
    // The SDL renderer must still exist here, because destroying it frees its textures too.
    for (auto& [k, g] : glyphs_)
        SDL_DestroyTexture(g.texture);
    for (auto& [k, f] : fonts_)
        if (f != nullptr) TTF_CloseFont(f);
}

bool TextRenderer::HasFont() {
    if (!searched_) {
        // Set before the search, so a failed one is neither repeated nor logged for every label.
        searched_ = true;
        regularFile_ = FindFont(false);
        boldFile_ = FindFont(true);
        if (boldFile_.empty()) boldFile_ = regularFile_;
        if (regularFile_.empty())
            engine::Log::Error("Text: fontconfig found no sans-serif font; text is not drawn");
    }
    return !regularFile_.empty();
}

TTF_Font* TextRenderer::Font(bool bold, int pixelSize) {
    if (!HasFont()) return nullptr;
    // Clamped before the key is built, so sizes 600 and 700 share the font opened at 512.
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
    // A failed open is stored as null too, so it is logged once per style and size rather than on
    // each call.
    fonts_[key] = f;
    return f;
}

std::vector<TextRenderer::Piece> TextRenderer::Layout(std::span<const engine::TextRun> runs,
                                                      float fontSize, float lineSpacing,
                                                      engine::TextAlign align, float boxWidth,
                                                      float boxHeight, float& height) {
    // IFontMetrics is a private base, so only a member can pass itself as the source of widths,
    // ascents and line skips.
    return engine::LayoutText(runs, fontSize, lineSpacing, align, boxWidth, boxHeight, height,
                              *this);
}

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

TextRenderer::Cached& TextRenderer::Glyphs(const std::string& text, bool bold, int pixelSize) {
    auto key = std::make_tuple(text, bold, pixelSize);
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        Cached c;
        if (TTF_Font* f = Font(bold, pixelSize)) {
            // Rendered in white because the colour mod multiplies: one texture then serves every
            // tint of the same text.
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
            if (s != nullptr) {
                c.texture = SDL_CreateTextureFromSurface(renderer_, s);
                c.w = s->w;
                c.h = s->h;
                SDL_FreeSurface(s);
                if (c.texture != nullptr) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            }
        }
        // Stored even when rendering failed; Draw skips the null texture, and no new attempt is
        // made while the entry lives.
        it = glyphs_.emplace(key, c).first;
    }
    it->second.lastUsed = frame_;
    return it->second;
}

namespace {
// Order matters, since the shifts spread the old hash before the next value enters: the same runs
// in another order give another key.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
// Widened to 64 bits so that callers can shift the pattern by 32; 1.0f gives 0x3F800000.
uint64_t Bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
bool SameRuns(const std::vector<engine::TextRun>& a, std::span<const engine::TextRun> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].bold != b[i].bold ||
            a[i].sizeFactor != b[i].sizeFactor || a[i].color != b[i].color ||
            a[i].lineBreakBefore != b[i].lineBreakBefore)
            return false;
    return true;
}
}  // namespace

void TextRenderer::Draw(const engine::DrawCommand& cmd, std::span<const engine::TextRun> runs,
                        SDL_FRect box, float scale) {
    const float fontSize = cmd.fontSize * scale;
    // The box position and the command's colour stay out of the key, as they apply only while
    // drawing: a label that moves or fades keeps its layout.
    uint64_t key = Mix(Mix(Mix(Bits(fontSize), Bits(cmd.lineSpacing)), Bits(box.w)), Bits(box.h));
    key = Mix(key, static_cast<uint64_t>(cmd.align));
    for (const engine::TextRun& r : runs) {
        key = Mix(key, std::hash<std::string>{}(r.text));
        // Two separate bits: a bold run after a line break gives 3.
        key = Mix(key, (r.bold ? 1u : 0u) | (r.lineBreakBefore ? 2u : 0u));
        key = Mix(Mix(key, Bits(r.sizeFactor)), Bits(r.color.r) ^ (Bits(r.color.g) << 32));
        key = Mix(key, Bits(r.color.b) ^ (Bits(r.color.a) << 32));
    }
    // Creates an empty entry for a new key; laidOut then forces the layout even if there are no
    // runs to compare. Two labels with colliding keys overwrite each other's entry, which costs
    // time but still draws the right text.
    CachedLayout& layout = layouts_[key];
    if (!layout.laidOut || !SameRuns(layout.runs, runs) || layout.fontSize != fontSize ||
        layout.lineSpacing != cmd.lineSpacing || layout.boxWidth != box.w ||
        layout.boxHeight != box.h || layout.align != cmd.align) {
        float height = 0;
        layout.runs.assign(runs.begin(), runs.end());
        layout.fontSize = fontSize;
        layout.lineSpacing = cmd.lineSpacing;
        layout.boxWidth = box.w;
        layout.boxHeight = box.h;
        layout.align = cmd.align;
        layout.pieces = Layout(runs, fontSize, cmd.lineSpacing, cmd.align, box.w, box.h, height);
        layout.laidOut = true;
        // Kept parallel to the pieces: the drawing loop below uses one index for both.
        layout.glyphs.clear();
        for (const Piece& p : layout.pieces)
            layout.glyphs.push_back(&Glyphs(p.text, p.bold, p.pixelSize));
    }
    layout.lastUsed = frame_;
    for (size_t i = 0; i < layout.pieces.size(); ++i) {
        const Piece& p = layout.pieces[i];
        Cached& glyphs = *layout.glyphs[i];
        // A cached layout bypasses Glyphs(), so the stamp is renewed here; otherwise a texture
        // could be evicted while its layout is still in use.
        glyphs.lastUsed = frame_;
        SDL_Texture* tex = glyphs.texture;
        const int w = glyphs.w, h = glyphs.h;
        if (tex == nullptr) continue;
        auto channel = [](float a, float b) {
            // Multiplies run and command colour: 0.5 by 1.0 is 127.5, rounded to 128. Products
            // above 1 are held at 255.
            return static_cast<Uint8>(std::clamp(std::lround(a * b * 255.0f), 0L, 255L));
        };
        // Set before every copy, since pieces with equal text, style and size share a texture and
        // would inherit the last tint.
        SDL_SetTextureColorMod(tex, channel(p.color.r, cmd.color.r),
                               channel(p.color.g, cmd.color.g), channel(p.color.b, cmd.color.b));
        SDL_SetTextureAlphaMod(tex, channel(p.color.a, cmd.color.a));
        SDL_FRect dst{box.x + p.x, box.y + p.y, static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    }
}

void TextRenderer::EndFrame() {
    // Layouts go first, by the same rule as the glyphs: a layout is never older than the
    // glyphs it points to, so none is left pointing to an evicted one.
    const long frame = frame_ + 1;
    // Layouts are scanned only every 60th frame: one last drawn at frame 10 survives the scan at
    // 120 (age 110) and goes at 180 (age 170).
    if (frame % 60 == 0)
        std::erase_if(layouts_, [frame](const auto& entry) {
            return frame - entry.second.lastUsed > kEvictAfterFrames;
        });
    EndFrameEvicting(glyphs_, frame_, kEvictAfterFrames);
}

}  // namespace platform::shared
