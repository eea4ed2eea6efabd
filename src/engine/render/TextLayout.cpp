/*
 * Turns styled runs into positioned pieces. Runs are first cut into words, spaces and breaks,
 * which are then placed left to right on lines, wrapping when a word would overflow. Only once the
 * width, ascent and skip of the lines are known are the pieces shifted for alignment and onto
 * baselines. Measuring runs the same layout, so measured and drawn text wrap alike at equal
 * widths.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct Token {
    std::string text;  // a word, a run of spaces, or empty for a line break
    bool space = false;
    bool newline = false;
    size_t run = 0;
};

// Words, spaces and breaks in reading order; "\r\n", "\n" and a run's lineBreakBefore break.
std::vector<Token> Tokenise(std::span<const TextRun> runs) {
    std::vector<Token> out;
    for (size_t r = 0; r < runs.size(); ++r) {
        // A break is emitted even before the very first run, which then leaves an empty line on
        // top.
        if (runs[r].lineBreakBefore) out.push_back({"", false, true, r});
        const std::string& s = runs[r].text;
        size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            // Steps over the '\r' so that a "\r\n" pair gives one break, not two.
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

bool Blank(const std::string& s) {
    return s.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

std::vector<TextPiece> LayoutText(std::span<const TextRun> runs, float fontSize, float lineSpacing,
                                  TextAlign align, float boxWidth, float boxHeight, float& height,
                                  IFontMetrics& metrics) {
    std::vector<TextPiece> pieces;
    height = 0;
    if (!metrics.HasFont()) return pieces;
    const int basePx = std::max(1, static_cast<int>(std::lround(fontSize)));

    struct Line {
        size_t first = 0, count = 0;
        float width = 0, ascent = 0, skip = 0;
        bool wrapped = false;  // started by wrapping rather than by a break
    };
    std::vector<Line> lines(1);
    auto startLine = [&](bool wrapped) { lines.push_back({pieces.size(), 0, 0, 0, 0, wrapped}); };
    for (const Token& tok : Tokenise(runs)) {
        if (tok.newline) {
            // A line without pieces has no skip yet and takes the regular font's at the base size,
            // so blank lines keep their height.
            if (lines.back().skip == 0)
                lines.back().skip = metrics.LineSkip(false, basePx) * lineSpacing;
            startLine(false);
            continue;
        }
        const TextRun& run = runs[tok.run];
        const int px = std::max(1, static_cast<int>(std::lround(fontSize * run.sizeFactor)));
        const float w = metrics.Width(tok.text, run.bold, px);
        Line* line = &lines.back();
        if (tok.space && line->count == 0 && line->wrapped)
            continue;  // a wrapped line does not start with the space it wrapped at
        // With a box of 100, a line at 60 plus a space of 10 and a next word of 50, 120 exceeds
        // 100.5: the space is dropped, the line ends at 60 and the word starts the next line at x
        // 0. A word wider than the box is not split.
        if (!tok.space && boxWidth > 0 && line->count > 0 && line->width + w > boxWidth + 0.5f) {
            // Trailing spaces do not count towards the wrapped line's width.
            while (line->count > 0 && Blank(pieces.back().text)) {
                line->width -= pieces.back().width;
                pieces.pop_back();
                --line->count;
            }
            startLine(true);
            // startLine may have reallocated `lines`, which would leave the old pointer dangling.
            line = &lines.back();
        }
        TextPiece p;
        p.text = tok.text;
        p.bold = run.bold;
        p.pixelSize = px;
        p.color = run.color;
        p.x = line->width;
        p.width = w;
        pieces.push_back(p);
        ++line->count;
        line->width += w;
        line->ascent = std::max(line->ascent, metrics.Ascent(run.bold, px));
        line->skip = std::max(line->skip, metrics.LineSkip(run.bold, px) * lineSpacing);
    }
    if (lines.back().skip == 0) lines.back().skip = metrics.LineSkip(false, basePx) * lineSpacing;

    for (const Line& l : lines)
        height += l.skip;
    const int a = static_cast<int>(align);
    // Relies on TextAlign counting row by row from the upper left: value 5 gives column 2, row 1,
    // so right and middle.
    const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float y = row == 0 ? 0.0f : row == 1 ? (boxHeight - height) * 0.5f : boxHeight - height;
    for (const Line& l : lines) {
        const float dx = column == 0   ? 0.0f
                         : column == 1 ? (boxWidth - l.width) * 0.5f
                                       : boxWidth - l.width;
        // With ascents of 20 and 12 on one line, the smaller piece is placed 8 pixels lower.
        for (size_t i = l.first; i < l.first + l.count; ++i) {
            pieces[i].x += dx;
            // Pieces of one line share a baseline.
            pieces[i].y = y + l.ascent - metrics.Ascent(pieces[i].bold, pieces[i].pixelSize);
        }
        y += l.skip;
    }
    // Blank pieces go last, since erasing them earlier would shift the indexes held in `lines`.
    std::erase_if(pieces, [](const TextPiece& p) { return Blank(p.text); });
    return pieces;
}

Vector2 MeasureText(std::span<const TextRun> runs, float fontSize, float lineSpacing,
                    float maxWidth, IFontMetrics& metrics) {
    float height = 0.0f, width = 0.0f;
    // Upper-left alignment adds no offset, so x plus width is a piece's reach from the left edge.
    for (const TextPiece& p : LayoutText(runs, fontSize, lineSpacing, TextAlign::UpperLeft,
                                         maxWidth, 0.0f, height, metrics))
        width = std::max(width, p.x + p.width);
    return {width, height};
}

}  // namespace engine
