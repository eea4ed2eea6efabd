/*
 * Scans the text once, gathering plain characters until a tag or line break interrupts them, and
 * then hands them to a builder as a run in the style in force. The parser owns the current style
 * and a stack of open tags; the builder owns the runs and a break that waits for the next run.
 * Gathered text must be flushed before the style changes or a break is recorded, or it would take
 * the wrong style or line.
 */
#include "engine/ui/RichText.h"
#include "engine/core/Text.h"

#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

struct Style {
    bool bold = false;
    float size = 1.0f;
    Color color;
};

struct Builder {
    std::vector<TextRun> runs;
    bool pendingBreak = false;

    void Append(const std::string& s, const Style& st) {
        // Returning early keeps a waiting break waiting, so an empty flush between two breaks does
        // not use it up.
        if (s.empty()) return;
        // Neighbouring text in the same style joins the last run, unless a break must come between
        // them, since a run can only carry a break at its start.
        if (!pendingBreak && !runs.empty()) {
            TextRun& last = runs.back();
            if (last.bold == st.bold && last.sizeFactor == st.size && last.color == st.color) {
                last.text += s;
                return;
            }
        }
        TextRun r;
        r.text = s;
        r.bold = st.bold;
        r.sizeFactor = st.size;
        r.color = st.color;
        r.lineBreakBefore = pendingBreak;
        pendingBreak = false;
        runs.push_back(std::move(r));
    }
    // A break is only noted here and attached to the run that follows. "a", two breaks and "b"
    // give three runs: "a", an empty one and "b", the last two each starting a new line.
    void Break(const Style& st) {
        // Two breaks in a row leave an empty line: it needs a run of its own to carry it.
        if (pendingBreak) EmptyLine(st);
        pendingBreak = true;
    }
    // A break at the very end has no following run, so an empty one is added to keep the last
    // line.
    void Finish(const Style& st) {
        if (pendingBreak) {
            pendingBreak = false;
            EmptyLine(st);
        }
    }
    void EmptyLine(const Style& st) {
        TextRun r;
        r.bold = st.bold;
        r.sizeFactor = st.size;
        r.color = st.color;
        r.lineBreakBefore = true;
        runs.push_back(std::move(r));
    }
};

// The comparison is exact and the table is in lower case, so the caller lowers the name first.
bool NamedColor(const std::string& name, Color& out) {
    struct Named {
        const char* name;
        Color color;
    };
    static const Named table[] = {
        {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"yellow", {1, 1, 0, 1}},
        {"orange", {1, 0.647f, 0, 1}},   {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const Named& n : table)
        if (name == n.name) {
            out = n.color;
            return true;
        }
    return false;
}

// "60%" → 0.6; false for anything else (absolute sizes are not supported: runs carry factors).
bool ParsePercent(const std::string& v, float& out) {
    if (v.size() < 2 || v.back() != '%') return false;
    const std::string num = v.substr(0, v.size() - 1);
    char* end = nullptr;
    const float f = std::strtof(num.c_str(), &end);
    // The number must fill the whole string, so "60px%" fails. The negated comparison also rejects
    // NaN, which a plain f < 0 would let through.
    if (end == num.c_str() || *end != '\0' || !(f >= 0.0f) || f > 10000.0f) return false;
    out = f / 100.0f;
    return true;
}

// Quotes are removed only as a matching pair; a lone or mismatched one stays in the value.
std::string Unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

struct Open {
    std::string name;
    Style before;
};

/// A parse in progress: the style in force, the tags open, the text not yet appended.
struct Parser {
    Builder b;
    Style st;
    std::vector<Open> stack;
    std::string pending;

    void Flush() {
        b.Append(pending, st);
        pending.clear();
    }
    // Saves the style as it was before the tag, so the caller must change st only after this call.
    void Push(const char* name) {
        Flush();
        stack.push_back({name, st});
    }
    /// Applies the tag between '<' and '>'; false for a tag it does not know, whose text then
    /// stays as written.
    bool Tag(const std::string& body) {
        std::string name = body, value;
        if (const size_t eq = body.find('='); eq != std::string::npos) {
            name = body.substr(0, eq);
            value = Unquote(body.substr(eq + 1));
        }
        name = Lower(name);
        if (name == "br" || name == "br/" || name == "br /") {
            Flush();
            b.Break(st);
            return true;
        }
        // An empty value alone cannot tell "b" from "b=", hence the separate search for the equals
        // sign.
        if (name == "b" && value.empty() && body.find('=') == std::string::npos) {
            Push("b");
            st.bold = true;
            return true;
        }
        if (name == "size") {
            float f = 1.0f;
            // The value is checked before anything is pushed, so a rejected tag leaves both the
            // style and the stack untouched.
            if (!ParsePercent(value, f)) return false;
            Push("size");
            st.size = f;
            return true;
        }
        if (name == "color") {
            Color col;
            if (!Color::FromHex(value, col) && !NamedColor(Lower(value), col)) return false;
            Push("color");
            st.color = col;
            return true;
        }
        if (!name.empty() && name[0] == '/' && value.empty()) return Close(name.substr(1));
        return false;
    }
    /// The innermost open tag of that name closes, with any left open inside it.
    bool Close(const std::string& closing) {
        // Searching from the top finds the innermost match. In "<b>x<color=red>y</b>z", closing b
        // restores the style from before it, so z loses the red as well, and a later closing color
        // tag finds no partner and stays as text.
        for (size_t k = stack.size(); k-- > 0;) {
            if (stack[k].name != closing) continue;
            Flush();
            st = stack[k].before;
            stack.resize(k);
            return true;
        }
        return false;
    }
};

}  // namespace

