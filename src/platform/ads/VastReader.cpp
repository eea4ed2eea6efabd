/*
 * Turns the text of a VAST answer into plain structs with pugixml. Read checks size, syntax, root
 * element and version in that order, then hands each <Ad> to ReadAd, which collects trackers and
 * passes the body to ReadLinear for the creative. The helpers share no state: they write into the
 * caller's structs, and a failure travels up as false with a message and a VAST code set by Fail.
 * Lists, addresses and short texts are capped while reading, so a document's size limits are not
 * the only bound on what is kept.
 */
#include "platform/ads/VastReader.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::ads {

namespace {

// The result is a view into the caller's text, so it must not outlive it. Text of nothing but
// white space gives an empty view.
std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

/// The text of an element (plain or CDATA), trimmed.
std::string TextOf(const pugi::xml_node& n) {
    return std::string(Trim(n.text().get()));
}

/// Adds the trimmed address of `n` to `list` when it is not empty, not too long and the list
/// not full; a list is capped so a hostile document cannot make us fire thousands of trackers.
void AddUrl(std::vector<std::string>& list, const pugi::xml_node& n) {
    std::string url = TextOf(n);
    if (url.empty() || url.size() > VastReader::MAX_URL_BYTES) return;
    if (list.size() < VastReader::MAX_URLS) list.push_back(std::move(url));
}

// Returns false so that a caller can set both outputs and leave in one return statement.
bool Fail(std::string& error, int& code, int value, std::string text) {
    error = std::move(text);
    code = value;
    return false;
}

// A missing attribute reads as an empty string and gives 0. strtol stops at the first character
// that is no digit, so "640px" gives 640, while negative values and those from 100000 up give 0.
int IntAttribute(const pugi::xml_node& n, const char* name) {
    long v = std::strtol(n.attribute(name).value(), nullptr, 10);
    return v > 0 && v < 100000 ? static_cast<int>(v) : 0;
}

/// The first linear creative of an inline or wrapper advert: its trackers, clicks, duration,
/// skip offset and (inline) media files.
void ReadLinear(const pugi::xml_node& adBody, VastAd& ad) {
    for (pugi::xml_node creative : adBody.child("Creatives").children("Creative")) {
        pugi::xml_node linear = creative.child("Linear");
        // Creatives without a <Linear> are passed over, so the first linear one is used even when
        // others stand before it.
        if (!linear) continue;
        for (pugi::xml_node t : linear.child("TrackingEvents").children("Tracking")) {
            std::string event = t.attribute("event").value();
            if (event.empty() || event.size() > 64) continue;
            // A full map takes no new event names, but further addresses for a name it already has
            // still go in. The test must come before `ad.tracking[event]`, which would create the
            // entry.
            if (ad.tracking.size() >= VastReader::MAX_URLS && !ad.tracking.count(event)) continue;
            AddUrl(ad.tracking[event], t);
        }
        pugi::xml_node clicks = linear.child("VideoClicks");
        if (pugi::xml_node through = clicks.child("ClickThrough"))
            ad.clickThrough = TextOf(through);
        if (ad.clickThrough.size() > VastReader::MAX_URL_BYTES) ad.clickThrough.clear();
        for (pugi::xml_node c : clicks.children("ClickTracking"))
            AddUrl(ad.clickTracking, c);
        // A wrapper adds trackers and clicks only; its duration, skip offset and media files are
        // not read.
        if (ad.wrapper) return;

        // The duration has to be read before the skip offset, which may be a percentage of it:
        // "00:00:30" with an offset of "25%" gives 7.5 seconds.
        double duration = 0.0;
        if (VastReader::ParseClock(TextOf(linear.child("Duration")), duration))
            ad.durationSeconds = duration;
        double skip = 0.0;
        pugi::xml_attribute offset = linear.attribute("skipoffset");
        if (offset && VastReader::ParseOffset(Trim(offset.value()), ad.durationSeconds, skip))
            ad.skipOffsetSeconds = skip;
        for (pugi::xml_node m : linear.child("MediaFiles").children("MediaFile")) {
            if (ad.mediaFiles.size() >= VastReader::MAX_URLS) break;
            VastMediaFile file;
            file.url = TextOf(m);
            file.type = Trim(m.attribute("type").value());
            file.width = IntAttribute(m, "width");
            file.height = IntAttribute(m, "height");
            // A media file with an empty or overlong address is dropped alone; the others are
            // still read.
            if (file.url.empty() || file.url.size() > VastReader::MAX_URL_BYTES) continue;
            ad.mediaFiles.push_back(std::move(file));
        }
        return;  // one linear creative per advert is all a full-screen player shows
    }
}

bool ReadAd(const pugi::xml_node& node, VastAd& ad, std::string& error, int& code) {
    ad.id = node.attribute("id").value();
    if (ad.id.size() > 256) ad.id.resize(256);
    pugi::xml_node body = node.child("InLine");
    // <InLine> wins when both elements are present, as <Wrapper> is looked up only without it.
    if (!body) {
        body = node.child("Wrapper");
        ad.wrapper = static_cast<bool>(body);
    }
    if (!body)
        return Fail(error, code, VAST_SCHEMA, "an <Ad> holds neither <InLine> nor <Wrapper>");
    for (pugi::xml_node i : body.children("Impression"))
        AddUrl(ad.impressions, i);
    for (pugi::xml_node e : body.children("Error"))
        AddUrl(ad.errors, e);
    if (ad.wrapper) {
        ad.adTagUri = TextOf(body.child("VASTAdTagURI"));
        if (ad.adTagUri.empty())
            return Fail(error, code, VAST_SCHEMA, "a wrapper without a <VASTAdTagURI>");
        if (ad.adTagUri.size() > VastReader::MAX_URL_BYTES)
            return Fail(error, code, VAST_SCHEMA, "a wrapper's <VASTAdTagURI> is too long");
    } else {
        ad.title = TextOf(body.child("AdTitle"));
        if (ad.title.size() > 256) ad.title.resize(256);
    }
    ReadLinear(body, ad);
    // Checked after ReadLinear has filled the list. A wrapper is exempt, since its media comes
    // from the document it points at.
    if (!ad.wrapper && ad.mediaFiles.empty())
        return Fail(error, code, VAST_LINEAR, "an inline advert without a linear media file");
    return true;
}

// Reads digits with at most one decimal point and no sign, exponent or spaces, and leaves `v`
// untouched on failure. For "12.5" the digits build 12, the point sets `scale` to 1, and the 5
// lowers it to 0.1 and adds 0.5.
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
        if (scale > 0.0) {
            scale /= 10.0;
            value += (c - '0') * scale;
        } else {
            value = value * 10.0 + (c - '0');
        }
    }
    // Refuses ".5" and "5.", which the loop lets through. The text is known not to be empty here,
    // as front() and back() require.
    if (s.front() == '.' || s.back() == '.') return false;
    v = value;
    return true;
}

}  // namespace

