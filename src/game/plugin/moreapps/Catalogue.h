// The cross-promotion catalogues: the thumbnail catalogue (`LOAD/Img` entries and the bottom
// strip's `LOAD/Icon/Bottom` entries) and the video catalogue (`LOAD/Link`). Reading is strict
// about what would hurt the game (huge weights, oversized documents) and lenient about the rest:
// a bad entry is skipped with a log line, the others are kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class RandomStream;
}

namespace OrvPlugin::MoreApps {

/// One corner-thumbnail entry.
struct XmlContent {
    int32_t priority = 0;
    float scale = 0.0f;
    std::string align;
    std::string buttonDownloadLink;
    std::string buttonClickLink;

    std::string ToString() const;
};

/// One bottom-strip entry; `buttonClickLink` already carries the referrer tag.
struct XmlContentBottom {
    std::string buttonDownloadLink;
    std::string buttonClickLink;

    std::string ToString() const;
};

/// One video-catalogue entry; `AppLink` already carries the referrer tag.
struct URL {
    std::string AppName;
    std::string VideoLink;
    std::string AppLink;
};

struct ThumbCatalogue {
    bool ok = false;    // the document parsed and its root is LOAD
    std::string error;  // why not, when !ok
    std::vector<XmlContent> xmlContents;
    std::vector<XmlContentBottom> xmlContentBottoms;
    int64_t totalDisplay = 0;
};

struct VideoCatalogue {
    bool ok = false;
    std::string error;
    std::vector<URL> entries;
};

/// Limits that keep a hostile catalogue from costing memory or time.
inline constexpr size_t MAX_CATALOGUE_BYTES = 1u << 20;
inline constexpr int32_t MAX_PRIORITY = 100;
inline constexpr size_t MAX_ENTRIES = 256;
inline constexpr size_t MAX_LINK_LENGTH = 2048;

/// Referrer tags appended verbatim (no separator is added) to store links.
std::string BottomReferrerTag();
inline constexpr const char* ReferalID =
    "&referrer=utm_source%3DWobblemart%26utm_medium%3DwobblemartSmallVideo";

/// `base` is the catalogue's own address: relative links are read against it, and a catalogue
/// from a web server may not point at anything but web addresses (an entry that does is skipped).
ThumbCatalogue ReadThumbCatalogue(const std::string& text, const std::string& base = "");
VideoCatalogue ReadVideoCatalogue(const std::string& text, const std::string& base = "");

/// `link` read against `base` ("../thumbs/a.png" against "file:///d/x/list.xml" gives
/// "file:///d/thumbs/a.png"); false when a web catalogue points outside the web.
bool ResolveAddress(const std::string& base, const std::string& link, std::string& out);

/// The display cycle: each entry's priority written priority times, in catalogue order.
std::vector<int32_t> BuildCycle(const std::vector<XmlContent>& entries);
/// Fisher–Yates.
void ShuffleCycle(std::vector<int32_t>& cycle, engine::RandomStream& random);

/// The file name an address is cached under: the text after its last "/", or empty when that
/// would not be a plain file name (empty, "." or "..", a backslash, a control character).
std::string CacheFileName(const std::string& address);

}  // namespace OrvPlugin::MoreApps