std::vector<TextRun> RichText::Parse(const std::string& text, Color baseColor, bool baseBold) {
    Parser p;
    p.st.color = baseColor;
    p.st.bold = baseBold;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '\n') {
            p.Flush();
            p.b.Break(p.st);
            ++i;
            continue;
        }
        if (c != '<') {
            p.pending += c;
            ++i;
            continue;
        }
        const size_t close = text.find('>', i + 1);
        const size_t nextOpen = text.find('<', i + 1);
        // In "a < b <br>" the first bracket meets another '<' before any '>', so it is kept as a
        // character and the real tag is still found.
        if (close == std::string::npos || (nextOpen != std::string::npos && nextOpen < close)) {
            p.pending += c;  // a '<' that does not start a complete tag is text
            ++i;
            continue;
        }
        // A refused tag goes back into the text with its brackets, and scanning resumes after it
        // either way.
        if (!p.Tag(text.substr(i + 1, close - i - 1))) p.pending += text.substr(i, close - i + 1);
        i = close + 1;
    }
    // The remaining text has to claim a waiting break first; otherwise Finish would take it for a
    // trailing one.
    p.Flush();
    p.b.Finish(p.st);
    // The runs are a member of a local object, which a plain return would copy.
    return std::move(p.b.runs);
}

// Angle brackets have no special meaning here, so tags come out as ordinary characters. The style
// never changes, which leaves line breaks as the only thing that splits runs.
std::vector<TextRun> RichText::Plain(const std::string& text, Color baseColor, bool baseBold) {
    Builder b;
    Style st;
    st.color = baseColor;
    st.bold = baseBold;
    std::string pending;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            b.Append(pending, st);
            pending.clear();
            b.Break(st);
            continue;
        }
        pending += c;
    }
    b.Append(pending, st);
    b.Finish(st);
    return std::move(b.runs);
}

std::string RichText::Flatten(const std::vector<TextRun>& runs) {
    std::string out;
    for (size_t i = 0; i < runs.size(); ++i) {
        // The first run can carry a break too, when the text began with one, and then the result
        // starts with a line feed.
        if (runs[i].lineBreakBefore) out += '\n';
        out += runs[i].text;
    }
    return out;
}

}  // namespace engine