// Splits at the first two colons: "00:01:30.5" gives 0, 1 and 30.5, so 90.5 seconds. A third colon
// would end up in the seconds part, where ReadNumber refuses it. `seconds` is written only on
// success.
bool VastReader::ParseClock(std::string_view text, double& seconds) {
    text = Trim(text);
    size_t c1 = text.find(':');
    size_t c2 = c1 == std::string_view::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return false;
    double h = 0, m = 0, s = 0;
    std::string_view hs = text.substr(0, c1), ms = text.substr(c1 + 1, c2 - c1 - 1),
                     ss = text.substr(c2 + 1);
    // ReadNumber accepts a fraction, but only the seconds may have one, so hours and minutes are
    // checked for a point first.
    if (hs.find('.') != std::string_view::npos || ms.find('.') != std::string_view::npos)
        return false;
    if (!ReadNumber(hs, h) || !ReadNumber(ms, m) || !ReadNumber(ss, s)) return false;
    // The hour limit includes 24 itself, so "24:59:59" still passes while "25:00:00" does not.
    if (m >= 60 || s >= 60 || h > 24) return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

// The last character decides the form: "50%" of a 30 second duration gives 15, and text without a
// percent sign goes to ParseClock. Percentages above 100 are refused.
bool VastReader::ParseOffset(std::string_view text, double duration, double& seconds) {
    text = Trim(text);
    if (!text.empty() && text.back() == '%') {
        double percent = 0;
        if (!ReadNumber(text.substr(0, text.size() - 1), percent) || percent > 100) return false;
        seconds = duration * percent / 100.0;
        return true;
    }
    return ParseClock(text, seconds);
}

bool VastReader::Read(std::string_view text, VastDocument& out, std::string& error, int& code) {
    // Cleared first, so nothing from an earlier read stays in `out`. After a failure it may hold
    // the part read so far, so callers must go by the return value.
    out = VastDocument{};
    if (Trim(text).empty())
        return Fail(error, code, VAST_NO_ADS_AFTER_WRAPPER, "empty VAST answer");
    if (text.size() > MAX_DOCUMENT_BYTES)
        return Fail(error, code, VAST_XML_PARSE,
                    "VAST answer too large (" + std::to_string(text.size()) + " bytes, at most " +
                        std::to_string(MAX_DOCUMENT_BYTES) + ")");
    pugi::xml_document doc;
    // No DOCTYPE expansion: pugixml knows only the five predefined entities.
    pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return Fail(error, code, VAST_XML_PARSE,
                    std::string("malformed VAST answer: ") + parsed.description() + " at byte " +
                        std::to_string(parsed.offset));
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "VAST") != 0)
        return Fail(error, code, VAST_SCHEMA, "not a VAST document (no <VAST> root)");
    out.version = Trim(root.attribute("version").value());
    if (out.version.size() > 16) out.version.resize(16);
    const char major = out.version.empty() ? '\0' : out.version[0];
    // Only the major version counts: "3", "3.0" and "4.2" pass, while "30" fails because its
    // second character is not a point.
    if ((major != '3' && major != '4') || (out.version.size() > 1 && out.version[1] != '.'))
        return Fail(error, code, VAST_VERSION,
                    "unsupported VAST version '" + out.version + "' (3 or 4 expected)");
    for (pugi::xml_node e : root.children("Error"))
        AddUrl(out.errors, e);
    for (pugi::xml_node node : root.children("Ad")) {
        if (out.ads.size() >= MAX_ADS) break;
        VastAd ad;
        // One unusable <Ad> fails the whole document, even when earlier ones were read without
        // trouble.
        if (!ReadAd(node, ad, error, code)) return false;
        out.ads.push_back(std::move(ad));
    }
    return true;
}

}  // namespace platform::ads
