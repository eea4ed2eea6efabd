#include "platform/sdl/TextRenderer.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "platform/sdl/TextureEviction.h"

namespace platform::sdl {

namespace {
constexpr long kEvictAfterFrames = 120;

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
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

struct Token {
    std::string text;  // a word, a run of spaces, or empty for a line break
    bool space = false;
    bool newline = false;
    size_t run = 0;
};

// Words, spaces and breaks in reading order; "\r\n", "\n" and a run's lineBreakBefore break.
std::vector<Token> Tokenise(const std::vector<engine::TextRun>& runs) {
    std::vector<Token> out;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].lineBreakBefore) out.push_back({"", false, true, r});
        const std::string& s = runs[r].text;
        size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i, c = '\n';
            if (c == '\n' || c == '\r') {
                out.push_back({"", false, true, r});
                ++i;
                continue;
            }
            const bool sp = c == ' ' || c == '\t';
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && s[j] != '\r' &&
                   ((s[j] == ' ' || s[j] == '\t') == sp))
                ++j;
            out.push_back({s.substr(i, j - i), sp, false, r});
            i = j;
        }
    }
    return out;
}
}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        engine::Log::Error(std::string("Text: TTF_Init failed: ") + TTF_GetError());
    engine::SetTextMeasurer(this);
}

engine::Vector2 TextRenderer::Measure(const std::vector<engine::TextRun>& runs, float fontSize,
                                      float lineSpacing, float maxWidth) {
    float height = 0.0f, width = 0.0f;
    for (const Piece& p :
         Layout(runs, fontSize, lineSpacing, engine::TextAlign::UpperLeft, maxWidth, 0.0f, height))
        width = std::max(width, p.x + p.width);
    return {width, height};
}

TextRenderer::~TextRenderer() {
    if (engine::GetTextMeasurer() == this) engine::SetTextMeasurer(nullptr);
    for (auto& [k, g] : glyphs_)
        SDL_DestroyTexture(g.texture);
    for (auto& [k, f] : fonts_)
        if (f != nullptr) TTF_CloseFont(f);
}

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

TTF_Font* TextRenderer::Font(bool bold, int pixelSize) {
    if (!HasFont()) return nullptr;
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

std::vector<TextRenderer::Piece> TextRenderer::Layout(const std::vector<engine::TextRun>& runs,
                                                      float fontSize, float lineSpacing,
                                                      engine::TextAlign align, float boxWidth,
                                                      float boxHeight, float& height) {
    std::vector<Piece> pieces;
    height = 0;
    TTF_Font* base = Font(false, static_cast<int>(std::lround(fontSize)));
    if (base == nullptr) return pieces;

    struct Line {
        size_t first = 0, count = 0;
        float width = 0, ascent = 0, skip = 0;
        bool wrapped = false;  // started by wrapping rather than by a break
    };
    std::vector<Line> lines(1);
    auto startLine = [&](bool wrapped) { lines.push_back({pieces.size(), 0, 0, 0, 0, wrapped}); };
    auto measure = [&](const std::string& t, TTF_Font* f) {
        int w = 0, h = 0;
        TTF_SizeUTF8(f, t.c_str(), &w, &h);
        return static_cast<float>(w);
    };
    for (const Token& tok : Tokenise(runs)) {
        if (tok.newline) {
            if (lines.back().skip == 0) lines.back().skip = TTF_FontLineSkip(base) * lineSpacing;
            startLine(false);
            continue;
        }
        const engine::TextRun& run = runs[tok.run];
        const int px = std::max(1, static_cast<int>(std::lround(fontSize * run.sizeFactor)));
        TTF_Font* f = Font(run.bold, px);
        if (f == nullptr) continue;
        float w = measure(tok.text, f);
        Line* line = &lines.back();
        if (tok.space && line->count == 0 && line->wrapped)
            continue;  // a wrapped line does not start with the space it wrapped at
        if (!tok.space && boxWidth > 0 && line->count > 0 && line->width + w > boxWidth + 0.5f) {
            // Trailing spaces do not count towards the wrapped line's width.
            while (line->count > 0 &&
                   pieces.back().text.find_first_not_of(" \t") == std::string::npos) {
                line->width -= pieces.back().width;
                pieces.pop_back();
                --line->count;
            }
            startLine(true);
            line = &lines.back();
        }
        Piece p;
        p.text = tok.text;
        p.bold = run.bold;
        p.pixelSize = px;
        p.color = run.color;
        p.x = line->width;
        p.width = w;
        pieces.push_back(p);
        ++line->count;
        line->width += w;
        line->ascent = std::max(line->ascent, static_cast<float>(TTF_FontAscent(f)));
        line->skip = std::max(line->skip, TTF_FontLineSkip(f) * lineSpacing);
    }
    if (lines.back().skip == 0) lines.back().skip = TTF_FontLineSkip(base) * lineSpacing;

    for (const Line& l : lines)
        height += l.skip;
    const int a = static_cast<int>(align);
    const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float y = row == 0 ? 0.0f : row == 1 ? (boxHeight - height) * 0.5f : boxHeight - height;
    for (const Line& l : lines) {
        const float dx = column == 0   ? 0.0f
                         : column == 1 ? (boxWidth - l.width) * 0.5f
                                       : boxWidth - l.width;
        for (size_t i = l.first; i < l.first + l.count; ++i) {
            TTF_Font* f = Font(pieces[i].bold, pieces[i].pixelSize);
            pieces[i].x += dx;
            // Pieces of one line share a baseline.
            pieces[i].y = y + l.ascent - static_cast<float>(TTF_FontAscent(f));
        }
        y += l.skip;
    }
    std::erase_if(pieces, [](const Piece& p) {
        return p.text.find_first_not_of(" \t") == std::string::npos;
    });
    return pieces;
}

SDL_Texture* TextRenderer::Glyphs(const std::string& text, bool bold, int pixelSize, int& w,
                                  int& h) {
    auto key = std::make_tuple(text, bold, pixelSize);
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        Cached c;
        if (TTF_Font* f = Font(bold, pixelSize)) {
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
    it->second.lastUsed = frame_;
    w = it->second.w;
    h = it->second.h;
    return it->second.texture;
}

void TextRenderer::Draw(const engine::DrawCommand& cmd, SDL_FRect box, float scale) {
    float height = 0;
    auto pieces =
        Layout(cmd.runs, cmd.fontSize * scale, cmd.lineSpacing, cmd.align, box.w, box.h, height);
    for (const Piece& p : pieces) {
        int w = 0, h = 0;
        SDL_Texture* tex = Glyphs(p.text, p.bold, p.pixelSize, w, h);
        if (tex == nullptr) continue;
        auto channel = [](float a, float b) {
            return static_cast<Uint8>(std::clamp(std::lround(a * b * 255.0f), 0L, 255L));
        };
        SDL_SetTextureColorMod(tex, channel(p.color.r, cmd.color.r),
                               channel(p.color.g, cmd.color.g), channel(p.color.b, cmd.color.b));
        SDL_SetTextureAlphaMod(tex, channel(p.color.a, cmd.color.a));
        SDL_FRect dst{box.x + p.x, box.y + p.y, static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    }
}

void TextRenderer::EndFrame() {
    EndFrameEvicting(glyphs_, frame_, kEvictAfterFrames);
}

}  // namespace platform::sdl
