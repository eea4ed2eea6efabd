/*
 * Parses a subset of XML into a tree of XmlElement values and offers lookup by name on the result.
 * ParseXml runs a Reader that moves one cursor, at_, over the text by recursive descent: Document
 * takes the root, and Element calls itself for each child. Parsing steps return false on failure
 * and Fail keeps the first reason, so an error unwinds to Done, which formats it. Document type
 * declarations are refused, so the only entities are the predefined ones and character references.
 */
#include "engine/core/Xml.h"

#include <cstdint>

namespace engine {

// Returns the first match in document order. Null means absent; an attribute written as empty
// gives a pointer to an empty string.
const std::string* XmlElement::Attribute(std::string_view attributeName) const {
    for (const auto& [n, v] : attributes)
        if (n == attributeName) return &v;
    return nullptr;
}

// Looks at direct children only. The pointers refer into this element's own list, so they hold
// only while it is neither changed nor destroyed.
std::vector<const XmlElement*> XmlElement::Children(std::string_view childName) const {
    std::vector<const XmlElement*> out;
    for (const XmlElement& c : children)
        if (c.name == childName) out.push_back(&c);
    return out;
}

namespace {

class Reader {
public:
    Reader(std::string_view text, XmlLimits limits) : s_(text), limits_(limits) {}

