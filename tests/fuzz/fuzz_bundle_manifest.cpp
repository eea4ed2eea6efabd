// The asset-bundle manifest reader on any bytes: it never crashes, and whatever it accepts
// holds only names that stay inside the bundle and reads back the same after writing it out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/scene/BundleManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::BundleManifest manifest;
    std::string why;
    if (!engine::BundleManifest::Read(text, manifest, why)) {
        if (why.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    for (const engine::BundleFile& f : manifest.files) {
        // Checked again here by other means: no part of an accepted name climbs or is absolute.
        if (f.path.empty() || f.path.front() == '/' || f.path.find('\\') != std::string::npos)
            std::abort();
        const std::string wrapped = "/" + f.path + "/";
        if (wrapped.find("/../") != std::string::npos || wrapped.find("/./") != std::string::npos ||
            wrapped.find("//") != std::string::npos)
            std::abort();
    }
    engine::BundleManifest again;
    if (!engine::BundleManifest::Read(manifest.Write(), again, why)) std::abort();
    if (again.Write() != manifest.Write()) std::abort();
    return 0;
}
