/*
 * Reads the XML catalogues of promoted apps into checked entries and supplies the helpers that use
 * them. Both readers go through Load, which rejects a document as a whole, and then judge each
 * entry separately, logging and skipping a bad one while the rest survive. Links are resolved
 * against the catalogue's own address before any referral text is appended. The priorities read
 * here feed BuildCycle, whose result ShuffleCycle puts in random order.
 */
#include "game/plugin/moreapps/Catalogue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Xml.h"
#include "engine/services/Random.h"
#include "game/plugin/OrvPluginConfig.h"

namespace OrvPlugin::MoreApps {

namespace {

// Accepts blanks around the number and a leading plus sign, neither of which std::from_chars takes
// by itself: " +7 " gives 7. Text left over, as in "7.5", or a value outside 32 bits is a failure.
bool ParseInt(const char* text, int32_t& out) {
    std::string s(text);
    const auto first = s.find_first_not_of(" \t\r\n");
    const auto last = s.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    s = s.substr(first, last - first + 1);
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseFloat(const char* text, float& out) {
    std::istringstream in(text);
    // The classic locale fixes the decimal point as "." whatever the device's language.
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    // Tested before the trailing blanks are skipped, because skipping at the end of the text may
    // itself set the fail bit.
    if (in.fail()) return false;
    in >> std::ws;
    if (!in.eof() || !std::isfinite(v)) return false;
    out = static_cast<float>(v);
    return true;
}

bool LinkOk(const std::string& link) {
    if (link.size() > MAX_LINK_LENGTH) return false;
    // Bytes are compared unsigned, so UTF-8 bytes from 0x80 up are not mistaken for control
    // characters.
    for (unsigned char c : link)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// The scheme of an address ("https"), empty for a relative one.
std::string SchemeOf(const std::string& a) {
    const auto colon = a.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    // A colon marks a scheme only when everything before it fits scheme syntax. In "img/a:b.png"
    // the slash fails the test, so the link counts as relative.
    for (size_t i = 0; i < colon; ++i) {
        const char c = a[i];
        const bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                        (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' ||
                                   c == '-' || c == '.'));
        if (!ok) return {};
    }
    // Lower case here lets Web compare exactly, so "HTTPS" counts as a web scheme too.
    std::string s = a.substr(0, colon);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Web(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// Resolves the links of one entry in place; false (entry skipped) when one may not be used.
bool ResolveAll(const std::string& base, std::initializer_list<std::string*> links) {
    for (std::string* l : links) {
        if (!LinkOk(*l)) return false;
        // An empty link is allowed and stays empty instead of turning into the base folder.
        if (l->empty()) continue;
        std::string resolved;
        if (!ResolveAddress(base, *l, resolved)) return false;
        *l = std::move(resolved);
    }
    return true;
}

bool Load(engine::XmlElement& root, const std::string& text, std::string& error) {
    // The size is checked before parsing, so an oversized text costs no parsing work.
    if (text.size() > MAX_CATALOGUE_BYTES) {
        error = "the catalogue is " + std::to_string(text.size()) + " bytes, more than " +
                std::to_string(MAX_CATALOGUE_BYTES);
        return false;
    }
    std::string why;
    if (!engine::ParseXml(text, root, why)) {
        error = "malformed XML (" + why + ")";
        return false;
    }
    if (root.name != "LOAD") {
        error = "the root element is not LOAD";
        return false;
    }
    return true;
}

// A missing attribute reads the same as an empty one; where the difference matters, the caller
// checks for presence first.
std::string Value(const engine::XmlElement& e, const char* name) {
    const std::string* v = e.Attribute(name);
    return v != nullptr ? *v : std::string();
}

void Skip(const char* what, size_t index, const std::string& why) {
    engine::Log::Error(std::string("MoreApps: ") + what + " " + std::to_string(index) +
                       " skipped: " + why);
}

}  // namespace

std::string XmlContent::ToString() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "priority = " << priority << " scale = " << scale << " align = " << align
        << " button = " << buttonDownloadLink << " click = " << buttonClickLink;
    return out.str();
}

std::string XmlContentBottom::ToString() const {
    return "button = " + buttonDownloadLink + " click = " + buttonClickLink;
}

// The escapes %3D and %26 stand for "=" and "&". They keep the source and the medium together as
// the value of one referrer parameter instead of splitting them into parameters of the link.
std::string BottomReferrerTag() {
    return std::string("&referrer=utm_source%3D") + OrvPluginConfig::REFERRER_NAME +
           "%26utm_medium%3Dicon_style";
}

ThumbCatalogue ReadThumbCatalogue(const std::string& text, const std::string& base) {
    ThumbCatalogue out;
    engine::XmlElement root;
    if (!Load(root, text, out.error)) return out;
    // From here the catalogue counts as read, even if every entry in it turns out to be skipped.
    out.ok = true;

    size_t index = 0;
    for (const engine::XmlElement* img : root.Children("Img")) {
        // Counts skipped entries as well, so the logged number is the element's zero-based
        // position in the document.
        const size_t i = index++;
        // Only accepted entries count towards the limit.
        if (out.xmlContents.size() >= MAX_ENTRIES) {
            Skip("Img", i, "more than " + std::to_string(MAX_ENTRIES) + " entries");
            continue;
        }
        // All five attributes must be present. Align and the two links may still be empty, while
        // an empty priority or scale fails its number check below.
        const char* names[] = {"priority", "scale", "Align", "Imagelink", "ImageClicklink"};
        bool complete = true;
        for (const char* n : names)
            if (img->Attribute(n) == nullptr) {
                Skip("Img", i, std::string("attribute ") + n + " is missing");
                complete = false;
                break;
            }
        if (!complete) continue;
        XmlContent c;
        // The range matters beyond this check: BuildCycle converts the priority to an unsigned
        // count, and the upper limit bounds how long the cycle can grow.
        if (!ParseInt(Value(*img, "priority").c_str(), c.priority) || c.priority < 0 ||
            c.priority > MAX_PRIORITY) {
            Skip("Img", i,
                 "priority '" + Value(*img, "priority") + "' is not a whole number from 0 to " +
                     std::to_string(MAX_PRIORITY));
            continue;
        }
        if (!ParseFloat(Value(*img, "scale").c_str(), c.scale) || c.scale <= 0.0f ||
            c.scale > 1.0f) {
            Skip("Img", i,
                 "scale '" + Value(*img, "scale") +
                     "' is not a fraction of the screen height above 0 and at most 1");
            continue;
        }
        c.align = Value(*img, "Align");
        c.buttonDownloadLink = Value(*img, "Imagelink");
        c.buttonClickLink = Value(*img, "ImageClicklink");
        if (!ResolveAll(base, {&c.buttonDownloadLink, &c.buttonClickLink})) {
            Skip("Img", i, "an address is too long, holds control characters or leaves the web");
            continue;
        }
        // The total equals the length of the list that BuildCycle makes from these entries:
        // priorities 3 and 2 give 5.
        out.totalDisplay += c.priority;
        out.xmlContents.push_back(std::move(c));
    }

    // The numbering restarts for the Bottom elements and then runs on across all Icon parents.
    index = 0;
    for (const engine::XmlElement* icon : root.Children("Icon"))
        for (const engine::XmlElement* bottom : icon->Children("Bottom")) {
            const size_t i = index++;
            if (out.xmlContentBottoms.size() >= MAX_ENTRIES) {
                Skip("Bottom", i, "more than " + std::to_string(MAX_ENTRIES) + " entries");
                continue;
            }
            XmlContentBottom b;
            b.buttonDownloadLink = Value(*bottom, "Imagelink");
            b.buttonClickLink = Value(*bottom, "ImageClicklink");
            if (!ResolveAll(base, {&b.buttonDownloadLink, &b.buttonClickLink})) {
                Skip("Bottom", i,
                     "an address is too long, holds control characters or leaves the web");
                continue;
            }
            // Added after resolving, so the tag is not part of the text that is checked for length
            // and resolved.
            b.buttonClickLink += BottomReferrerTag();
            out.xmlContentBottoms.push_back(std::move(b));
        }
    return out;
}

// Unlike the Img entries, a Link with missing attributes is kept, with empty texts in their place.
VideoCatalogue ReadVideoCatalogue(const std::string& text, const std::string& base) {
    VideoCatalogue out;
    engine::XmlElement root;
    if (!Load(root, text, out.error)) return out;
    out.ok = true;
    size_t index = 0;
    for (const engine::XmlElement* link : root.Children("Link")) {
        const size_t i = index++;
        if (out.entries.size() >= MAX_ENTRIES) {
            Skip("Link", i, "more than " + std::to_string(MAX_ENTRIES) + " entries");
            continue;
        }
        URL e;
        e.AppName = Value(*link, "AppName");
        e.VideoLink = Value(*link, "VideoLink");
        e.AppLink = Value(*link, "AppLink");
        // AppName is not an address, so it is neither resolved nor searched for control
        // characters; only its length is limited.
        if (!ResolveAll(base, {&e.VideoLink, &e.AppLink}) || e.AppName.size() > MAX_LINK_LENGTH) {
            Skip("Link", i, "a text is too long, holds control characters or leaves the web");
            continue;
        }
        e.AppLink += ReferalID;
        out.entries.push_back(std::move(e));
    }
    return out;
}

// Resolves a link the way a relative reference is resolved against the folder of its base. With
// base "data/a/list.xml" the folder is "data/a/", and "../c.png" becomes "data/c.png". On false,
// out is left untouched.
bool ResolveAddress(const std::string& base, const std::string& link, std::string& out) {
    const std::string scheme = SchemeOf(link);
    const bool webBase = Web(SchemeOf(base));
    if (!scheme.empty()) {
        // A catalogue that came from the web may only point to web addresses; with any other base,
        // a link with a scheme is taken as it is.
        if (webBase && !Web(scheme)) return false;
        out = link;
        return true;
    }
    if (base.empty()) {
        out = link;
        return true;
    }
    // The base's folder: up to its last "/" before any query or fragment.
    const std::string path = base.substr(0, base.find_first_of("?#"));
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    const size_t authority = folder.find("://");
    // The position of the slash that follows the host, or 0 for a base without "://". A host with
    // no slash after it leaves no folder to resolve against and is refused.
    const size_t root = authority == std::string::npos ? 0 : folder.find('/', authority + 3);
    if (root == std::string::npos) return false;
    // A leading slash replaces the whole path and keeps only the part before the root.
    if (!link.empty() && link.front() == '/') {
        out = folder.substr(0, root) + link;
        return true;
    }
    std::string rest = link;
    for (;;) {
        if (rest.rfind("./", 0) == 0) {
            rest.erase(0, 2);
        } else if (rest.rfind("../", 0) == 0) {
            rest.erase(0, 3);
            // Up one folder, never above the root of the address.
            if (folder.size() <= root + 1) return false;
            // The trailing slash goes first, so that the search below finds the one before it. If
            // there is none, npos + 1 wraps to 0 and the folder becomes empty: "a/" turns into "".
            folder.pop_back();
            folder.erase(folder.find_last_of('/') + 1);
        } else {
            break;
        }
    }
    out = folder + rest;
    return true;
}

// Each entry adds its priority value as many times as that value says: priorities 3 and 1 give 3,
// 3, 3, 1. The list holds priorities, not entry positions, and an entry of priority 0 adds
// nothing. Priorities must not be negative.
std::vector<int32_t> BuildCycle(const std::vector<XmlContent>& entries) {
    std::vector<int32_t> cycle;
    for (const XmlContent& c : entries)
        cycle.insert(cycle.end(), size_t(c.priority), c.priority);
    return cycle;
}

// A Fisher-Yates shuffle: each place swaps with itself or a later one. Range must leave out its
// upper bound, since j = n would lie past the end. An empty list is left alone.
void ShuffleCycle(std::vector<int32_t>& cycle, engine::RandomStream& random) {
    const int n = static_cast<int>(cycle.size());
    for (int i = 0; i < n; ++i) {
        const int j = random.Range(i, n);
        std::swap(cycle[size_t(i)], cycle[size_t(j)]);
    }
}

// Takes the part after the last slash, so "img/a.png" gives "a.png". An empty result means the
// address yields no usable file name, as when it ends in a slash; the checks keep the name a
// single plain component that cannot lead to another folder.
std::string CacheFileName(const std::string& address) {
    const auto slash = address.find_last_of('/');
    std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return {};
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return {};
    return name;
}

}  // namespace OrvPlugin::MoreApps
