// The manifest of an asset bundle ("manifest.json" inside the archive): which files the bundle
// holds, each with its size and SHA-256, and the scenes among them. Read strictly: a bundle is
// only ever what its manifest says, so anything unexpected refuses the whole bundle.
//
//   {"format": "wobblemart-bundle", "version": 1, "name": "decorations",
//    "files": [{"path": "Art/Bundles/garland.svg", "size": 1234, "sha256": "<64 hex digits>"}],
//    "scenes": ["BundleGarden"]}          (optional; each is the file "scenes/<name>.json")
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct BundleFile {
    std::string path;  // a resource path with its extension, relative to the bundle
    uint64_t size = 0;
    std::string sha256;  // lower-case hex
};

struct BundleManifest {
    static constexpr const char* FILE_NAME = "manifest.json";
    static constexpr const char* FORMAT = "wobblemart-bundle";
    static constexpr int VERSION = 1;
    static constexpr size_t MAX_TEXT = 1u << 20;
    static constexpr size_t MAX_FILES = 10000;
    static constexpr uint64_t MAX_FILE_SIZE = 1ull << 30;
    static constexpr uint64_t MAX_TOTAL_SIZE = 2ull << 30;
    /// A file may unpack to at most this many times its packed size (real art and sounds stay
    /// far below; a zip bomb goes far above). Checked for files above RATIO_CHECKED_FROM bytes:
    /// below that, a file of one repeated byte is harmless, however tightly it packs.
    static constexpr uint64_t MAX_RATIO = 200;
    static constexpr uint64_t RATIO_CHECKED_FROM = 64 * 1024;

    std::string name;
    std::vector<BundleFile> files;
    std::vector<std::string> scenes;

    /// Reads manifest text; false with `why` (one short reason) when it is not a valid manifest.
    static bool Read(const std::string& text, BundleManifest& out, std::string& why);
    /// The manifest as text (what `Read` accepts back).
    std::string Write() const;
    /// True for a name that stays inside the bundle: relative, parts separated by "/", none of
    /// them empty, "." or "..", no backslash, control character or NUL, at most 1024 bytes.
    static bool IsSafeName(const std::string& name);
    /// The file that holds a scene of the bundle.
    static std::string SceneFile(const std::string& scene) { return "scenes/" + scene + ".json"; }
};

}  // namespace engine
