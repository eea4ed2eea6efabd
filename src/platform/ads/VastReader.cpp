/*
 * Turns the text of a VAST answer into plain structs: size and emptiness are checked first, then
 * the XML, the root name and the version, and then the adverts in document order. One unusable
 * advert among those read fails the whole document, so a caller must ignore `out` after a false
 * return, as it may be partly filled. Missing elements travel as null pointers through the small
 * lookup helpers and come out as empty text or empty lists, so only the required parts need a test
 * of their own. Failures carry a one-line text and an error code.
 */
#include "platform/ads/VastReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Xml.h"

namespace platform::ads {

namespace {

// The result is a view into `s`, so it lives no longer than the text it was cut from.
std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

using engine::XmlElement;

/// The first child of that name, or null.
const XmlElement* Child(const XmlElement* n, std::string_view name) {
    // Accepting null lets lookups be chained: a missing "Creatives" element gives null here and
    // then an empty list in Children.
    if (n == nullptr) return nullptr;
    for (const XmlElement& c : n->children)
        if (c.name == name) return &c;
    return nullptr;
}

/// The children of that name of a possibly missing element.
std::vector<const XmlElement*> Children(const XmlElement* n, std::string_view name) {
    return n == nullptr ? std::vector<const XmlElement*>{} : n->Children(name);
}

/// The value of an attribute, empty when it is missing.
std::string_view AttributeOf(const XmlElement* n, std::string_view name) {
    // The view points into the element's own string, so it must be copied before the parsed tree
    // goes away.
    const std::string* v = n == nullptr ? nullptr : n->Attribute(name);
    return v == nullptr ? std::string_view{} : std::string_view(*v);
}

/// The text of an element (plain or CDATA), trimmed; empty for a missing one.
std::string TextOf(const XmlElement* n) {
    return n == nullptr ? std::string() : std::string(Trim(n->text));
}

/// Adds the trimmed address of `n` to `list` when it is not empty, not too long and the list
/// not full; a list is capped so a hostile document cannot make us fire thousands of trackers.
void AddUrl(std::vector<std::string>& list, const XmlElement* n) {
    std::string url = TextOf(n);
    if (url.empty() || url.size() > VastReader::MAX_URL_BYTES) return;
    if (list.size() < VastReader::MAX_URLS) list.push_back(std::move(url));
}

// Always returns false, so a caller can report and leave in one statement.
bool Fail(std::string& error, int& code, int value, std::string text) {
    error = std::move(text);
    code = value;
    return false;
}

int IntAttribute(const XmlElement* n, const char* name) {
    // The copy gives strtol the terminating null that a view does not promise. Leading digits are
    // enough ("640px" gives 640); a value that is missing, zero, negative or from 100000 up
    // becomes 0.
    const std::string value(AttributeOf(n, name));
    long v = std::strtol(value.c_str(), nullptr, 10);
    return v > 0 && v < 100000 ? static_cast<int>(v) : 0;
}

/// The first linear creative of an inline or wrapper advert: its trackers, clicks, duration,
/// skip offset and (inline) media files.
void ReadLinear(const XmlElement* adBody, VastAd& ad) {
    for (const XmlElement* creative : Children(Child(adBody, "Creatives"), "Creative")) {
        const XmlElement* linear = Child(creative, "Linear");
        // Creatives of other kinds are passed over until one holds a linear part.
        if (linear == nullptr) continue;
        for (const XmlElement* t : Children(Child(linear, "TrackingEvents"), "Tracking")) {
            std::string event(AttributeOf(t, "event"));
            if (event.empty() || event.size() > 64) continue;
            // A full map still takes addresses for an event it already knows; only new names are
            // turned away. The test has to come before the [] below, which creates the entry.
            if (ad.tracking.size() >= VastReader::MAX_URLS && !ad.tracking.count(event)) continue;
            AddUrl(ad.tracking[event], t);
        }
        const XmlElement* clicks = Child(linear, "VideoClicks");
        if (const XmlElement* through = Child(clicks, "ClickThrough"))
            ad.clickThrough = TextOf(through);
        // A shortened address would point elsewhere, so an overlong one is cleared, not cut.
        if (ad.clickThrough.size() > VastReader::MAX_URL_BYTES) ad.clickThrough.clear();
        for (const XmlElement* c : Children(clicks, "ClickTracking"))
            AddUrl(ad.clickTracking, c);
        // A wrapper adds only trackers and clicks; the timing and the media come from the inline
        // advert at the end of the chain.
        if (ad.wrapper) return;

        double duration = 0.0;
        // The duration has to be known before the skip offset, which may be a percentage of it:
        // with 00:00:30, an offset of "25%" becomes 7.5 seconds. If no duration parses it stays 0,
        // and so does a percentage offset.
        if (VastReader::ParseClock(TextOf(Child(linear, "Duration")), duration))
            ad.durationSeconds = duration;
        double skip = 0.0;
        const std::string* offset = linear->Attribute("skipoffset");
        // A malformed offset leaves the default of -1, the same as having none.
        if (offset != nullptr && VastReader::ParseOffset(Trim(*offset), ad.durationSeconds, skip))
            ad.skipOffsetSeconds = skip;
        for (const XmlElement* m : Children(Child(linear, "MediaFiles"), "MediaFile")) {
            if (ad.mediaFiles.size() >= VastReader::MAX_URLS) break;
            VastMediaFile file;
            file.url = TextOf(m);
            file.type = Trim(AttributeOf(m, "type"));
            file.width = IntAttribute(m, "width");
            file.height = IntAttribute(m, "height");
            // An entry with a missing or overlong address is skipped and takes no place in the
            // list.
            if (file.url.empty() || file.url.size() > VastReader::MAX_URL_BYTES) continue;
            ad.mediaFiles.push_back(std::move(file));
        }
        return;  // one linear creative per advert is all a full-screen player shows
    }
}

bool ReadAd(const XmlElement* node, VastAd& ad, std::string& error, int& code) {
    ad.id = AttributeOf(node, "id");
    if (ad.id.size() > 256) ad.id.resize(256);
    const XmlElement* body = Child(node, "InLine");
    // InLine wins when both are present, as Wrapper is looked for only without it.
    if (body == nullptr) {
        body = Child(node, "Wrapper");
        ad.wrapper = body != nullptr;
    }
    if (body == nullptr)
        return Fail(error, code, VAST_SCHEMA, "an <Ad> holds neither <InLine> nor <Wrapper>");
    for (const XmlElement* i : body->Children("Impression"))
        AddUrl(ad.impressions, i);
    for (const XmlElement* e : body->Children("Error"))
        AddUrl(ad.errors, e);
    if (ad.wrapper) {
        ad.adTagUri = TextOf(Child(body, "VASTAdTagURI"));
        if (ad.adTagUri.empty())
            return Fail(error, code, VAST_SCHEMA, "a wrapper without a <VASTAdTagURI>");
        if (ad.adTagUri.size() > VastReader::MAX_URL_BYTES)
            return Fail(error, code, VAST_SCHEMA, "a wrapper's <VASTAdTagURI> is too long");
    } else {
        ad.title = TextOf(Child(body, "AdTitle"));
        if (ad.title.size() > 256) ad.title.resize(256);
    }
    ReadLinear(body, ad);
    // A wrapper has no media of its own, so the demand is made of inline adverts only.
    if (!ad.wrapper && ad.mediaFiles.empty())
        return Fail(error, code, VAST_LINEAR, "an inline advert without a linear media file");
    return true;
}

// Accepts digits with at most one point between them, so signs, exponents, ".5" and "5." are
// refused. `v` is written only on success.
bool ReadNumber(std::string_view s, double& v) {
    if (s.empty() || s.size() > 32) return false;
    double value = 0.0;
    double scale = 0.0;  // > 0 after the decimal point
    for (char c : s) {
        if (c == '.') {
            if (scale > 0.0) return false;
            scale = 1.0;
            continue;
        }
        if (c < '0' || c > '9') return false;
        // Each digit after the point weighs a tenth of the one before: for "12.5" the value is 12,
        // then the scale drops from 1 to 0.1 and the 5 adds 0.5.
        if (scale > 0.0) {
            scale /= 10.0;
            value += (c - '0') * scale;
        } else {
            value = value * 10.0 + (c - '0');
        }
    }
    if (s.front() == '.' || s.back() == '.') return false;
    v = value;
    return true;
}

}  // namespace

bool VastReader::ParseClock(std::string_view text, double& seconds) {
    text = Trim(text);
    size_t c1 = text.find(':');
    // A missing first colon passes its npos on, so the one test below covers both. A third colon
    // lands in the seconds part, where ReadNumber refuses it.
    size_t c2 = c1 == std::string_view::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return false;
    double h = 0, m = 0, s = 0;
    std::string_view hs = text.substr(0, c1), ms = text.substr(c1 + 1, c2 - c1 - 1),
                     ss = text.substr(c2 + 1);
    // ReadNumber takes fractions, which only the seconds may have.
    if (hs.find('.') != std::string_view::npos || ms.find('.') != std::string_view::npos)
        return false;
    if (!ReadNumber(hs, h) || !ReadNumber(ms, m) || !ReadNumber(ss, s)) return false;
    if (m >= 60 || s >= 60 || h > 24) return false;
    // "00:01:30.5" gives 0 + 60 + 30.5 = 90.5.
    seconds = h * 3600 + m * 60 + s;
    return true;
}

bool VastReader::ParseOffset(std::string_view text, double duration, double& seconds) {
    text = Trim(text);
    if (!text.empty() && text.back() == '%') {
        double percent = 0;
        // Over 100% is refused, so the result cannot pass the duration; a minus sign already fails
        // in ReadNumber.
        if (!ReadNumber(text.substr(0, text.size() - 1), percent) || percent > 100) return false;
        seconds = duration * percent / 100.0;
        return true;
    }
    return ParseClock(text, seconds);
}

bool VastReader::Read(std::string_view text, VastDocument& out, std::string& error, int& code) {
    out = VastDocument{};
    if (Trim(text).empty())
        return Fail(error, code, VAST_NO_ADS_AFTER_WRAPPER, "empty VAST answer");
    if (text.size() > MAX_DOCUMENT_BYTES)
        return Fail(error, code, VAST_XML_PARSE,
                    "VAST answer too large (" + std::to_string(text.size()) + " bytes, at most " +
                        std::to_string(MAX_DOCUMENT_BYTES) + ")");
    XmlElement root;
    std::string why;
    // No document type declarations at all, so no entity can expand.
    if (!engine::ParseXml(text, root, why))
        return Fail(error, code, VAST_XML_PARSE, "malformed VAST answer: " + why);
    if (root.name != "VAST")
        return Fail(error, code, VAST_SCHEMA, "not a VAST document (no <VAST> root)");
    out.version = Trim(AttributeOf(&root, "version"));
    if (out.version.size() > 16) out.version.resize(16);
    // Only the major number is judged: "3", "3.0" and "4.2" pass, while "30" fails because its
    // second character is not a point. A missing version fails too.
    const char major = out.version.empty() ? '\0' : out.version[0];
    if ((major != '3' && major != '4') || (out.version.size() > 1 && out.version[1] != '.'))
        return Fail(error, code, VAST_VERSION,
                    "unsupported VAST version '" + out.version + "' (3 or 4 expected)");
    for (const XmlElement* e : root.Children("Error"))
        AddUrl(out.errors, e);
    for (const XmlElement* node : root.Children("Ad")) {
        // Adverts past the limit are not read at all, so a fault in them does not fail the
        // document.
        if (out.ads.size() >= MAX_ADS) break;
        VastAd ad;
        if (!ReadAd(node, ad, error, code)) return false;
        out.ads.push_back(std::move(ad));
    }
    return true;
}

}  // namespace platform::ads