    bool Document(XmlElement& root, std::string& error) {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
        if (!Misc() || !Expect('<', "a document element")) return Done(error);
        --at_;
        if (!Element(root, 1) || !Misc()) return Done(error);
        if (at_ != s_.size()) Fail("text after the document element");
        return Done(error);
    }

private:
    bool Done(std::string& error) {
        if (failed_) error = why_ + " at byte " + std::to_string(failedAt_);
        return !failed_;
    }
    bool Fail(const std::string& why) {
        if (!failed_) {
            failed_ = true;
            why_ = why;
            failedAt_ = at_;
        }
        return false;
    }
    bool Eof() const { return at_ >= s_.size(); }
    bool Starts(std::string_view p) const { return s_.substr(at_, p.size()) == p; }
    bool Expect(char c, const char* what) {
        if (Eof() || s_[at_] != c) return Fail(std::string("expected ") + what);
        ++at_;
        return true;
    }
    void Spaces() {
        while (!Eof() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n'))
            ++at_;
    }
    bool SkipPast(std::string_view end, const char* what) {
        const size_t found = s_.find(end, at_);
        if (found == std::string_view::npos) return Fail(std::string("unclosed ") + what);
        at_ = found + end.size();
        return true;
    }
    // Comments, processing instructions and spaces between elements.
    bool Misc() {
        for (;;) {
            Spaces();
            if (Starts("<!--")) {
                if (!SkipPast("-->", "comment")) return false;
            } else if (Starts("<?")) {
                if (!SkipPast("?>", "processing instruction")) return false;
            } else if (Starts("<!DOCTYPE") || Starts("<!doctype")) {
                return Fail("document type declarations are not read");
            } else {
                return true;
            }
        }
    }
    static bool NameStart(char c) {
        // Bytes from 0x80 up pass as name characters, so UTF-8 names are accepted without being
        // decoded. The cast is needed where char is signed.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    static bool NameChar(char c) {
        return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    bool Name(std::string& out) {
        if (Eof() || !NameStart(s_[at_])) return Fail("expected a name");
        const size_t start = at_;
        while (!Eof() && NameChar(s_[at_]))
            ++at_;
        out.assign(s_.substr(start, at_ - start));
        return true;
    }
    static void PutUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+20AC takes this branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give the bytes E2 82
            // AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // After '&': one of the five predefined entities or a character reference.
    bool Entity(std::string& out) {
        const size_t semi = s_.find(';', at_);
        // Ten characters hold the longest reference needed, #x10FFFF, with room for two leading
        // zeros, and keep a stray '&' from pairing with a distant ';'.
        if (semi == std::string_view::npos || semi - at_ > 10) return Fail("unterminated entity");
        const std::string_view e = s_.substr(at_, semi - at_);
        at_ = semi + 1;
        if (e == "lt") return out += '<', true;
        if (e == "gt") return out += '>', true;
        if (e == "amp") return out += '&', true;
        if (e == "quot") return out += '"', true;
        if (e == "apos") return out += '\'', true;
        if (e.size() < 2 || e[0] != '#') return Fail("unknown entity");
        const bool hex = e[1] == 'x';
        uint32_t cp = 0;
        const std::string_view digits = e.substr(hex ? 2 : 1);
        if (digits.empty()) return Fail("empty character reference");
        for (char c : digits) {
            uint32_t d = 0;
            if (c >= '0' && c <= '9')
                d = uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                d = uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                d = uint32_t(c - 'A' + 10);
            else
                return Fail("bad character reference");
            cp = cp * (hex ? 16 : 10) + d;
            // Tested after each digit, so cp is at most 0x10FFFF before the next multiplication
            // and cannot overflow 32 bits. For &#x41; cp becomes 4, then 4 * 16 + 1 = 65, which is
            // 'A'.
            if (cp > 0x10FFFF) return Fail("character reference out of range");
        }
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
            return Fail("character reference not allowed");
        PutUtf8(out, cp);
        return true;
    }
    bool AttributeValue(std::string& out) {
        if (Eof() || (s_[at_] != '"' && s_[at_] != '\'')) return Fail("expected a quoted value");
        const char quote = s_[at_++];
        for (;;) {
            if (Eof()) return Fail("unclosed attribute value");
            const char c = s_[at_++];
            if (c == quote) return true;
            if (c == '<') return Fail("'<' in an attribute value");
            if (c == '&') {
                if (!Entity(out)) return false;
            } else {
                out += c;
            }
        }
    }
    bool Element(XmlElement& e, size_t depth) {
        // The root is depth 1, so a limit of 3 admits a third level and refuses a fourth. Each
        // level is a nested call, so this also bounds stack use.
        if (depth > limits_.maxDepth)
            return Fail("nested deeper than " + std::to_string(limits_.maxDepth));
        if (++elements_ > limits_.maxElements)
            return Fail("more than " + std::to_string(limits_.maxElements) + " elements");
        if (!Expect('<', "'<'") || !Name(e.name)) return false;
        for (;;) {
            const size_t before = at_;
            Spaces();
            if (Starts("/>")) {
                at_ += 2;
                return true;
            }
            if (Starts(">")) {
                ++at_;
                break;
            }
            // The tag has not ended, so an attribute must come next and needs a space before it:
            // in b="1"c="2" the reader stops at c.
            if (at_ == before) return Fail("expected a space before an attribute");
            std::pair<std::string, std::string> a;
            if (!Name(a.first)) return false;
            Spaces();
            if (!Expect('=', "'='")) return false;
            Spaces();
            if (!AttributeValue(a.second)) return false;
            e.attributes.push_back(std::move(a));
        }
        // Content: child elements, text, comments, instructions, character data.
        for (;;) {
            if (Eof()) return Fail("unclosed element <" + e.name + ">");
            if (Starts("</")) {
                at_ += 2;
                std::string end;
                if (!Name(end)) return false;
                if (end != e.name) return Fail("</" + end + "> closes <" + e.name + ">");
                Spaces();
                return Expect('>', "'>'");
            }
            // Order matters: comments and character data also begin with "<!", and a child element
            // with "<", so the longer openings are tested first.
            if (Starts("<!--")) {
                if (!SkipPast("-->", "comment")) return false;
            } else if (Starts("<![CDATA[")) {
                const size_t from = at_ + 9;
                if (!SkipPast("]]>", "character data")) return false;
                // With the section at offset 0 and content ab, from is 9 and SkipPast leaves at_
                // at 14, so the length is 14 - 3 - 9 = 2. The content is copied raw, with no
                // entity decoding.
                e.text.append(s_.substr(from, at_ - 3 - from));
            } else if (Starts("<?")) {
                if (!SkipPast("?>", "processing instruction")) return false;
            } else if (Starts("<!")) {
                return Fail("declarations are not read");
            } else if (Starts("<")) {
                e.children.emplace_back();
                // The nested call adds to the child's list, not to this one, so the reference from
                // back() stays valid.
                if (!Element(e.children.back(), depth + 1)) return false;
            } else if (s_[at_] == '&') {
                ++at_;
                if (!Entity(e.text)) return false;
            } else {
                // Text on both sides of a child is joined: a, then a child, then c gives "ac", and
                // the child's position in it is not kept. The run is at least one byte long,
                // because '<' and '&' were handled above, so the loop advances.
                const size_t end = s_.find_first_of("<&", at_);
                const size_t stop = end == std::string_view::npos ? s_.size() : end;
                e.text.append(s_.substr(at_, stop - at_));
                at_ = stop;
            }
        }
    }

    std::string_view s_;
    XmlLimits limits_;
    size_t at_ = 0;
    size_t elements_ = 0;
    bool failed_ = false;
    std::string why_;
    size_t failedAt_ = 0;
};

}  // namespace

bool ParseXml(std::string_view text, XmlElement& root, std::string& error, XmlLimits limits) {
    // Cleared first so nothing from an earlier parse remains. On failure root holds whatever was
    // read before the error, so use it only when the result is true.
    root = {};
    return Reader(text, limits).Document(root, error);
}

}  // namespace engine
