// The reader of IAB VAST documents (versions 3 and 4): what one answer of an ad server holds,
// for the adverts our player can show. Only the standard library and the engine's XML reader,
// so the fuzz target builds it alone and the browser build reads adverts the same way. Nothing
// here fetches or trusts an address: the caller checks them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ads {

/// One file a linear creative can be played from.
struct VastMediaFile {
    std::string url;
    std::string type;  // MIME type as given ("video/mp4", "image/png")
    int width = 0;
    int height = 0;
};

/// One <Ad>: an inline advert, or a wrapper pointing at the next document.
struct VastAd {
    std::string id;
    bool wrapper = false;
    std::string adTagUri;  // wrapper: the next document
    std::string title;     // inline: AdTitle
    std::vector<std::string> impressions;
    std::vector<std::string> errors;  // error trackers ([ERRORCODE] macro inside)
    /// Tracking events of the linear creative by event name ("start", "firstQuartile",
    /// "midpoint", "thirdQuartile", "complete", "skip", "closeLinear", …).
    std::map<std::string, std::vector<std::string>> tracking;
    std::string clickThrough;
    std::vector<std::string> clickTracking;
    double durationSeconds = 0.0;  // inline: the linear creative's Duration
    /// Seconds after which the viewer may close it; < 0 when it has no skip offset.
    double skipOffsetSeconds = -1.0;
    std::vector<VastMediaFile> mediaFiles;  // inline
};

struct VastDocument {
    std::string version;
    std::vector<VastAd> ads;  // in document order; empty: "no fill"
    /// Error trackers of a document without any <Ad>.
    std::vector<std::string> errors;
};

/// VAST error codes the player reports to error trackers.
enum VastErrorCode {
    VAST_XML_PARSE = 100,
    VAST_SCHEMA = 101,
    VAST_VERSION = 102,
    VAST_WRAPPER = 300,
    VAST_WRAPPER_TIMEOUT = 301,
    VAST_WRAPPER_LIMIT = 302,
    VAST_NO_ADS_AFTER_WRAPPER = 303,
    VAST_LINEAR = 400,
    VAST_FILE_NOT_FOUND = 401,
    VAST_MEDIA_TIMEOUT = 402,
    VAST_NO_SUPPORTED_MEDIA = 403,
    VAST_UNDEFINED = 900,
};

class VastReader {
public:
    /// Largest document read; bigger answers are refused before parsing.
    static constexpr size_t MAX_DOCUMENT_BYTES = 1u << 20;
    /// Adverts kept from one document, and addresses kept per list.
    static constexpr size_t MAX_ADS = 32;
    static constexpr size_t MAX_URLS = 32;
    static constexpr size_t MAX_URL_BYTES = 4096;

    /// Reads `text`; false with `error` (one line, no document text in it) and `code` (a VAST
    /// error code) when it is empty, too large, malformed, not VAST, of an unsupported version,
    /// or has an <Ad> that is neither a usable inline advert nor a wrapper.
    static bool Read(std::string_view text, VastDocument& out, std::string& error, int& code);

    /// "HH:MM:SS" or "HH:MM:SS.mmm" → seconds; false when malformed or out of range.
    static bool ParseClock(std::string_view text, double& seconds);
    /// A skip offset: a clock, or "N%" of `duration`; false when malformed.
    static bool ParseOffset(std::string_view text, double duration, double& seconds);
};

}  // namespace platform::ads
