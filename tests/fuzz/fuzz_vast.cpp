// Fuzz target of the VAST reader: any bytes must read without a crash, a hang or a sanitizer
// report; a document that reads keeps within the reader's limits (adverts, addresses, times),
// and a refusal always says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ads/VastReader.h"

using platform::ads::VastDocument;
using platform::ads::VastReader;

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
void CheckUrls(const std::vector<std::string>& urls) {
    Check(urls.size() <= VastReader::MAX_URLS);
    for (const std::string& u : urls)
        Check(!u.empty() && u.size() <= VastReader::MAX_URL_BYTES);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VastDocument doc;
    std::string error;
    int code = 0;
    if (!VastReader::Read(text, doc, error, code)) {
        Check(!error.empty() && code >= 100 && code <= 900);
        return 0;
    }
    Check(doc.ads.size() <= VastReader::MAX_ADS);
    CheckUrls(doc.errors);
    for (const auto& ad : doc.ads) {
        CheckUrls(ad.impressions);
        CheckUrls(ad.errors);
        CheckUrls(ad.clickTracking);
        Check(ad.tracking.size() <= VastReader::MAX_URLS);
        for (const auto& [event, urls] : ad.tracking)
            CheckUrls(urls);
        Check(std::isfinite(ad.durationSeconds) && ad.durationSeconds >= 0.0);
        Check(std::isfinite(ad.skipOffsetSeconds) && ad.skipOffsetSeconds >= -1.0);
        if (ad.wrapper)
            Check(!ad.adTagUri.empty() && ad.adTagUri.size() <= VastReader::MAX_URL_BYTES);
        else
            Check(!ad.mediaFiles.empty() && ad.mediaFiles.size() <= VastReader::MAX_URLS);
    }
    return 0;
}
