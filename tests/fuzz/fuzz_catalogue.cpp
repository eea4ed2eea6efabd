// Fuzz target of the cross-promotion catalogue readers: any bytes, read as a thumbnail and as a
// video catalogue from a web or a local address, must not crash; what reads keeps to the
// readers' limits, a web catalogue's links stay on the web, the cycle holds exactly the sum of
// the weights, and cache names are plain file names.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/services/Random.h"
#include "game/plugin/moreapps/Catalogue.h"

using namespace OrvPlugin::MoreApps;

namespace {
// Says which property broke before stopping, so a finding reads at once.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_catalogue: the property at line %d does not hold\n", line);
    std::abort();
}
bool OnTheWeb(std::string link) {
    for (char& c : link)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The scheme is what counts: a malformed web address is the web request's to refuse.
    return link.empty() || link.rfind("http:", 0) == 0 || link.rfind("https:", 0) == 0;
}
void CheckName(const std::string& link) {
    const std::string name = CacheFileName(link);
    Check(name.find('/') == std::string::npos && name != "." && name != "..");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool web = (data[0] & 1) != 0;
    const std::string base =
        web ? "https://cat.example/x/list.xml" : "file:///data/MoreApps/x/l.xml";
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const ThumbCatalogue t = ReadThumbCatalogue(text, base);
    Check(t.ok || !t.error.empty());
    Check(t.xmlContents.size() <= MAX_ENTRIES && t.xmlContentBottoms.size() <= MAX_ENTRIES);
    int64_t total = 0;
    for (const XmlContent& c : t.xmlContents) {
        Check(c.priority >= 0 && c.priority <= MAX_PRIORITY);
        Check(c.scale > 0.0f && c.scale <= 1.0f);
        if (web) Check(OnTheWeb(c.buttonDownloadLink) && OnTheWeb(c.buttonClickLink));
        CheckName(c.buttonDownloadLink);
        total += c.priority;
    }
    Check(total == t.totalDisplay);
    std::vector<int32_t> cycle = BuildCycle(t.xmlContents);
    Check(static_cast<int64_t>(cycle.size()) == total);
    engine::RandomStream random(size);
    ShuffleCycle(cycle, random);
    Check(static_cast<int64_t>(cycle.size()) == total);
    for (const XmlContentBottom& b : t.xmlContentBottoms) {
        if (web) Check(OnTheWeb(b.buttonDownloadLink));
        CheckName(b.buttonDownloadLink);
    }

    const VideoCatalogue v = ReadVideoCatalogue(text, base);
    Check(v.ok || !v.error.empty());
    Check(v.entries.size() <= MAX_ENTRIES);
    for (const URL& e : v.entries)
        if (web) Check(OnTheWeb(e.VideoLink));
    return 0;
}
